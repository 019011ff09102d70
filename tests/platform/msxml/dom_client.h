// What the DOM tests need on both targets: owning holders, a new DOM document (through
// the COM runtime on Windows, through the DOM library's class object on Linux) and
// short forms of the calls a client makes.
#pragma once

#include "platform/com_ptr.h"
#include "platform/msxml.h"
#include "platform/unique_bstr.h"

#include <string>
#include <string_view>
#include <vector>

namespace knobset::msxml_test {

using Wide = std::basic_string<OLECHAR>;
using WideView = std::basic_string_view<OLECHAR>;

using platform::ComPtr;

// A BSTR copy of a text.
class Text : public platform::UniqueBstr {
public:
    explicit Text(WideView text)
        : platform::UniqueBstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
};

// A new document of the class; fails the test when it cannot be created.
ComPtr<IXMLDOMDocument2> new_document(const CLSID& clsid);

// UTF-8 for readable expectations and messages.
std::string utf8(WideView text);
Wide wide(std::string_view utf8);

// Takes a BSTR out-parameter's value and frees it; a null BSTR reads as empty.
std::string take(BSTR text);

bool load_xml(IXMLDOMDocument2* document, std::string_view xml);
bool load_file(IXMLDOMDocument2* document, std::string_view path);
HRESULT set_property(IXMLDOMDocument2* document, std::string_view name, std::string_view value);

// The nodeNames of what selectNodes finds, or the failure code.
struct Selection {
    HRESULT result = E_FAIL;
    std::vector<std::string> names;
};
Selection select(IXMLDOMNode* context, std::string_view pattern);

ComPtr<IXMLDOMNode> single(IXMLDOMNode* context, std::string_view pattern);
std::string text_of(IXMLDOMNode* node);
ComPtr<IXMLDOMNode> as_node(IUnknown* object);

// Where the fixture files are, as the DOM of the target spells a path.
std::string fixture_path(std::string_view name);

} // namespace knobset::msxml_test

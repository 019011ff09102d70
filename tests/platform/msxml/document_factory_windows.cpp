// On Windows the system's DOM, through the COM runtime.
#include "dom_client.h"

#include <gtest/gtest.h>

namespace knobset::msxml_test {

ComPtr<IXMLDOMDocument2> new_document(const CLSID& clsid) {
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_TRUE(SUCCEEDED(initialized));
    ComPtr<IXMLDOMDocument2> document;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<IXMLDOMDocument2>(),
                               reinterpret_cast<void**>(document.Put())),
              S_OK);
    return document;
}

} // namespace knobset::msxml_test

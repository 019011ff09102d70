// What the robustness tests share: the built server registered in the test's own
// registry, a small configuration that reaches every path of the loader, a DOM loaded
// with it, a reader that compares what the server hands back with what the file holds
// (allocating nothing itself, so that it can run while allocations fail), and the
// error log beside this program.
#pragma once

#include "Knobset.h"
#include "comclass/com_ptr.h"
#include "platform/automation.h"
#include "platform/msxml.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace knobset::robustness {

using comclass::ComPtr;
using Text = std::u16string_view;

struct ExpectedParam {
    Text key;
    Text value;
};
struct ExpectedSection {
    Text name;
    std::vector<ExpectedParam> params;
};

// The configuration's text, and what the server reads from it, in order.
extern const OLECHAR kConfiguration[];
const std::vector<ExpectedSection>& ExpectedSections();
// A section name the configuration does not have: get_Item traces E_INVALIDARG for it.
inline constexpr Text kMissingName = u"Missing";

// A BSTR made before the work it is used in.
class Bstr {
public:
    explicit Bstr(Text text);
    Bstr(Bstr&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr& operator=(Bstr&&) = delete;
    ~Bstr() { SysFreeString(text_); }
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

// Registers the server for this process's registry and unregisters it again; the
// library itself is not kept loaded, so CoFreeUnusedLibraries can unload it.
class RegisteredServer {
public:
    RegisteredServer();
    ~RegisteredServer();
    RegisteredServer(const RegisteredServer&) = delete;
    RegisteredServer& operator=(const RegisteredServer&) = delete;
    bool registered() const { return registered_; }

private:
    bool registered_ = false;
};

// The first failing call of a piece of work and its result; fault names what came back
// wrong from a call that succeeded. Static texts only: filling it allocates nothing.
struct Outcome {
    HRESULT result = S_OK;
    const char* step = nullptr;
    const char* fault = nullptr;
    int failures = 0;

    // False (and the call recorded) when result is a failure.
    bool Check(HRESULT call, const char* what);
    void Fault(const char* what) {
        if (fault == nullptr) {
            fault = what;
        }
    }
};

// The texts a DOM load needs, made before the work they are used in.
class DocumentText {
public:
    DocumentText();
    ~DocumentText() { VariantClear(&namespaces); }
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;

    Bstr xml;
    Bstr property{u"SelectionNamespaces"};
    VARIANT namespaces;
};
// A DOM document loaded with kConfiguration, the plugin prefix declared for selection.
ComPtr<IXMLDOMDocument2> LoadedDocument(DocumentText& text, Outcome& outcome);

// A configuration object of the registered server, initialised from document.
ComPtr<ITrnKnobset> LoadedKnobset(IXMLDOMDocument2* document, Outcome& outcome);

// Which of the expected sections a load appended.
enum class Appended {
    all,
    // The first ones, as many as the count says: a load that failed part-way.
    first,
    // All but one: a section whose params collection could not be made is left out.
    all_but_one,
};
// Reads every section and param by position and compares them with the expected ones.
void ReadByPosition(ITrnKnobset* knobset, Appended appended, Outcome& outcome);
// The BSTRs a lookup by name needs: each section's name, each param's key.
struct Names {
    Names();
    std::vector<Bstr> sections;
    std::vector<std::vector<Bstr>> keys;
    Bstr missing{kMissingName};
};
// Finds every section by name (its first occurrence) and every param by key.
void ReadByName(ITrnKnobset* knobset, const Names& names, Outcome& outcome);
// Looks kMissingName up: E_INVALIDARG, traced to the error log.
void FailToFind(ITrnKnobset* knobset, const Names& names, Outcome& outcome);
// Enumerates the sections and each section's params, with Skip, Reset and a clone.
void ReadByEnumeration(ITrnKnobset* knobset, Outcome& outcome);

// The calling thread in the multithreaded apartment for its lifetime.
class ComThread {
public:
    ComThread() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComThread() { CoUninitialize(); }
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;
};

// Whether the server library is loaded in this process.
bool ServerLoaded();

// A host's setting: COM, the server registered, no error log yet, the texts a session
// uses made beforehand.
class HostSession : public testing::Test {
protected:
    void SetUp() override;

    ComThread com_;
    RegisteredServer server_;
    DocumentText text_;
    Names names_;
};

// The error log's records beside this program (tarn.log), and its removal.
std::vector<std::string> ErrorLogRecords();
void RemoveErrorLog();
// The record a failed lookup of kMissingName leaves, without its header.
bool IsMissingNameRecord(const std::string& record);

} // namespace knobset::robustness

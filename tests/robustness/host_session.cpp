/*
 * Registers the built server, loads a small configuration through the DOM into one of its objects,
 * and reads that object back by position, by name and by enumeration against a fixed table.
 * LoadedDocument comes first, LoadedKnobset takes its document, and the readers take the resulting
 * object. The readers raise no test failure themselves: they note a failed call or a wrong answer
 * in the caller's Outcome, which is left to judge it. The strings they pass in are made beforehand
 * by DocumentText and Names, so a read makes none of its own. The rest asks whether the library is
 * loaded, and reads or removes the error log.
 */
#include "host_session.h"

#include "platform/com.h"
#include "platform/kernel.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace knobset::robustness {

namespace {

// Null when the module has no such export, so the caller tests the result before calling it.
// Nothing checks that Function matches the export's real signature.
template <class Function>
Function Exported(HMODULE module, const char* name) {
    // Through void*: the generic function pointer type is not the export's own.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using Entry = HRESULT(STDAPICALLTYPE*)();

// Loads the library for this one call and releases it again. A library that does not load and an
// export that is not found both give E_FAIL, so the caller sees one kind of failure.
HRESULT CallServerEntry(const char* name) {
    const std::string narrow = KNOBSET_SERVER_FILE;
    // Each byte becomes one UTF-16 unit, which keeps the path intact as long as it is ASCII.
    const std::u16string file(narrow.begin(), narrow.end());
    HMODULE module = LoadLibraryW(file.c_str());
    if (module == nullptr) {
        return E_FAIL;
    }
    const Entry entry = Exported<Entry>(module, name);
    const HRESULT result = entry ? entry() : E_FAIL;
    // Released after the call has returned, because entry points into the module's code.
    FreeLibrary(module);
    return result;
}

// The server writes its error log beside the host's executable.
std::filesystem::path ProgramFolder() {
    // Taken from the running executable, so the result does not depend on the current directory.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// A null BSTR matches nothing, not even an empty expected text. The length comes from the BSTR
// itself, so characters after an embedded null are compared too.
bool Same(BSTR text, Text expected) {
    return text != nullptr && Text(text, SysStringLen(text)) == expected;
}

// The index holds a plain number, so there is nothing to clear after the call.
VARIANT Position(LONG position) {
    VARIANT index;
    index.vt = VT_I4;
    index.lVal = position;
    return index;
}

// The VARIANT borrows the BSTR, whose owner still frees it. Calling VariantClear on this index
// would free the string a second time.
VARIANT Name(BSTR name) {
    VARIANT index;
    index.vt = VT_BSTR;
    index.bstrVal = name;
    return index;
}

// A BSTR out-parameter compared with what it should hold, then freed.
template <class Object, class Getter>
void ExpectText(Object* object, Getter getter, Text expected, const char* what, Outcome& outcome) {
    // Null at the start, so that freeing it is harmless when the getter fails without writing.
    BSTR text = nullptr;
    if (outcome.Check((object->*getter)(&text), what) && !Same(text, expected)) {
        outcome.Fault(what);
    }
    SysFreeString(text);
}

void ExpectParam(ITrnKnobsetParam* param, const ExpectedParam& expected, Outcome& outcome) {
    ExpectText(param, &ITrnKnobsetParam::get_Key, expected.key, "ITrnKnobsetParam::get_Key",
               outcome);
    ExpectText(param, &ITrnKnobsetParam::get_Value, expected.value, "ITrnKnobsetParam::get_Value",
               outcome);
}

// False tells the caller not to read items: the expected positions would not line up with a
// collection of another size.
template <class Collection>
bool ExpectCount(Collection* collection, std::size_t expected, const char* what, Outcome& outcome) {
    // Starts at an impossible count, so a getter that succeeds without writing is noticed.
    LONG count = -1;
    if (!outcome.Check(collection->get_Count(&count), what)) {
        return false;
    }
    // The sign is tested before the cast, which would turn -1 into a huge size.
    if (count < 0 || static_cast<std::size_t>(count) != expected) {
        outcome.Fault(what);
        return false;
    }
    return true;
}

// Null stands for both a failed call and a success that delivered nothing. The outcome tells them
// apart, so callers need only test the pointer.
ComPtr<ITrnKnobsetSections> SectionsOf(ITrnKnobset* knobset, Outcome& outcome) {
    ComPtr<ITrnKnobsetSections> sections;
    if (outcome.Check(knobset->get_Sections(sections.Put()), "ITrnKnobset::get_Sections") &&
        !sections) {
        outcome.Fault("ITrnKnobset::get_Sections handed back null");
    }
    return sections;
}

ComPtr<ITrnKnobsetParams> ParamsOf(ITrnKnobsetSection* section, Outcome& outcome) {
    ComPtr<ITrnKnobsetParams> params;
    if (outcome.Check(section->get_Params(params.Put()), "ITrnKnobsetSection::get_Params") &&
        !params) {
        outcome.Fault("ITrnKnobsetSection::get_Params handed back null");
    }
    return params;
}

// Name first, then the number of params, then each param in order. A wrong count ends the
// comparison, but one param that cannot be fetched does not keep the later ones from being read.
void ExpectSection(ITrnKnobsetSection* section, const ExpectedSection& expected, Outcome& outcome) {
    ExpectText(section, &ITrnKnobsetSection::get_Name, expected.name,
               "ITrnKnobsetSection::get_Name", outcome);
    const ComPtr<ITrnKnobsetParams> params = ParamsOf(section, outcome);
    if (!params || !ExpectCount(params.Get(), expected.params.size(),
                                "ITrnKnobsetParams::get_Count", outcome)) {
        return;
    }
    for (std::size_t at = 0; at < expected.params.size(); ++at) {
        ComPtr<ITrnKnobsetParam> param;
        if (outcome.Check(params->get_Item(Position(static_cast<LONG>(at)), param.Put()),
                          "ITrnKnobsetParams::get_Item by position")) {
            ExpectParam(param.Get(), expected.params[at], outcome);
        }
    }
}

// The items an enumerator hands out, in order; a clone taken after the first carries on
// from there, and Reset starts again.
template <class Item, class Compare>
void Enumerate(IUnknown* unknown, std::size_t count, Compare&& compare, Outcome& outcome) {
    ComPtr<IEnumVARIANT> items;
    if (!outcome.Check(unknown->QueryInterface(uuidof<IEnumVARIANT>(), items.PutVoid()),
                       "QueryInterface(IEnumVARIANT)")) {
        return;
    }
    // Takes one element and holds it against position expected. A position at or beyond count
    // means the enumerator must be at its end, answering S_FALSE with nothing fetched.
    const auto next = [&](IEnumVARIANT* from, std::size_t expected) {
        VARIANT element;
        VariantInit(&element);
        ULONG fetched = 0;
        const HRESULT result = from->Next(1, &element, &fetched);
        if (expected >= count) {
            if (result != S_FALSE || fetched != 0) {
                outcome.Fault("IEnumVARIANT::Next past the end");
            }
        } else if (outcome.Check(result, "IEnumVARIANT::Next")) {
            ComPtr<Item> item;
            if (fetched != 1 || element.vt != VT_UNKNOWN || element.punkVal == nullptr ||
                FAILED(element.punkVal->QueryInterface(uuidof<Item>(), item.PutVoid()))) {
                outcome.Fault("IEnumVARIANT::Next handed back no item");
            } else {
                compare(item.Get(), expected);
            }
        }
        // Drops the element's own reference. VariantInit made it empty beforehand, so this also
        // holds when Next wrote nothing.
        VariantClear(&element);
    };
    next(items.Get(), 0);
    ComPtr<IEnumVARIANT> clone;
    if (!outcome.Check(items->Clone(clone.Put()), "IEnumVARIANT::Clone")) {
        return;
    }
    // Runs up to and including count, so that the last step tests the end: with three items the
    // clone gives 1 and 2, then must refuse at 3.
    for (std::size_t at = 1; at <= count; ++at) {
        next(clone.Get(), at);
    }
    // Releases the clone through the smart pointer; it does not rewind the enumerator. The
    // original has not moved and still stands after its first item.
    clone.Reset();
    // From position 1 this moves to 2. With three items the next one is item 2; with one item Skip
    // runs out, which Check accepts if it is reported as S_FALSE, and Next must then be at the
    // end.
    if (outcome.Check(items->Skip(1), "IEnumVARIANT::Skip")) {
        next(items.Get(), count > 0 ? 2 : 0);
    }
    if (outcome.Check(items->Reset(), "IEnumVARIANT::Reset")) {
        next(items.Get(), 0);
    }
}

} // namespace

// Two sections share a name, so lookup by name can be told from lookup by position, and one
// section has no params. The character reference and the entity must come back decoded.
// ExpectedSections states the same content and has to change along with this text.
const OLECHAR kConfiguration[] = uR"(<?xml version="1.0"?>
<plugin:config xmlns:plugin="urn:knobset:plugin">
  <plugin:section name="General">
    <plugin:param key="Title">Plate Reverb</plugin:param>
    <plugin:param key="Label">Nachhall-L&#xE4;nge</plugin:param>
  </plugin:section>
  <plugin:section name="Empty"/>
  <plugin:section name="General">
    <plugin:param key="Mix">25 &amp; 40</plugin:param>
  </plugin:section>
</plugin:config>
)";

// Built on the first call and kept for the life of the program. Names calls this in its
// constructor, so once a Names exists the readers can use the table without allocating.
const std::vector<ExpectedSection>& ExpectedSections() {
    static const std::vector<ExpectedSection> sections{
        {u"General", {{u"Title", u"Plate Reverb"}, {u"Label", u"Nachhall-L\u00E4nge"}}},
        {u"Empty", {}},
        {u"General", {{u"Mix", u"25 & 40"}}},
    };
    return sections;
}

// Passes the length because a view need not end in a null. The BSTR is null if the allocation
// fails.
Bstr::Bstr(Text text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

// Success codes other than S_OK count as not registered, and the destructor then leaves the
// registry alone.
RegisteredServer::RegisteredServer() : registered_(CallServerEntry("DllRegisterServer") == S_OK) {}

RegisteredServer::~RegisteredServer() {
    if (registered_) {
        CallServerEntry("DllUnregisterServer");
    }
}

// Tests with SUCCEEDED, so S_FALSE passes; callers who care about it look further. Later failures
// raise the count but leave the first step and its result in place.
bool Outcome::Check(HRESULT call, const char* what) {
    if (SUCCEEDED(call)) {
        return true;
    }
    ++failures;
    if (step == nullptr) {
        result = call;
        step = what;
    }
    return false;
}

// Keeps the same indexes as ExpectedSections: keys[0][1] is the key Label. A section without
// params still gets its empty row, or the rows after it would shift.
Names::Names() {
    for (const ExpectedSection& section : ExpectedSections()) {
        sections.emplace_back(section.name);
        keys.emplace_back();
        for (const ExpectedParam& param : section.params) {
            keys.back().emplace_back(param.key);
        }
    }
}

// The VARIANT owns its BSTR, which the destructor clears. The prefix and URN must match those
// declared in kConfiguration.
DocumentText::DocumentText() : xml(kConfiguration) {
    namespaces.vt = VT_BSTR;
    namespaces.bstrVal = SysAllocString(u"xmlns:plugin='urn:knobset:plugin'");
}

// Null on the first step that fails, with that step noted. Loading is made synchronous before
// loadXML, so the tree is complete when that call returns.
ComPtr<IXMLDOMDocument2> LoadedDocument(DocumentText& text, Outcome& outcome) {
    ComPtr<IXMLDOMDocument2> document;
    if (!outcome.Check(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                        uuidof<IXMLDOMDocument2>(), document.PutVoid()),
                       "CoCreateInstance(DOMDocument60)") ||
        !outcome.Check(document->put_async(VARIANT_FALSE), "IXMLDOMDocument::put_async") ||
        !outcome.Check(document->setProperty(text.property.get(), text.namespaces),
                       "IXMLDOMDocument2::setProperty")) {
        return nullptr;
    }
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (!outcome.Check(document->loadXML(text.xml.get(), &loaded), "IXMLDOMDocument::loadXML")) {
        return nullptr;
    }
    // A parse error can arrive with a success code such as S_FALSE, which Check lets through, so
    // the flag is tested as well.
    if (loaded != VARIANT_TRUE) {
        outcome.Fault("IXMLDOMDocument::loadXML did not load");
        return nullptr;
    }
    return document;
}

ComPtr<ITrnKnobset> LoadedKnobset(IXMLDOMDocument2* document, Outcome& outcome) {
    ComPtr<ITrnKnobset> knobset;
    ComPtr<ITrnKnobset_i> loader;
    if (!outcome.Check(CoCreateInstance(uuidof<TrnKnobset>(), nullptr, CLSCTX_INPROC_SERVER,
                                        uuidof<ITrnKnobset>(), knobset.PutVoid()),
                       "CoCreateInstance(TrnKnobset)") ||
        !outcome.Check(knobset.As(loader), "QueryInterface(ITrnKnobset_i)")) {
        return nullptr;
    }
    // A failure here is noted but the object is still returned, so that the caller can read
    // whatever was loaded before it. Null is returned only when the object or its loader interface
    // could not be had.
    outcome.Check(loader->Initialize(document), "ITrnKnobset_i::Initialize");
    return knobset;
}

void ReadByPosition(ITrnKnobset* knobset, Appended appended, Outcome& outcome) {
    const ComPtr<ITrnKnobsetSections> sections = SectionsOf(knobset, outcome);
    LONG count = -1;
    if (!sections ||
        !outcome.Check(sections->get_Count(&count), "ITrnKnobsetSections::get_Count")) {
        return;
    }
    const std::vector<ExpectedSection>& expected = ExpectedSections();
    const auto read = static_cast<std::size_t>(count);
    // With three expected sections, all needs 3, first takes 0 to 3, and all_but_one needs exactly
    // 2. The cast value in read counts only once count is known not to be negative.
    const bool counted =
        count >= 0 && (appended == Appended::all     ? read == expected.size()
                       : appended == Appended::first ? read <= expected.size()
                                                     : read + 1 == expected.size());
    if (!counted) {
        outcome.Fault("ITrnKnobsetSections::get_Count");
        return;
    }
    // The positions of the expected sections read, with one of them left out.
    const auto compare = [&](std::size_t leftOut, Outcome& result) {
        for (std::size_t at = 0; at < read; ++at) {
            ComPtr<ITrnKnobsetSection> section;
            if (result.Check(sections->get_Item(Position(static_cast<LONG>(at)), section.Put()),
                             "ITrnKnobsetSections::get_Item by position")) {
                // Positions from leftOut on are shifted by one: with section 1 left out, positions
                // 0 and 1 are compared with expected sections 0 and 2.
                ExpectSection(section.Get(), expected[at < leftOut ? at : at + 1], result);
            }
        }
    };
    if (appended != Appended::all_but_one) {
        // No position reaches read, so passing it as leftOut leaves nothing out.
        compare(read, outcome);
        return;
    }
    // Which section is missing is not known, so each is tried in turn. A probe of its own keeps
    // the mismatches of a wrong guess out of the caller's outcome.
    for (std::size_t leftOut = 0; leftOut < expected.size(); ++leftOut) {
        Outcome probe;
        compare(leftOut, probe);
        if (probe.step == nullptr && probe.fault == nullptr) {
            return;
        }
    }
    outcome.Fault("the sections read are not the expected ones with one left out");
}

void ReadByName(ITrnKnobset* knobset, const Names& names, Outcome& outcome) {
    const ComPtr<ITrnKnobsetSections> sections = SectionsOf(knobset, outcome);
    if (!sections) {
        return;
    }
    const std::vector<ExpectedSection>& expected = ExpectedSections();
    for (std::size_t at = 0; at < expected.size(); ++at) {
        // The first section of a name answers for it.
        std::size_t first = 0;
        // Ends at the latest at the section itself. For General, Empty, General it gives 0, 1 and
        // 0, so the third lookup expects Title and Label, not Mix.
        while (expected[first].name != expected[at].name) {
            ++first;
        }
        ComPtr<ITrnKnobsetSection> section;
        if (!outcome.Check(sections->get_Item(Name(names.sections[at].get()), section.Put()),
                           "ITrnKnobsetSections::get_Item by name")) {
            continue;
        }
        ExpectText(section.Get(), &ITrnKnobsetSection::get_Name, expected[at].name,
                   "ITrnKnobsetSection::get_Name", outcome);
        const ComPtr<ITrnKnobsetParams> params = ParamsOf(section.Get(), outcome);
        for (std::size_t key = 0; params && key < expected[first].params.size(); ++key) {
            ComPtr<ITrnKnobsetParam> param;
            if (outcome.Check(params->get_Item(Name(names.keys[first][key].get()), param.Put()),
                              "ITrnKnobsetParams::get_Item by key")) {
                ExpectParam(param.Get(), expected[first].params[key], outcome);
            }
        }
    }
}

// Compares the result directly instead of through Check, because here the failure is the right
// answer. Any other code, or a section handed back along with it, is a fault.
void FailToFind(ITrnKnobset* knobset, const Names& names, Outcome& outcome) {
    const ComPtr<ITrnKnobsetSections> sections = SectionsOf(knobset, outcome);
    if (!sections) {
        return;
    }
    ComPtr<ITrnKnobsetSection> section;
    const HRESULT result = sections->get_Item(Name(names.missing.get()), section.Put());
    if (result != E_INVALIDARG || section) {
        outcome.Fault("ITrnKnobsetSections::get_Item found a missing name");
    }
}

void ReadByEnumeration(ITrnKnobset* knobset, Outcome& outcome) {
    const ComPtr<ITrnKnobsetSections> sections = SectionsOf(knobset, outcome);
    if (!sections) {
        return;
    }
    const std::vector<ExpectedSection>& expected = ExpectedSections();
    ComPtr<IUnknown> unknown;
    if (!outcome.Check(sections->get__NewEnum(unknown.Put()),
                       "ITrnKnobsetSections::get__NewEnum")) {
        return;
    }
    // Comparing a section enumerates its params in turn. With three sections, Enumerate visits 0,
    // then 1 and 2 through the clone, then 2 after Skip and 0 after Reset, so the params of 0 and
    // 2 are enumerated twice.
    Enumerate<ITrnKnobsetSection>(
        unknown.Get(), expected.size(),
        [&](ITrnKnobsetSection* section, std::size_t at) {
            ExpectText(section, &ITrnKnobsetSection::get_Name, expected[at].name,
                       "ITrnKnobsetSection::get_Name", outcome);
            const ComPtr<ITrnKnobsetParams> params = ParamsOf(section, outcome);
            ComPtr<IUnknown> paramsUnknown;
            if (!params || !outcome.Check(params->get__NewEnum(paramsUnknown.Put()),
                                          "ITrnKnobsetParams::get__NewEnum")) {
                return;
            }
            Enumerate<ITrnKnobsetParam>(
                paramsUnknown.Get(), expected[at].params.size(),
                [&](ITrnKnobsetParam* param, std::size_t key) {
                    ExpectParam(param, expected[at].params[key], outcome);
                },
                outcome);
        },
        outcome);
}

bool ServerLoaded() {
    // RTLD_NOLOAD finds the library without loading it, but a hit adds a reference. It is given
    // back below, or asking would itself keep the library loaded.
    void* handle = dlopen(KNOBSET_SERVER_FILE, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// The registration made by the fixture's member is judged here, where an assertion can stop the
// test. Removing the log means that the records read later come from this test.
void HostSession::SetUp() {
    ASSERT_TRUE(server_.registered());
    RemoveErrorLog();
}

// A log that does not exist gives no records. The bytes "a\r\nb\r\n" give "a" and "b": start goes
// from 0 to 3 to 6, which is the size. A last line without its ending still counts as a record.
std::vector<std::string> ErrorLogRecords() {
    std::ifstream in(ProgramFolder() / "tarn.log", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> records;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        records.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return records;
}

void RemoveErrorLog() {
    const std::filesystem::path folder = ProgramFolder();
    // Takes the error instead of an exception, so files that are not there are no problem.
    std::error_code ignored;
    std::filesystem::remove(folder / "tarn.log", ignored);
    std::filesystem::remove(folder / "tarn.log.bak", ignored);
}

// Both marks must be present: the value of E_INVALIDARG and the place that traced it.
bool IsMissingNameRecord(const std::string& record) {
    return record.find("HRESULT(0x80070057:") != std::string::npos &&
           record.find("{.\\TrnKnobsetSections,125}") != std::string::npos;
}

} // namespace knobset::robustness

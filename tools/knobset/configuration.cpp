/*
 * Creates the server's COM object in this process, initialises it with a DOM node and copies its
 * sections and params into plain values. The constructor does all the setup, so a constructed
 * Configuration is ready to be read; COM must be initialised on the thread before it and stay so
 * until it is gone. The readers ask the server anew on each call, by position for whole listings
 * and by name or key for lookups. A failed call becomes a Failure, except that E_INVALIDARG from a
 * lookup means not found.
 */
#include "configuration.h"

#include "failure.h"

#include <string>

namespace knobset::tool {
namespace {

constexpr char prog_id[] = "Knobset.TrnKnobset";

// what completes the message's sentence: "count params" reads as "the server failed to count
// params", followed by the described code.
void check(HRESULT result, const char* what) {
    if (FAILED(result)) {
        throw Failure(exit_trouble,
                      std::string("the server failed to ") + what + ": " + describe(result));
    }
}

// Codes that point to a missing registration or a missing DLL, which get the hint to register;
// other codes are reported as a plain creation failure.
bool means_unregistered(HRESULT result) {
    return result == REGDB_E_CLASSNOTREG || result == CO_E_CLASSSTRING ||
           result == CO_E_DLLNOTFOUND || result == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

Failure not_registered(HRESULT result) {
    return Failure(exit_trouble, std::string("the server is not registered (") + prog_id + ": " +
                                     describe(result) + "); run `knobset register`");
}

std::optional<Ref<ITrnKnobsetSection>> item(ITrnKnobsetSections* sections, const Variant& index) {
    Ref<ITrnKnobsetSection> section;
    const HRESULT result = sections->get_Item(index.get(), section.put());
    if (result == E_INVALIDARG) {
        return std::nullopt;
    }
    check(result, "give a section");
    return section;
}

Param read_param(ITrnKnobsetParam* param) {
    Bstr key;
    Bstr value;
    check(param->get_Key(key.put()), "give a param's key");
    check(param->get_Value(value.put()), "give a param's value");
    // Copied out, because both BSTRs are freed on return.
    return {Wide(key.view()), Wide(value.view())};
}

Section read_section(ITrnKnobsetSection* section) {
    Bstr name;
    check(section->get_Name(name.put()), "give a section's name");
    Ref<ITrnKnobsetParams> params;
    check(section->get_Params(params.put()), "give a section's params");
    LONG count = 0;
    check(params->get_Count(&count), "count params");
    Section read{Wide(name.view()), {}};
    for (LONG i = 0; i < count; ++i) {
        Ref<ITrnKnobsetParam> param;
        // A VT_I4 index asks by position, from 0 to count - 1; the temporary Variant lives until
        // the call has returned.
        check(params->get_Item(Variant::number(i).get(), param.put()), "give a param");
        read.params.push_back(read_param(param.get()));
    }
    return read;
}

} // namespace

Configuration::Configuration(IXMLDOMNode* node) {
    CLSID clsid;
    const Wide name = from_utf8(prog_id);
    if (const HRESULT found = CLSIDFromProgID(name.c_str(), &clsid); FAILED(found)) {
        throw not_registered(found);
    }
    const HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                             uuidof<ITrnKnobset>(), configuration_.put_void());
    // The ProgID can resolve while its class or DLL is gone, so creation is tested for this too.
    if (means_unregistered(created)) {
        throw not_registered(created);
    }
    if (FAILED(created)) {
        throw Failure(exit_trouble,
                      std::string("cannot create ") + prog_id + ": " + describe(created));
    }
    // Initialize sits on a second interface of the object; this reference ends with the
    // constructor, while configuration_ keeps its own.
    Ref<ITrnKnobset_i> loader;
    check(configuration_.query(loader), "give its loading interface");
    if (const HRESULT loaded = loader->Initialize(node); FAILED(loaded)) {
        throw Failure(exit_trouble, "the server refused the configuration: " + describe(loaded));
    }
}

Ref<ITrnKnobsetSections> Configuration::sections() const {
    Ref<ITrnKnobsetSections> sections;
    check(configuration_->get_Sections(sections.put()), "give its sections");
    return sections;
}

bool Configuration::empty() const {
    LONG count = 0;
    // The temporary Ref from sections() lives to the end of this expression, so the collection
    // outlasts the call.
    check(sections()->get_Count(&count), "count sections");
    return count == 0;
}

Listing Configuration::listing() const {
    const Ref<ITrnKnobsetSections> all = sections();
    LONG count = 0;
    check(all->get_Count(&count), "count sections");
    Listing listing;
    for (LONG i = 0; i < count; ++i) {
        Ref<ITrnKnobsetSection> section;
        check(all->get_Item(Variant::number(i).get(), section.put()), "give a section");
        listing.push_back(read_section(section.get()));
    }
    return listing;
}

Ref<ITrnKnobsetSection> Configuration::find_section(WideView name) const {
    const Ref<ITrnKnobsetSections> all = sections();
    auto found = item(all.get(), Variant::text(name));
    // A null Ref stands for not found, which the callers test before using it.
    return found ? std::move(*found) : Ref<ITrnKnobsetSection>();
}

std::optional<Section> Configuration::section(WideView name) const {
    const Ref<ITrnKnobsetSection> found = find_section(name);
    if (!found) {
        return std::nullopt;
    }
    return read_section(found.get());
}

std::optional<Wide> Configuration::value(WideView section_name, WideView key) const {
    const Ref<ITrnKnobsetSection> section = find_section(section_name);
    if (!section) {
        return std::nullopt;
    }
    Ref<ITrnKnobsetParams> params;
    check(section->get_Params(params.put()), "give a section's params");
    Ref<ITrnKnobsetParam> param;
    const HRESULT result = params->get_Item(Variant::text(key).get(), param.put());
    // A missing key gives nullopt just as a missing section does; a key with an empty value gives
    // an empty string instead.
    if (result == E_INVALIDARG) {
        return std::nullopt;
    }
    check(result, "give a param");
    return read_param(param.get()).value;
}

} // namespace knobset::tool

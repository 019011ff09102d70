// The other process of the cross-process tests. Its first argument says what it does:
//   walk         unmarshals the configuration given as a line on input, prints its walk
//   walk-values  the same, without the calls with null [out] pointers
//   hold         unmarshals, keeps every section, prints "ready"; on the line "call" prints
//                the result of get_Sections, on "release" lets everything go and prints
//                "released"; ends at end of input
//   skip         unmarshals an IEnumVARIANT, prints Skip(1)'s result and error information
//   serve FILE   loads FILE, prints the marshalled configuration, serves until end of input
#include "marshalled_bytes.h"
#include "walk.h"

#include "knobset/host.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

using knobset::Ref;

Ref<ITrnKnobset> unmarshal_input() {
    std::string line;
    std::getline(std::cin, line);
    Ref<ITrnKnobset> configuration;
    const HRESULT result =
        knobset::test::unmarshal_from_text(line, IID_ITrnKnobset, configuration.put_void());
    if (FAILED(result)) {
        std::cout << "unmarshal failed 0x" << std::hex << static_cast<unsigned long>(result)
                  << std::endl;
    }
    return configuration;
}

int hold() {
    Ref<ITrnKnobset> configuration = unmarshal_input();
    if (!configuration) {
        return 1;
    }
    std::vector<Ref<ITrnKnobsetSection>> kept;
    Ref<ITrnKnobsetSections> sections;
    configuration->get_Sections(sections.put());
    LONG count = 0;
    sections->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        knobset::Variant position(i);
        sections->get_Item(position.get(), kept.emplace_back().put());
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "call") {
            Ref<ITrnKnobsetSections> again;
            const HRESULT result =
                configuration ? configuration->get_Sections(again.put()) : E_POINTER;
            std::cout << std::hex << "0x" << static_cast<std::uint32_t>(result) << std::dec
                      << std::endl;
        } else if (line == "release") {
            kept.clear();
            sections = Ref<ITrnKnobsetSections>();
            configuration = Ref<ITrnKnobset>();
            std::cout << "released" << std::endl;
        }
    }
    return 0;
}

int skip() {
    std::string line;
    std::getline(std::cin, line);
    Ref<IEnumVARIANT> enumerator;
    if (FAILED(knobset::test::unmarshal_from_text(line, IID_IEnumVARIANT, enumerator.put_void()))) {
        return 1;
    }
    const HRESULT result = enumerator->Skip(1);
    Ref<IErrorInfo> info;
    knobset::Bstr description;
    knobset::Bstr source;
    if (GetErrorInfo(0, info.put()) == S_OK && info) {
        info->GetDescription(description.put());
        info->GetSource(source.put());
    }
    std::cout << "0x" << std::hex << static_cast<std::uint32_t>(result) << " ["
              << knobset::to_utf8(description.view()) << " | " << knobset::to_utf8(source.view())
              << "]" << std::endl;
    return 0;
}

int serve(const char* file) {
    const knobset::Configuration configuration = knobset::Configuration::load(file);
    std::cout << knobset::test::marshal_to_text(configuration.get(), IID_ITrnKnobset) << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const knobset::Apartment apartment;
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "walk" || mode == "walk-values") {
            const Ref<ITrnKnobset> configuration = unmarshal_input();
            if (!configuration) {
                return 1;
            }
            std::cout << knobset::test::walk(configuration.get(), mode == "walk") << std::flush;
            return 0;
        }
        if (mode == "hold") {
            return hold();
        }
        if (mode == "skip") {
            return skip();
        }
        if (mode == "serve" && argc > 2) {
            return serve(argv[2]);
        }
    } catch (const knobset::Error& error) {
        std::cout << "error " << error.what() << std::endl;
        return 1;
    }
    return 2;
}

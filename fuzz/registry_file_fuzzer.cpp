// The registry store's file: parsed, written, parsed again; what was read must come back
// as the same tree, so the second text must equal the first.
#include "reg_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace knobset::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tree tree;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (parse_registry_text(text, tree)) {
        return 0;
    }
    const std::string written = format_registry_text(tree);
    Tree again;
    if (parse_registry_text(written, again) || format_registry_text(again) != written) {
        // The store would lose or change what it read on its next rewrite.
        std::abort();
    }
    return 0;
}

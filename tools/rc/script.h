// What a resource script holds, ready to be embedded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace knobset::rc {

struct Resource {
    std::u16string typeText; // upper case; empty when the type is a number
    std::uint16_t typeNumber = 0;
    std::uint16_t nameNumber = 0;
    std::vector<std::uint8_t> data;
};

struct Script {
    std::vector<Resource> resources;
    std::vector<std::filesystem::path> inputs; // the files the resources were read from
};

// Files named in the script are relative to folder. Throws RcError.
Script parse_script(std::string_view source, const std::filesystem::path& folder);

// UTF-8 to UTF-16; throws RcError on bad input.
std::u16string widen(std::string_view text, unsigned line);

} // namespace knobset::rc

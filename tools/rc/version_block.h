// The VS_VERSIONINFO layout: nodes of wLength, wValueLength, wType, a NUL-terminated
// UTF-16 key and a value, children following, everything on 32-bit boundaries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace knobset::rc {

struct VersionNode {
    std::u16string key;
    bool isText = true;  // a text value, or binary words
    std::u16string text; // without its NUL
    std::vector<std::uint16_t> words;
    bool hasValue = false; // BLOCKs have none
    std::vector<VersionNode> children;
};

struct VersionInfo {
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::vector<VersionNode> blocks;
};

// Throws std::length_error when a node outgrows its 16-bit length.
std::vector<std::uint8_t> version_resource(const VersionInfo& info);

} // namespace knobset::rc

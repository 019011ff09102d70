#include "version_block.h"

#include <stdexcept>

namespace knobset::rc {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

void pad(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

void patch16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
    if (value > 0xFFFF) {
        throw std::length_error("version information too large");
    }
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes the header and key; the caller writes the value and children and then the
// length is patched in.
std::size_t begin_node(std::vector<std::uint8_t>& out, const std::u16string& key,
                       std::uint16_t valueLength, std::uint16_t type) {
    pad(out);
    const std::size_t start = out.size();
    put16(out, 0);
    put16(out, valueLength);
    put16(out, type);
    for (char16_t c : key) {
        put16(out, c);
    }
    put16(out, 0);
    pad(out);
    return start;
}

void write_node(std::vector<std::uint8_t>& out, const VersionNode& node) {
    std::size_t start = 0;
    if (!node.hasValue) {
        start = begin_node(out, node.key, 0, 1);
    } else if (node.isText) {
        start = begin_node(out, node.key, static_cast<std::uint16_t>(node.text.size() + 1), 1);
        for (char16_t c : node.text) {
            put16(out, c);
        }
        put16(out, 0);
    } else {
        start = begin_node(out, node.key, static_cast<std::uint16_t>(node.words.size() * 2), 0);
        for (std::uint16_t word : node.words) {
            put16(out, word);
        }
    }
    for (const auto& child : node.children) {
        write_node(out, child);
    }
    patch16(out, start, out.size() - start);
}

std::uint32_t high_low(const std::array<std::uint16_t, 4>& parts, int half) {
    return (static_cast<std::uint32_t>(parts[2 * half]) << 16) | parts[2 * half + 1];
}

} // namespace

std::vector<std::uint8_t> version_resource(const VersionInfo& info) {
    std::vector<std::uint8_t> out;
    constexpr std::uint16_t fixedSize = 13 * 4;
    begin_node(out, u"VS_VERSION_INFO", fixedSize, 0);
    put32(out, 0xFEEF04BD);
    put32(out, 0x00010000);
    put32(out, high_low(info.fileVersion, 0));
    put32(out, high_low(info.fileVersion, 1));
    put32(out, high_low(info.productVersion, 0));
    put32(out, high_low(info.productVersion, 1));
    put32(out, info.fileFlagsMask);
    put32(out, info.fileFlags);
    put32(out, info.fileOs);
    put32(out, info.fileType);
    put32(out, info.fileSubtype);
    put32(out, 0); // no file date
    put32(out, 0);
    for (const auto& block : info.blocks) {
        write_node(out, block);
    }
    patch16(out, 0, out.size());
    return out;
}

} // namespace knobset::rc

#include "guid_text.h"

#include "platform/digits.h"

#include <array>

namespace knobset::com {
namespace {

using knobset::platform::Radix;
using knobset::platform::ReadDigits;

// Positions of the two hexadecimal digits of each byte, in memory order of GUID's
// fields: Data1..Data3 are little-endian integers, Data4 is bytes as written.
constexpr std::array<std::size_t, 16> digit_positions{1,  3,  5,  7,  10, 12, 15, 17,
                                                      20, 22, 25, 27, 29, 31, 33, 35};
constexpr std::array<std::size_t, 4> dash_positions{9, 14, 19, 24};

std::array<std::uint8_t, 16> bytes_in_text_order(REFGUID guid) {
    return {static_cast<std::uint8_t>(guid.Data1 >> 24),
            static_cast<std::uint8_t>(guid.Data1 >> 16),
            static_cast<std::uint8_t>(guid.Data1 >> 8),
            static_cast<std::uint8_t>(guid.Data1),
            static_cast<std::uint8_t>(guid.Data2 >> 8),
            static_cast<std::uint8_t>(guid.Data2),
            static_cast<std::uint8_t>(guid.Data3 >> 8),
            static_cast<std::uint8_t>(guid.Data3),
            guid.Data4[0],
            guid.Data4[1],
            guid.Data4[2],
            guid.Data4[3],
            guid.Data4[4],
            guid.Data4[5],
            guid.Data4[6],
            guid.Data4[7]};
}

} // namespace

std::u16string format_guid(REFGUID guid) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text(guid_text_length, u'-');
    text.front() = u'{';
    text.back() = u'}';
    const auto bytes = bytes_in_text_order(guid);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[digit_positions[i]] = digits[bytes[i] >> 4];
        text[digit_positions[i] + 1] = digits[bytes[i] & 0xF];
    }
    return text;
}

std::optional<GUID> parse_guid(std::u16string_view text) {
    if (text.size() != guid_text_length || text.front() != u'{' || text.back() != u'}') {
        return std::nullopt;
    }
    for (std::size_t dash : dash_positions) {
        if (text[dash] != u'-') {
            return std::nullopt;
        }
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = ReadDigits(text.substr(digit_positions[i], 2), Radix::Hex);
        if (!byte) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(*byte);
    }
    GUID guid{};
    guid.Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 |
                 static_cast<std::uint32_t>(bytes[1]) << 16 |
                 static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    guid.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = bytes[8 + i];
    }
    return guid;
}

} // namespace knobset::com

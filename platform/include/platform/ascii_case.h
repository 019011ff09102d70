// Case in ASCII letters only: keywords, encoding names and schemes are ASCII words,
// and a locale's case rules must not make other characters match them.
#pragma once

#include <algorithm>
#include <string_view>
#include <type_traits>

namespace knobset::platform {

template <class Char>
constexpr Char AsciiLower(Char c) noexcept {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char>
constexpr Char AsciiUpper(Char c) noexcept {
    return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// The second text converts to the first one's view, so a literal serves for it.
template <class Char>
constexpr bool
EqualsIgnoringAsciiCase(std::basic_string_view<Char> a,
                        std::type_identity_t<std::basic_string_view<Char>> b) noexcept {
    return std::ranges::equal(a, b, [](Char x, Char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace knobset::platform

// A param's text read as a number or a truth value, strictly: the whole text, in the
// C locale's form, with nothing before or after.
#pragma once

#include "error.h"

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace knobset {

template <class Number>
Number convert_value(std::string_view text) {
    static_assert(std::is_arithmetic_v<Number>, "as<T>() reads numbers and truth values");
    const char* method = "Param::as";
    if constexpr (std::is_same_v<Number, bool>) {
        if (text == "true" || text == "1") {
            return true;
        }
        if (text == "false" || text == "0") {
            return false;
        }
        throw Error(DISP_E_TYPEMISMATCH, method,
                    "\"" + std::string(text) + "\" is not true, false, 1 or 0");
    } else {
        Number number{};
        const char* const end = text.data() + text.size();
        // from_chars takes no plus sign, which a configuration file may well write.
        const char* const start = (text.size() > 1 && text.front() == '+' && text[1] != '-')
                                      ? text.data() + 1
                                      : text.data();
        const auto [stop, problem] = std::from_chars(start, end, number);
        if (problem == std::errc::result_out_of_range) {
            throw Error(DISP_E_OVERFLOW, method,
                        "\"" + std::string(text) + "\" is out of range for the type asked for");
        }
        if (problem != std::errc() || stop != end || text.empty()) {
            throw Error(DISP_E_TYPEMISMATCH, method,
                        "\"" + std::string(text) + "\" is not a number of the type asked for");
        }
        return number;
    }
}

} // namespace knobset

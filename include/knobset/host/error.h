// The one exception the host library throws: a failed call, with its HRESULT, the
// method that failed and the description the server or the DOM left behind.
#pragma once

#include "holders.h"
#include "text.h"

#include <stdexcept>
#include <string>

namespace knobset {

class Error : public std::runtime_error {
public:
    Error(HRESULT code, std::string method, std::string description)
        : std::runtime_error(message(code, method, description)), code_(code),
          method_(std::move(method)), description_(std::move(description)) {}

    HRESULT code() const noexcept { return code_; }
    // The interface method or library step, as "ITrnKnobsetSections::get_Item".
    const std::string& method() const noexcept { return method_; }
    // Empty when the failing side left no error information.
    const std::string& description() const noexcept { return description_; }

private:
    static std::string message(HRESULT code, const std::string& method,
                               const std::string& description) {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string text = method + " failed: 0x";
        for (int shift = 28; shift >= 0; shift -= 4) {
            text += digits[(static_cast<ULONG>(code) >> shift) & 0xF];
        }
        if (!description.empty()) {
            text += ": " + description;
        }
        return text;
    }

    HRESULT code_;
    std::string method_;
    std::string description_;
};

// The calling thread's error information, taken (and so cleared) after a failure.
inline std::string take_error_description() {
    Ref<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK || !info) {
        return {};
    }
    Bstr description;
    if (FAILED(info->GetDescription(description.put()))) {
        return {};
    }
    return to_utf8(description.view());
}

// Throws Error for a failed HRESULT; returns the code otherwise (S_FALSE included).
inline HRESULT check(HRESULT code, const char* method) {
    if (FAILED(code)) {
        throw Error(code, method, take_error_description());
    }
    return code;
}

} // namespace knobset

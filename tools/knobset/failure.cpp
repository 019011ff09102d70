#include "failure.h"

#include "platform/kernel.h"
#include "utf8.h"

#include <cstdio>

namespace knobset::tool {
namespace {

std::string code_of(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    return code;
}

std::string message_of(HRESULT result) {
    WCHAR buffer[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(result), 0, buffer,
                                        sizeof buffer / sizeof buffer[0], nullptr);
    WideView text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return to_utf8(text);
}

} // namespace

std::string describe(HRESULT result) {
    const std::string text = message_of(result);
    return text.empty() ? code_of(result) : code_of(result) + " (" + text + ")";
}

std::string system_text(HRESULT result) {
    const std::string text = message_of(result);
    return text.empty() ? code_of(result) : text;
}

} // namespace knobset::tool

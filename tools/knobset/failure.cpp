#include "failure.h"

#include "platform/system_message.h"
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
    return to_utf8(platform::SystemMessageText(static_cast<DWORD>(result)));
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

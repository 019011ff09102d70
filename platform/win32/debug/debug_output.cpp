// Debugger output: standard error, as UTF-8, exactly the text given.
#include "platform/debug.h"
#include "platform/utf8.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace {

void write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

extern "C" {

void WINAPI OutputDebugStringW(LPCWSTR text) {
    if (text != nullptr) {
        write_all(knobset::unicode::utf8_from_utf16(text));
    }
}

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (text != nullptr) {
        write_all(text);
    }
}

} // extern "C"

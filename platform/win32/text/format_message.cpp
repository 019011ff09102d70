// FormatMessageW over the system message table. Only FORMAT_MESSAGE_FROM_SYSTEM is
// served; the texts have no inserts, so IGNORE_INSERTS changes nothing.
#include "message_table.h"
#include "platform/kernel.h"

#include <algorithm>
#include <string>

namespace {

constexpr DWORD supported_flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                  FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY;

// The table is English; a neutral language id asks for the default, which is English too.
bool has_texts_in(DWORD languageId) {
    const auto primary = PRIMARYLANGID(static_cast<LANGID>(languageId));
    return languageId <= 0xFFFF && (primary == LANG_NEUTRAL || primary == LANG_ENGLISH);
}

DWORD fail(DWORD error) {
    SetLastError(error);
    return 0;
}

} // namespace

extern "C" {

DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD languageId, LPWSTR buffer,
                            DWORD size, va_list*) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~supported_flags) != 0 ||
        buffer == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!has_texts_in(languageId)) {
        return fail(ERROR_RESOURCE_LANG_NOT_FOUND);
    }
    const WCHAR* text = knobset::win32::system_message_text(messageId);
    if (text == nullptr) {
        return fail(ERROR_MR_MID_NOT_FOUND);
    }
    // The system's texts end with a line break.
    const std::u16string message = std::u16string(text) + u"\r\n";
    const auto length = static_cast<DWORD>(message.size());
    LPWSTR target = buffer;
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        // `size` is then the least number of characters to allocate.
        const DWORD characters = std::max(length + 1, size);
        target = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, characters * sizeof(WCHAR)));
        if (target == nullptr) {
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        *reinterpret_cast<LPWSTR*>(buffer) = target;
    } else if (size < length + 1) {
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    message.copy(target, length);
    target[length] = u'\0';
    return length;
}

} // extern "C"

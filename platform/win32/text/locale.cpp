// Thread locales. Only English texts exist here, so the user's and the system's default
// is English (United States).
#include "platform/kernel.h"

namespace {

constexpr LCID english_united_states =
    MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

thread_local LCID thread_locale = english_united_states;

} // namespace

extern "C" {

LCID WINAPI GetUserDefaultLCID() {
    return english_united_states;
}

LCID WINAPI GetSystemDefaultLCID() {
    return english_united_states;
}

LCID WINAPI GetThreadLocale() {
    return thread_locale;
}

BOOL WINAPI SetThreadLocale(LCID locale) {
    if (locale == LOCALE_USER_DEFAULT) {
        locale = GetUserDefaultLCID();
    } else if (locale == LOCALE_SYSTEM_DEFAULT) {
        locale = GetSystemDefaultLCID();
    }
    // A thread's locale names a language; the neutral forms are no locale of their own.
    if (PRIMARYLANGID(LANGIDFROMLCID(locale)) == LANG_NEUTRAL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    thread_locale = locale;
    return TRUE;
}

} // extern "C"

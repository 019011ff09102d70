#include "comclass/registration_lock.h"

namespace comclass {

namespace {

// Machine-wide, as the keys it guards are.
constexpr const WCHAR* kMutexName = OLESTR("Global\\Knobset.Registration");
// Far longer than a registration takes, short enough that a stuck one is reported.
constexpr DWORD kWaitMilliseconds = 60 * 1000;

HRESULT lastError() noexcept {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

} // namespace

RegistrationLock::RegistrationLock() noexcept : m_status(S_OK) {
    m_mutex = CreateMutexW(nullptr, FALSE, kMutexName);
    if (!m_mutex) {
        m_status = lastError();
        return;
    }
    switch (WaitForSingleObject(m_mutex, kWaitMilliseconds)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // its holder died; the scripts rewrite what it left
        m_held = true;
        break;
    case WAIT_TIMEOUT:
        m_status = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        break;
    default:
        m_status = lastError();
        break;
    }
}

RegistrationLock::~RegistrationLock() {
    Finish(S_OK);
    if (m_mutex) {
        CloseHandle(m_mutex);
    }
}

HRESULT RegistrationLock::Finish(HRESULT result) noexcept {
    if (m_held) {
        ReleaseMutex(m_mutex);
        m_held = false;
    }
    return result;
}

} // namespace comclass

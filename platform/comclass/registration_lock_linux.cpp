#include "comclass/registration_lock.h"

#include <new>

namespace comclass {

namespace {

HRESULT fromStatus(LONG status) noexcept {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

} // namespace

RegistrationLock::RegistrationLock() noexcept : m_status(S_OK) {
    try {
        m_transaction.emplace();
        m_status = fromStatus(m_transaction->status());
    } catch (const std::bad_alloc&) {
        m_status = E_OUTOFMEMORY;
    }
}

RegistrationLock::~RegistrationLock() = default;

HRESULT RegistrationLock::Finish(HRESULT result) noexcept {
    if (!m_transaction || FAILED(m_status)) {
        return result;
    }
    const HRESULT written = fromStatus(m_transaction->commit());
    m_transaction.reset();
    return FAILED(result) ? result : written;
}

} // namespace comclass

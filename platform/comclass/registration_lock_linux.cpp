#include "comclass/registration_lock.h"

#include "platform/out_of_memory.h"

namespace comclass {

namespace {

HRESULT fromStatus(LONG status) noexcept {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

} // namespace

RegistrationLock::RegistrationLock() noexcept : m_status(S_OK) {
    m_status = knobset::platform::ResultOrOutOfMemory([&] {
        m_transaction.emplace();
        return fromStatus(m_transaction->status());
    });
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

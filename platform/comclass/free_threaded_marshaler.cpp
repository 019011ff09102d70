#include "comclass/free_threaded_marshaler.h"

#include "platform/com.h"

namespace comclass {

#ifdef _WIN32

HRESULT FreeThreadedMarshaler::CreateMarshaler(IUnknown* controllingUnknown) noexcept {
    return CoCreateFreeThreadedMarshaler(controllingUnknown, m_marshaler.Put());
}

HRESULT FreeThreadedMarshaler::AnswerQueryInterface(REFIID riid, void** object) noexcept {
    if (!IsEqualIID(riid, IID_IMarshal) || !m_marshaler) {
        return E_NOINTERFACE;
    }
    return m_marshaler->QueryInterface(riid, object);
}

#else

HRESULT FreeThreadedMarshaler::CreateMarshaler(IUnknown* controllingUnknown) noexcept {
    m_marshaler.Serve(controllingUnknown);
    return S_OK;
}

// Handed out directly: the marshaler's QueryInterface is the controlling unknown's,
// which would ask this entry again.
HRESULT FreeThreadedMarshaler::AnswerQueryInterface(REFIID riid, void** object) noexcept {
    if (!IsEqualIID(riid, IID_IMarshal) || !m_marshaler.Serves()) {
        return E_NOINTERFACE;
    }
    m_marshaler.AddRef();
    *object = static_cast<IMarshal*>(&m_marshaler);
    return S_OK;
}

#endif

} // namespace comclass

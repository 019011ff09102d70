// An entry of Implements<> that answers IMarshal through an aggregated free-threaded
// marshaler. The object creates it in FinalConstruct against its controlling unknown;
// before that, IMarshal is not answered.
#pragma once

#include "platform/types.h"
#include "platform/unknown.h"

#ifdef _WIN32
#include "platform/com_ptr.h"
#else
#include "platform/free_threaded_marshaler.h"
#endif

namespace comclass {

class FreeThreadedMarshaler {
public:
    HRESULT CreateMarshaler(IUnknown* controllingUnknown) noexcept;
    HRESULT AnswerQueryInterface(REFIID riid, void** object) noexcept;

private:
#ifdef _WIN32
    knobset::platform::ComPtr<IUnknown>
        m_marshaler; // the marshaler's inner (non-delegating) unknown
#else
    // A member, not an object of its own: a loaded configuration holds many objects.
    knobset::com::EmbeddedFreeThreadedMarshaler m_marshaler;
#endif
};

} // namespace comclass

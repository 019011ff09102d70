// An entry of Implements<> that answers IMarshal through an aggregated free-threaded
// marshaler. The object creates it in FinalConstruct against its controlling unknown;
// before that, IMarshal is not answered.
#pragma once

#include "platform/com_ptr.h"
#include "platform/types.h"
#include "platform/unknown.h"

namespace comclass {

class FreeThreadedMarshaler {
public:
    HRESULT CreateMarshaler(IUnknown* controllingUnknown) noexcept;
    HRESULT AnswerQueryInterface(REFIID riid, void** object) noexcept;

private:
    knobset::platform::ComPtr<IUnknown>
        m_marshaler; // the marshaler's inner (non-delegating) unknown
};

} // namespace comclass

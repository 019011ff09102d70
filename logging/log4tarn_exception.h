// The logging library's own exception: a failure code and nothing else.
#pragma once

#include "platform/types.h"

namespace log4tarn {

class Exception {
public:
    explicit Exception(HRESULT result) noexcept : m_hr(result) {}

    HRESULT Error() const noexcept { return m_hr; }

    HRESULT m_hr;
};

} // namespace log4tarn

// Names of the kernel objects of an error-log file. The system limits a name's length;
// a name that would pass it keeps its prefix and has the rest replaced by a hash of it,
// so a long path still gets a name of its own.
#pragma once

#include "logging/text_builder.h"
#include "platform/types.h"

namespace Jotter {

// "COutputErrorLogIO::" and the file name without folder and extension.
WideString ErrorLogMutexName(const WCHAR* fileName);

// The banner mark's mutex name: "JOTTER_ERRORLOG:<pid>:<file>" with every backslash, colon
// and full stop made an underscore.
WideString BannerMarkName(DWORD processId, const WCHAR* errorLogFileName);

} // namespace Jotter

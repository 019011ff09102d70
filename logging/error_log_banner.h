// One error record with the process's start banner in front of it the first time: once
// per process and error-log file, every module of the process included.
#pragma once

#include "logging/error_log_io.h"
#include "logging/interfaces.h"

namespace Jotter {

// Writes text through formatter, whose sink is sink. Banner and record are one hold of
// the sink, so nothing comes between them; the banner is marked as written only once it
// is in the file, so a record that is given up leaves the banner to the next one.
void WriteErrorRecord(COutputErrorLogIO& sink, ILog& formatter, const WCHAR* errorLogFileName,
                      const WCHAR* text);

} // namespace Jotter

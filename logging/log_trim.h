// Cutting the oldest lines off an oversized log file.
#pragma once

#include "platform/types.h"

#include <string_view>

namespace Jotter {

// Where the kept part of bytes starts so that it fits limit: just after the first line end
// (CR LF or a lone LF) at or after the cut point. 0 when there is no such line end before
// the last byte: then the file is kept as it is rather than lose its last line.
ULONGLONG KeptStart(std::string_view bytes, ULONGLONG limit);

// Cuts the open file of size bytes down to its last whole lines within limit. A file too
// large to be read at once is left as it is this time; the caller closes the file in
// every case.
void TrimOldestLines(HANDLE file, ULONGLONG size, ULONGLONG limit);

} // namespace Jotter

// The folder of the log files, from the configured location.
#pragma once

#include "logging/text_builder.h"

namespace Jotter::File {

// "desktop": the user's desktop (created if needed); "current" or empty: hostFolder; a
// location starting with '.': that folder below hostFolder, created with its parents (a
// file of that name is not taken); any other path: an existing folder, or the folder of
// an existing file. Whatever cannot be used gives hostFolder. The result ends with a
// separator, or is empty when hostFolder is.
WideString ResolveFolder(const WideString& location, const WideString& hostFolder);

} // namespace Jotter::File

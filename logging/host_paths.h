// Where the host process's executable lies (the process's, not this library's).
#pragma once

#include "logging/text_builder.h"

namespace Jotter {

// The whole path, however long; empty when the system cannot give it.
WideString HostExecutablePath();
// Drive and folder of the executable, ending with exactly one separator; empty when the
// path cannot be had.
WideString HostExecutableFolder();
// A path split as the runtime splits it, each part as long as it is; all empty when the
// path cannot be split.
struct PathParts {
    explicit PathParts(const WCHAR* path);

    WideString drive;
    WideString folder; // keeps its separator
    WideString name;
    WideString extension;
};

// Drive and folder part of a path (keeps the separator); empty when the path has no
// folder or cannot be split.
WideString FolderOf(const WCHAR* path);
// A drive path (X:\...) or a network path (\\server\...) of MAX_PATH characters or more in
// the form the file API takes past that length; any other path as it is.
WideString LongPathForm(const WideString& path);
// The folder with exactly one separator at its end (a backslash when it had none).
WideString WithOneSeparator(WideString folder);

} // namespace Jotter

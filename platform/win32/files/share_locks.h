// Share modes between openers of one file, in this process and in others.
//
// Each opener places shared open-file-description locks on bytes far past any real data:
// one byte per access it was granted (read, write, delete) and one per access it denies
// to others (the kinds missing from its share mode). It then looks for another opener's
// lock on the opposite bytes: a denied kind that someone holds, or a held kind that
// someone denies. Placing before looking means two conflicting openers never both get
// through; under a close race both may fail, as if the other had been first. An opener
// that shares nothing conflicts with everyone, so it takes one exclusive lock over all the
// bytes instead. A reader-writer that shares reads only takes one exclusive lock on a byte
// of its own, which every opener that conflicts with it also places. The locks go when
// the descriptor is closed, also when a process dies.
#pragma once

#include "platform/types.h"

#include <string>

namespace knobset::win32 {

// True when the opener of fd with this access and share mode does not conflict with
// another. fd needs read access to announce itself, or write access when it shares
// nothing; otherwise it is checked against the others but cannot be seen by them.
bool take_share_locks(int fd, bool readable, bool writable, DWORD access, DWORD share);

// True when no opener of the file at path denies deletion (for DeleteFileW and MoveFileW).
// A file that cannot be opened for reading is not checked.
bool deletion_is_shared(const std::string& path);

} // namespace knobset::win32

// Named mutexes under their Win32 names (CloseHandle is in files.h).
//
// On Linux a name lives in one process-wide table, so every module of a process sees the
// same object. Across processes a named mutex is also an advisory flock on a lock file in
// the per-user runtime folder ($XDG_RUNTIME_DIR/knobset, else /tmp/knobset-<uid>), taken
// by the outermost owner in this process and dropped at its last release. The kernel
// drops the lock of a process that dies, so nothing waits on a dead holder. The "already
// exists" answer of CreateMutexW is about this process's table only.
#pragma once

#include "platform/access_rights.h"
#include "platform/files.h"
#include "platform/types.h"

#ifndef _WIN32

inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

extern "C" {

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES mutexAttributes, BOOL initialOwner, LPCWSTR name);
HANDLE WINAPI OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);

} // extern "C"

#endif // !_WIN32

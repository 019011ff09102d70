// Kernel handles closed when the holder goes. Handle-returning calls disagree on how
// they fail: events, mutexes and processes answer null, files INVALID_HANDLE_VALUE.
#pragma once

#include "platform/files.h"
#include "platform/unique_holder.h"

namespace knobset::platform {

struct CloseKernelHandle {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};

struct FileHandlePolicy {
    using Value = HANDLE;
    static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static bool Holds(Value handle) noexcept { return handle != INVALID_HANDLE_VALUE; }
    static void Close(Value handle) noexcept { CloseKernelHandle{}(handle); }
};

using UniqueHandle = UniqueHolder<NullablePolicy<HANDLE, CloseKernelHandle>>;
using UniqueFileHandle = UniqueHolder<FileHandlePolicy>;

} // namespace knobset::platform

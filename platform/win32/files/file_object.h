// An open file behind a handle: one descriptor (so one file position) per CreateFileW.
#pragma once

#include "handles/handle_table.h"

#include "platform/types.h"

#include <atomic>

namespace knobset::win32 {

class FileObject final : public KernelObject {
public:
    static constexpr ObjectKind kind_tag = ObjectKind::file;

    FileObject(int fd, bool readable, bool writable)
        : KernelObject(kind_tag), fd_(fd), readable_(readable), writable_(writable) {}
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return fd_; }
    // What the caller asked for, not what the descriptor allows.
    bool readable() const { return readable_; }
    bool writable() const { return writable_; }
    // Nothing has read, written or moved since the open, so the position is 0.
    bool at_start() const { return at_start_.load(std::memory_order_relaxed); }
    void leave_start() { at_start_.store(false, std::memory_order_relaxed); }

private:
    int fd_;
    bool readable_;
    bool writable_;
    std::atomic<bool> at_start_{true};
};

} // namespace knobset::win32

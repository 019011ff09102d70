// An error-log file read as its writers share it: under their lock (the writers open the
// file without sharing it, so a reader outside the lock would make a writer lose its
// record), opened only for the read.
#pragma once

#include "logging/common/mutex.h"

#include <cstdint>
#include <string>

namespace knobset::tool {

// Holds the lock of every writer of the files with path's base name.
class WritersLock {
public:
    explicit WritersLock(const std::string& path);
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;
    ~WritersLock() { mutex_.Unlock(); }

private:
    Jotter::Common::CMutex mutex_;
};

struct LogFileBytes {
    bool exists = false;
    std::uint64_t size = 0;
    std::string head; // the first bytes, as many as asked for
    std::string rest; // from the offset asked for to the end
};

// Throws Failure (exit_trouble) when the file exists but cannot be read.
LogFileBytes read_log_file(const std::string& path, std::uint64_t from, std::size_t head_size);

} // namespace knobset::tool

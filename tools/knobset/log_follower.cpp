#include "log_follower.h"

#include "log_file.h"

#include <limits>

namespace knobset::tool {
namespace {

// Enough of a file's start to tell it from the next one: its first record's time, process
// and thread.
constexpr std::size_t fingerprint_size = 256;
constexpr std::uint64_t head_only = std::numeric_limits<std::uint64_t>::max();

bool is_the_file(const LogFileBytes& bytes, std::uint64_t offset, const std::string& fingerprint) {
    return bytes.exists && bytes.size >= offset &&
           bytes.head.compare(0, fingerprint.size(), fingerprint) == 0;
}

void take(std::vector<LogEntry>& out, std::vector<LogEntry> entries) {
    for (LogEntry& entry : entries) {
        out.push_back(std::move(entry));
    }
}

} // namespace

LogFollower::LogFollower(std::string path, bool with_backup)
    : path_(std::move(path)), backup_(path_ + ".bak"), with_backup_(with_backup), parser_(path_) {}

void LogFollower::read_backup(std::vector<LogEntry>& out) {
    parser_.begin_file(backup_);
    take(out, parser_.read(read_log_file(backup_, 0, 0).rest));
    parser_.begin_file(path_);
}

void LogFollower::read_current(std::vector<LogEntry>& out) {
    const LogFileBytes current = read_log_file(path_, offset_, fingerprint_size);
    if (!current.exists) {
        return;
    }
    offset_ += current.rest.size();
    fingerprint_ = current.head;
    take(out, parser_.read(current.rest));
}

std::vector<LogEntry> LogFollower::poll() {
    std::vector<LogEntry> out;
    const WritersLock lock(path_);
    const LogFileBytes backup = read_log_file(backup_, head_only, fingerprint_size);
    // A backup that is new while no file was followed is a file begun and moved between
    // two looks.
    if (backup.exists && ((first_ && with_backup_) ||
                          (!first_ && !following() && backup.head != backup_fingerprint_))) {
        read_backup(out);
    }
    first_ = false;
    backup_fingerprint_ = backup.head;
    const LogFileBytes current = read_log_file(path_, offset_, fingerprint_size);
    if (is_the_file(current, offset_, fingerprint_)) {
        offset_ += current.rest.size();
        fingerprint_ = current.head;
        if (current.rest.empty()) {
            take(out, parser_.finish());
        }
        take(out, parser_.read(current.rest));
        return out;
    }
    // Moved to the backup (or replaced): what was added before the move is there.
    if (following()) {
        const LogFileBytes moved = read_log_file(backup_, offset_, fingerprint_size);
        if (is_the_file(moved, offset_, fingerprint_)) {
            parser_.rename(backup_);
            take(out, parser_.read(moved.rest));
        }
        backup_fingerprint_ = moved.head;
    }
    parser_.begin_file(path_);
    offset_ = 0;
    fingerprint_.clear();
    read_current(out);
    return out;
}

} // namespace knobset::tool

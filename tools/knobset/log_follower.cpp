#include "log_follower.h"

#include "log_file.h"

namespace knobset::tool {
namespace {

// Enough of a file's start to tell it from the next one: its first record's time, process
// and thread.
constexpr std::size_t fingerprint_size = 256;

bool is_the_file(const LogFileBytes& bytes, std::uint64_t offset, const std::string& fingerprint) {
    return bytes.exists && bytes.size >= offset &&
           bytes.head.compare(0, fingerprint.size(), fingerprint) == 0;
}

} // namespace

LogFollower::LogFollower(std::string path)
    : path_(std::move(path)), backup_(path_ + ".bak"), parser_(std::make_unique<LogParser>(path_)) {
}

void LogFollower::take(std::vector<LogEntry>& out, std::vector<LogEntry> entries) {
    for (LogEntry& entry : entries) {
        out.push_back(std::move(entry));
    }
}

void LogFollower::read_current(std::vector<LogEntry>& out) {
    const LogFileBytes current = read_log_file(path_, offset_, fingerprint_size);
    if (!current.exists) {
        return;
    }
    offset_ += current.rest.size();
    fingerprint_ = current.head;
    take(out, parser_->read(current.rest));
}

std::vector<LogEntry> LogFollower::poll() {
    std::vector<LogEntry> out;
    const WritersLock lock(path_);
    const LogFileBytes current = read_log_file(path_, offset_, fingerprint_size);
    const bool following_something = offset_ > 0 || !fingerprint_.empty();
    if (!current.exists && !following_something) {
        return out;
    }
    if (is_the_file(current, offset_, fingerprint_)) {
        offset_ += current.rest.size();
        fingerprint_ = current.head;
        if (current.rest.empty()) {
            take(out, parser_->finish());
        }
        take(out, parser_->read(current.rest));
        return out;
    }
    // Moved to the backup (or replaced): what was added before the move is there.
    const LogFileBytes moved = read_log_file(backup_, offset_, fingerprint_size);
    if (is_the_file(moved, offset_, fingerprint_)) {
        parser_->rename(backup_);
        take(out, parser_->read(moved.rest));
    }
    take(out, parser_->finish());
    parser_ = std::make_unique<LogParser>(path_);
    offset_ = 0;
    fingerprint_.clear();
    read_current(out);
    return out;
}

} // namespace knobset::tool

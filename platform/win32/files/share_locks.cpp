#include "share_locks.h"

#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>

namespace knobset::win32 {
namespace {

enum Kind { read_kind, write_kind, delete_kind, kind_count };

// Far past any log file, and below the largest offset a lock may cover.
constexpr off_t first_share_byte = off_t{1} << 62;

// Ordered so that the usual sets lie in one run each: a reader places 3-6 or 4-5.
constexpr int granted_offset[kind_count] = {4, 2, 1};
constexpr int denied_offset[kind_count] = {0, 3, 5};

constexpr off_t granted_byte(int kind) {
    return first_share_byte + granted_offset[kind];
}
constexpr off_t denied_byte(int kind) {
    return first_share_byte + denied_offset[kind];
}
// Held exclusively by a reader-writer that shares reads only (the usual log writer), and
// shared by every opener that conflicts with one: that opener's single lock then both
// looks and announces, as the exclusive lock of an opener sharing nothing does.
constexpr int reader_writer_offset = 2 * kind_count;
constexpr off_t reader_writer_byte = first_share_byte + reader_writer_offset;
constexpr int share_byte_count = reader_writer_offset + 1;

// One bit per share byte, from first_share_byte up.
using ByteSet = unsigned;

constexpr ByteSet bit_of(off_t byte) {
    return ByteSet{1} << (byte - first_share_byte);
}

struct Bytes {
    ByteSet placed = 0;  // what this opener announces
    ByteSet checked = 0; // what others must not hold
};

Bytes kind_bytes_of(DWORD access, DWORD share) {
    const bool granted[kind_count] = {(access & GENERIC_READ) != 0, (access & GENERIC_WRITE) != 0,
                                      (access & DELETE) != 0};
    const bool denied[kind_count] = {(share & FILE_SHARE_READ) == 0,
                                     (share & FILE_SHARE_WRITE) == 0,
                                     (share & FILE_SHARE_DELETE) == 0};
    Bytes bytes;
    for (int kind = 0; kind < kind_count; ++kind) {
        if (granted[kind]) {
            bytes.placed |= bit_of(granted_byte(kind));
            bytes.checked |= bit_of(denied_byte(kind));
        }
        if (denied[kind]) {
            bytes.placed |= bit_of(denied_byte(kind));
            bytes.checked |= bit_of(granted_byte(kind));
        }
    }
    return bytes;
}

const Bytes reader_writer_bytes = kind_bytes_of(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);

bool is_reader_writer(const Bytes& bytes) {
    return bytes.placed == reader_writer_bytes.placed &&
           bytes.checked == reader_writer_bytes.checked;
}

// An opener announces a kind another opener checks exactly when the two conflict.
bool conflicts_with_reader_writer(const Bytes& bytes) {
    return (bytes.placed & reader_writer_bytes.checked) != 0;
}

Bytes bytes_of(DWORD access, DWORD share) {
    Bytes bytes = kind_bytes_of(access, share);
    if (conflicts_with_reader_writer(bytes) && !is_reader_writer(bytes)) {
        bytes.placed |= bit_of(reader_writer_byte);
    }
    return bytes;
}

struct flock byte_range(short type, int first, int count) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = first_share_byte + first;
    range.l_len = count;
    return range;
}

// Calls action(first, count) for each run of set bits.
template <class Action>
bool for_each_run(ByteSet set, Action action) {
    for (int first = 0; first < share_byte_count;) {
        if ((set & (ByteSet{1} << first)) == 0) {
            ++first;
            continue;
        }
        int end = first;
        while (end < share_byte_count && (set & (ByteSet{1} << end)) != 0) {
            ++end;
        }
        if (!action(first, end - first)) {
            return false;
        }
        first = end;
    }
    return true;
}

bool place_shared_locks(int fd, ByteSet placed) {
    return for_each_run(placed, [fd](int first, int count) {
        auto range = byte_range(F_RDLCK, first, count);
        return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
    });
}

// Locks held through fd itself do not count. One query spans all of checked; a lock
// found on a byte outside it sends the query on past that lock.
bool held_by_another(int fd, ByteSet checked) {
    const int last = std::bit_width(checked) - 1;
    for (int first = 0; first <= last && (checked >> first) != 0;) {
        first += std::countr_zero(checked >> first);
        auto range = byte_range(F_WRLCK, first, last - first + 1);
        if (::fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type == F_UNLCK) {
            return false;
        }
        const off_t lock_start = range.l_start - first_share_byte;
        const int from = static_cast<int>(std::max<off_t>(lock_start, first));
        const int to = range.l_len == 0
                           ? last
                           : static_cast<int>(std::min<off_t>(lock_start + range.l_len - 1, last));
        for (int byte = from; byte <= to; ++byte) {
            if ((checked & (ByteSet{1} << byte)) != 0) {
                return true;
            }
        }
        first = to + 1;
    }
    return false;
}

// Only an exclusive lock on the byte, which a reader-writer sharing reads holds: the shared
// ones of the openers that conflict with it do not count.
bool reader_writer_present(int fd) {
    auto range = byte_range(F_RDLCK, reader_writer_offset, 1);
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

} // namespace

bool take_share_locks(int fd, bool readable, bool writable, DWORD access, DWORD share) {
    const Bytes bytes = bytes_of(access, share);
    // An open without data access neither conflicts nor is conflicted with, as on Windows.
    if ((access & (GENERIC_READ | GENERIC_WRITE | DELETE)) == 0) {
        return true;
    }
    // Sharing nothing conflicts with every other opener: one exclusive lock over all the
    // bytes both looks and announces, in a single step.
    if (share == 0 && writable) {
        auto range = byte_range(F_WRLCK, 0, share_byte_count);
        return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
    }
    // Every opener it conflicts with holds its byte, so one exclusive lock on it will do.
    if (is_reader_writer(bytes)) {
        auto range = byte_range(F_WRLCK, reader_writer_offset, 1);
        return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
    }
    if (!readable) {
        // Without read access nothing can be announced, the reader-writer's byte included.
        return !held_by_another(fd, bytes.checked) &&
               !(conflicts_with_reader_writer(bytes) && reader_writer_present(fd));
    }
    return place_shared_locks(fd, bytes.placed) && !held_by_another(fd, bytes.checked);
}

bool deletion_is_shared(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    // The reader-writer denies deletion too.
    const bool shared =
        !held_by_another(fd, bit_of(denied_byte(delete_kind))) && !reader_writer_present(fd);
    ::close(fd);
    return shared;
}

} // namespace knobset::win32

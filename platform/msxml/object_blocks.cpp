#include "object_blocks.h"

#include <new>

namespace knobset::msxml {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargestKept = 256;
constexpr std::size_t kClasses = kLargestKept / kGranule;
constexpr std::size_t kKeptPerClass = 32;

// Under AddressSanitizer every block goes back at once, so a late use is still seen
// (GCC says so with a definition, Clang through __has_feature).
constexpr bool address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

constexpr bool kKeepBlocks = !address_sanitizer();

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so a block given back while the thread ends (or during the
// library's static teardown) finds the cache still readable, and closed.
struct ThreadBlocks {
    FreeBlock* heads[kClasses];
    unsigned char counts[kClasses];
    bool started;
    bool closed;
};

constinit thread_local ThreadBlocks t_blocks{};

// Frees what the thread kept when it ends.
struct ThreadBlocksCloser {
    ~ThreadBlocksCloser() {
        t_blocks.closed = true;
        for (std::size_t index = 0; index < kClasses; ++index) {
            while (FreeBlock* block = t_blocks.heads[index]) {
                t_blocks.heads[index] = block->next;
                ::operator delete(block);
            }
            t_blocks.counts[index] = 0;
        }
    }
};

std::size_t class_of(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

bool kept_size(std::size_t size) {
    return kKeepBlocks && size != 0 && size <= kLargestKept;
}

} // namespace

void* take_block(std::size_t size) noexcept {
    if (!kept_size(size)) {
        return ::operator new(size, std::nothrow);
    }
    const auto index = class_of(size);
    if (FreeBlock* block = t_blocks.heads[index]) {
        t_blocks.heads[index] = block->next;
        --t_blocks.counts[index];
        return block;
    }
    return ::operator new((index + 1) * kGranule, std::nothrow);
}

void give_block(void* block, std::size_t size) noexcept {
    if (!block) {
        return;
    }
    const auto index = class_of(size);
    if (!kept_size(size) || t_blocks.closed || t_blocks.counts[index] == kKeptPerClass) {
        ::operator delete(block);
        return;
    }
    if (!t_blocks.started) {
        static thread_local ThreadBlocksCloser closer;
        t_blocks.started = true;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = t_blocks.heads[index];
    t_blocks.heads[index] = freed;
    ++t_blocks.counts[index];
}

} // namespace knobset::msxml

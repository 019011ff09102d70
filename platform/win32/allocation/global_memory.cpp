// Global memory blocks. Every live block is in one table, so that a handle that is no
// block (or no longer one) is refused instead of followed. A moveable block's handle is
// a number above every address a process can map: used as a pointer, it faults.
#include "internal/allocation_failure.h"
#include "platform/kernel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
    void* memory = nullptr; // null while a moveable block has no bytes
    SIZE_T size = 0;
    SIZE_T capacity = 0; // what memory holds: a block may shrink and grow back in place
    bool moveable = false;
    LONG locks = 0;
};

constexpr UINT kKnownFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;
// Non-canonical on x86-64, and past the address bits of every other 64-bit target.
constexpr std::uintptr_t kMoveableHandles = 0x7FF0'0000'0000'0000;
// A size no allocator can satisfy is refused before it is asked for.
constexpr SIZE_T kLargestBlock = std::numeric_limits<std::ptrdiff_t>::max();

class BlockTable {
public:
    std::mutex& lock() { return lock_; }

    // With the lock held.
    Block* find(HGLOBAL handle) {
        const auto found = blocks_.find(reinterpret_cast<std::uintptr_t>(handle));
        return found == blocks_.end() ? nullptr : &found->second;
    }

    // With the lock held; throws std::bad_alloc. Moveable handles are never reused.
    HGLOBAL insert(const Block& block) {
        std::uintptr_t key = reinterpret_cast<std::uintptr_t>(block.memory);
        if (block.moveable) {
            key = kMoveableHandles + (nextMoveable_ + 1) * 8;
        }
        blocks_.emplace(key, block);
        if (block.moveable) {
            ++nextMoveable_;
        }
        return reinterpret_cast<HGLOBAL>(key);
    }

    // With the lock held.
    void erase(HGLOBAL handle) { blocks_.erase(reinterpret_cast<std::uintptr_t>(handle)); }

private:
    std::mutex lock_;
    std::uintptr_t nextMoveable_ = 0;
    std::unordered_map<std::uintptr_t, Block> blocks_;
};

// Never destroyed: a stream released after this library's statics are gone still frees
// its block.
BlockTable& table() {
    static auto* const instance = new BlockTable;
    return *instance;
}

// Room for size bytes (at least one, so that every fixed block has an address of its
// own), or null.
void* allocate(SIZE_T size, bool zeroed) {
    if (size > kLargestBlock || knobset::platform::allocation_fails()) {
        return nullptr;
    }
    const SIZE_T bytes = size == 0 ? 1 : size;
    return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
}

void* reallocate(void* memory, SIZE_T size) {
    if (size > kLargestBlock || knobset::platform::allocation_fails()) {
        return nullptr;
    }
    return std::realloc(memory, size);
}

void zero_growth(const Block& block, SIZE_T oldSize, UINT flags) {
    if ((flags & GMEM_ZEROINIT) != 0 && block.size > oldSize) {
        std::memset(static_cast<char*>(block.memory) + oldSize, 0, block.size - oldSize);
    }
}

HGLOBAL refuse(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// A fixed block that must grow past its room moves to a new address, which is its new
// handle.
HGLOBAL move_fixed(BlockTable& blocks, HGLOBAL handle, Block& block, SIZE_T size, UINT flags) {
    Block moved = block;
    moved.memory = allocate(size, false);
    if (!moved.memory) {
        return refuse(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::memcpy(moved.memory, block.memory, block.size);
    moved.size = size;
    moved.capacity = size;
    zero_growth(moved, block.size, flags);
    HGLOBAL result = nullptr;
    try {
        result = blocks.insert(moved);
    } catch (const std::bad_alloc&) {
        std::free(moved.memory);
        return refuse(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::free(block.memory);
    blocks.erase(handle);
    return result;
}

// A moveable block that may move is reallocated to exactly its new size; at size 0 it
// keeps no bytes and no locks.
HGLOBAL move_moveable(HGLOBAL handle, Block& block, SIZE_T size, UINT flags) {
    if (size == 0) {
        std::free(block.memory);
        block = Block{nullptr, 0, 0, true, 0};
        return handle;
    }
    void* moved = reallocate(block.memory, size);
    if (!moved) {
        return refuse(ERROR_NOT_ENOUGH_MEMORY);
    }
    const SIZE_T oldSize = block.size;
    block.memory = moved;
    block.size = size;
    block.capacity = size;
    zero_growth(block, oldSize, flags);
    return handle;
}

// Answers use(table, block) for the live block of handle, under the table's lock;
// without one, the last error is ERROR_INVALID_HANDLE and the answer is failed.
template <class Result, class Use>
Result with_block(HGLOBAL handle, Result failed, Use use) {
    BlockTable& blocks = table();
    const std::lock_guard guard(blocks.lock());
    Block* block = blocks.find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return failed;
    }
    return use(blocks, *block);
}

} // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    if ((flags & ~kKnownFlags) != 0) {
        return refuse(ERROR_INVALID_PARAMETER);
    }
    Block block;
    block.moveable = (flags & GMEM_MOVEABLE) != 0;
    block.size = bytes;
    block.capacity = bytes;
    // A moveable block of size 0 has no bytes to lock, as a discarded block on Windows.
    if (block.moveable && bytes == 0) {
        if (knobset::platform::allocation_fails()) {
            return refuse(ERROR_NOT_ENOUGH_MEMORY);
        }
    } else {
        block.memory = allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!block.memory) {
            return refuse(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    BlockTable& blocks = table();
    try {
        const std::lock_guard guard(blocks.lock());
        return blocks.insert(block);
    } catch (const std::bad_alloc&) {
        std::free(block.memory);
        return refuse(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// A fixed block, and a locked moveable one, stay where they are unless GMEM_MOVEABLE
// says they may move.
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
    if ((flags & ~kKnownFlags) != 0) {
        return refuse(ERROR_INVALID_PARAMETER);
    }
    return with_block(memory, HGLOBAL{}, [&](BlockTable& blocks, Block& block) {
        const bool mayMove = (flags & GMEM_MOVEABLE) != 0 || (block.moveable && block.locks == 0);
        if (block.moveable && mayMove) {
            return move_moveable(memory, block, bytes, flags);
        }
        if (bytes <= block.capacity) {
            const SIZE_T oldSize = block.size;
            block.size = bytes;
            zero_growth(block, oldSize, flags);
            return memory;
        }
        if (!mayMove) {
            return refuse(ERROR_NOT_ENOUGH_MEMORY);
        }
        return move_fixed(blocks, memory, block, bytes, flags);
    });
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
    return with_block(memory, LPVOID{}, [](BlockTable&, Block& block) -> LPVOID {
        if (!block.moveable) {
            return block.memory;
        }
        if (block.size == 0) {
            SetLastError(ERROR_DISCARDED);
            return nullptr;
        }
        ++block.locks;
        return block.memory;
    });
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
    return with_block(memory, FALSE, [](BlockTable&, Block& block) {
        if (!block.moveable) {
            return TRUE;
        }
        if (block.locks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        if (--block.locks == 0) {
            SetLastError(NO_ERROR);
            return FALSE;
        }
        return TRUE;
    });
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory) {
    return with_block(memory, SIZE_T{0},
                      [](BlockTable&, const Block& block) { return block.size; });
}

// A locked block is freed all the same; the bytes go once the table's lock is let go.
HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
    if (!memory) {
        return nullptr;
    }
    void* bytes = nullptr;
    const bool freed = with_block(memory, false, [&](BlockTable& blocks, const Block& block) {
        bytes = block.memory;
        blocks.erase(memory);
        return true;
    });
    if (!freed) {
        return memory;
    }
    std::free(bytes);
    return nullptr;
}

} // extern "C"

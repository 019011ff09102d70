// A critical section is a lock word (waited on with a futex), the owning thread's id and
// its entry count, kept in the section's own twelve bytes: objects that each carry one
// stay small. Only the owner touches the count, so it needs no atomics of its own.
#include "platform/kernel.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

enum LockWord : std::uint32_t { unlocked = 0, locked = 1, contended = 2 };

struct Section {
    std::atomic<std::uint32_t> word;
    std::atomic<DWORD> owner;
    std::uint32_t entries;
};

static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(Section) <= alignof(CRITICAL_SECTION));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

Section& section_of(LPCRITICAL_SECTION section) {
    return *std::launder(reinterpret_cast<Section*>(section->storage));
}

bool try_lock(Section& section) {
    std::uint32_t expected = unlocked;
    return section.word.compare_exchange_strong(expected, locked, std::memory_order_acquire,
                                                std::memory_order_relaxed);
}

// A short spin catches the common brief hold; after it, sleep on the word and mark it
// contended so that the unlocking thread knows to wake someone.
void lock(Section& section) {
    constexpr int spins = 64;
    for (int i = 0; i < spins; ++i) {
        if (section.word.load(std::memory_order_relaxed) == unlocked && try_lock(section)) {
            return;
        }
    }
    while (section.word.exchange(contended, std::memory_order_acquire) != unlocked) {
        section.word.wait(contended, std::memory_order_relaxed);
    }
}

void unlock(Section& section) {
    if (section.word.exchange(unlocked, std::memory_order_release) == contended) {
        section.word.notify_one();
    }
}

void become_owner(Section& section, DWORD self) {
    section.owner.store(self, std::memory_order_relaxed);
    section.entries = 1;
}

} // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    new (section->storage) Section{{unlocked}, {0}, 0};
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
    Section& state = section_of(section);
    const DWORD self = GetCurrentThreadId();
    // Only this thread ever stores its own id, so a stale value never equals it.
    if (state.owner.load(std::memory_order_relaxed) == self) {
        ++state.entries;
        return;
    }
    if (!try_lock(state)) {
        lock(state);
    }
    become_owner(state, self);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    Section& state = section_of(section);
    const DWORD self = GetCurrentThreadId();
    if (state.owner.load(std::memory_order_relaxed) == self) {
        ++state.entries;
        return TRUE;
    }
    if (!try_lock(state)) {
        return FALSE;
    }
    become_owner(state, self);
    return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
    Section& state = section_of(section);
    if (--state.entries == 0) {
        state.owner.store(0, std::memory_order_relaxed);
        unlock(state);
    }
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    section_of(section).~Section();
}

} // extern "C"

// Thread and process ids and the pseudo handles that stand for "this process/thread".
#include "platform/kernel.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace {

// Every log record asks for both ids; each is a system call. A forked child is a new
// process whose only thread has a new id, so fork forgets them.
thread_local DWORD this_thread_id = 0;
std::atomic<DWORD> this_process_id{0};

void forget_ids_in_child() {
    this_thread_id = 0;
    this_process_id.store(0, std::memory_order_relaxed);
}

void forget_ids_on_fork() {
    [[maybe_unused]] static const int registered =
        pthread_atfork(nullptr, nullptr, forget_ids_in_child);
}

} // namespace

extern "C" {

DWORD WINAPI GetCurrentThreadId() {
    if (this_thread_id == 0) {
        forget_ids_on_fork();
        this_thread_id = static_cast<DWORD>(gettid());
    }
    return this_thread_id;
}

DWORD WINAPI GetCurrentProcessId() {
    DWORD id = this_process_id.load(std::memory_order_relaxed);
    if (id == 0) {
        forget_ids_on_fork();
        id = static_cast<DWORD>(getpid());
        this_process_id.store(id, std::memory_order_relaxed);
    }
    return id;
}

HANDLE WINAPI GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

HANDLE WINAPI GetCurrentThread() {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

} // extern "C"

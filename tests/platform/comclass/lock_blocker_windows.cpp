// An event under the mutex's name: the name is taken by an object of another kind.
#include "lock_blocker.h"

#include <windows.h>

struct LockBlocker::State {
    State() : event(CreateEventW(nullptr, TRUE, FALSE, L"Global\\Knobset.Registration")) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (event) {
            CloseHandle(event);
        }
    }
    HANDLE event;
};

LockBlocker::LockBlocker() : m_state(std::make_unique<State>()) {}

LockBlocker::~LockBlocker() = default;

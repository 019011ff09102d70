// An event under the mutex's name: the name is taken by an object of another kind.
#include "lock_blocker.h"

#include "platform/unique_handle.h"

#include <windows.h>

struct LockBlocker::State {
    knobset::platform::UniqueHandle event{
        CreateEventW(nullptr, TRUE, FALSE, L"Global\\Knobset.Registration")};
};

LockBlocker::LockBlocker() : m_state(std::make_unique<State>()) {}

LockBlocker::~LockBlocker() = default;

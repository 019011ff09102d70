// Makes the registration lock impossible to take for its lifetime, as a hostile or
// broken machine would.
#pragma once

#include <memory>

class LockBlocker {
public:
    LockBlocker();
    LockBlocker(const LockBlocker&) = delete;
    LockBlocker& operator=(const LockBlocker&) = delete;
    ~LockBlocker();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

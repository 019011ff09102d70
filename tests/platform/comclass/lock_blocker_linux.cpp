// A store below a plain file: its lock file cannot be made.
#include "lock_blocker.h"

#include <cstdlib>
#include <optional>
#include <string>

struct LockBlocker::State {
    State() {
        if (const char* store = std::getenv("KNOBSET_REGISTRY")) {
            saved = store;
        }
        setenv("KNOBSET_REGISTRY", "/dev/null/registry.reg", 1);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (saved) {
            setenv("KNOBSET_REGISTRY", saved->c_str(), 1);
        } else {
            unsetenv("KNOBSET_REGISTRY");
        }
    }
    std::optional<std::string> saved;
};

LockBlocker::LockBlocker() : m_state(std::make_unique<State>()) {}

LockBlocker::~LockBlocker() = default;

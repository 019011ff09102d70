// Starting a program with posix_spawn (Linux): the argument vector it takes, built from
// strings, and file actions given back when their holder goes.
#pragma once

#include <new>
#include <spawn.h>
#include <string>
#include <vector>

namespace knobset::platform {

// The program, its arguments, then null; it points into the strings, which outlive it.
inline std::vector<char*> ArgumentVector(const std::string& program,
                                         const std::vector<std::string>& arguments) {
    std::vector<char*> vector{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        vector.push_back(const_cast<char*>(argument.c_str()));
    }
    vector.push_back(nullptr);
    return vector;
}

class SpawnFileActions {
public:
    // Throws std::bad_alloc when the system has no room for them.
    SpawnFileActions() {
        if (posix_spawn_file_actions_init(&actions_) != 0) {
            throw std::bad_alloc();
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }

    posix_spawn_file_actions_t* Get() noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

} // namespace knobset::platform

// How a command gives up: one line for standard error and the exit code.
#pragma once

#include "platform/types.h"

#include <stdexcept>
#include <string>

namespace knobset::tool {

enum ExitCode : int {
    exit_success = 0,
    exit_findings = 1, // findings, or nothing matched
    exit_trouble = 2,  // usage or environment
};

class Failure : public std::runtime_error {
public:
    Failure(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

// "0x80070057 (The parameter is incorrect.)": the code and the system's text for it,
// when the system has one.
std::string describe(HRESULT result);
// The system's text for result alone; the code where the system has no text.
std::string system_text(HRESULT result);

} // namespace knobset::tool

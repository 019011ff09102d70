// A fault in a resource script, reported as "FILE:LINE: message".
#pragma once

#include <stdexcept>
#include <string>

namespace knobset::rc {

class RcError : public std::runtime_error {
public:
    RcError(unsigned line, const std::string& message) : std::runtime_error(message), line_(line) {}
    unsigned line() const { return line_; }

private:
    unsigned line_;
};

} // namespace knobset::rc

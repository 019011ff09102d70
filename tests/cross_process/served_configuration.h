// A child process that serves the basic configuration, and the proxy through which this
// process reads it.
#pragma once

#include "child_process.h"
#include "marshalled_bytes.h"

#include "knobset/host.h"

#include <gtest/gtest.h>

#include <string>

namespace knobset::test {

// The system's proxies (Windows) refuse a null [out] pointer themselves.
inline constexpr bool kSystemProxies = KNOBSET_SYSTEM_PROXIES;

inline const std::string kBasicConfiguration = std::string(KNOBSET_TEST_DATA) + "/xml/basic.xml";

class ServedConfiguration {
public:
    ServedConfiguration() : child_({child_program(), "serve", kBasicConfiguration}) {}

    // Unmarshals what the child hands over; a fatal failure when it hands over nothing
    // (ASSERT_NO_FATAL_FAILURE stops the test there).
    void connect() {
        const std::string marshalled = child_.read_line();
        ASSERT_FALSE(marshalled.empty());
        ASSERT_EQ(unmarshal_from_text(marshalled, IID_ITrnKnobset, remote_.put_void()), S_OK);
    }

    ITrnKnobset* remote() const { return remote_.get(); }

private:
    ChildProcess child_;
    Ref<ITrnKnobset> remote_; // released before the child goes
};

} // namespace knobset::test

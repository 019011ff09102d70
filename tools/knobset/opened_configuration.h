// The configuration show and get read: loaded in this process, or with --out-of-process
// loaded by a child that hands it over, and read here through proxies.
#pragma once

#include "arguments.h"
#include "knobset/host.h"

#include <memory>
#include <string>

namespace knobset::tool {

class ServingProcess;

class OpenedConfiguration {
public:
    // Throws Failure as load_configuration does, the child's failures included.
    OpenedConfiguration(const std::string& file, const Arguments& arguments);
    OpenedConfiguration(const OpenedConfiguration&) = delete;
    OpenedConfiguration& operator=(const OpenedConfiguration&) = delete;
    // The proxies go first, then the child.
    ~OpenedConfiguration();

    const knobset::Configuration& operator*() const noexcept { return configuration_; }
    const knobset::Configuration* operator->() const noexcept { return &configuration_; }

private:
    std::unique_ptr<ServingProcess> server_;
    knobset::Configuration configuration_;
};

} // namespace knobset::tool

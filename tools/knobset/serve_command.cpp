#include "commands.h"
#include "failure.h"
#include "handover.h"
#include "loading.h"
#include "process.h"

#include <cstdio>
#include <optional>

namespace knobset::tool {

int run_serve(const Arguments& arguments) {
    expect_operands(arguments, 1, 1);
    const Apartment apartment;
    std::optional<knobset::Configuration> served;
    std::string frame;
    try {
        served.emplace(load_configuration(arguments.operands[0], arguments));
        frame = handover_frame(exit_success, knobset::marshal(*served));
    } catch (const Failure& failure) {
        frame = handover_frame(failure.code(), failure.what());
    } catch (const std::exception& failure) {
        frame = handover_frame(exit_trouble, failure.what());
    }
    write_out(frame);
    std::fflush(stdout);
    // The parent reads through the proxies until it closes our input, or dies.
    while (std::fgetc(stdin) != EOF) {
    }
    end_serving_process(exit_success);
}

} // namespace knobset::tool

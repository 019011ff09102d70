#include "commands.h"
#include "failure.h"
#include "listing_json.h"
#include "listing_text.h"
#include "loading.h"
#include "opened_configuration.h"

namespace knobset::tool {

int run_show(const Arguments& arguments) {
    expect_operands(arguments, 1, 1);
    const bool json = wants_json(arguments);
    const Apartment apartment;
    const OpenedConfiguration configuration(arguments.operands[0], arguments);
    const Listing listing = read_listing(*configuration);
    write_out(json ? as_json(listing) : as_text(listing));
    return exit_success;
}

} // namespace knobset::tool

#include "commands.h"
#include "failure.h"
#include "listing_text.h"
#include "loading.h"

namespace knobset::tool {

int run_get(const Arguments& arguments) {
    expect_operands(arguments, 2, 3);
    const std::string& file = arguments.operands[0];
    const Wide name = from_utf8(arguments.operands[1]);
    const Apartment apartment;
    const Configuration configuration = load_configuration(file, arguments);
    const auto section = configuration.section(name);
    if (!section) {
        throw Failure(exit_findings, file + ": no section named " + quoted(name));
    }
    if (arguments.operands.size() == 2) {
        write_out(param_lines(*section));
        return exit_success;
    }
    const Wide key = from_utf8(arguments.operands[2]);
    const auto value = configuration.value(name, key);
    if (!value) {
        throw Failure(exit_findings,
                      file + ": no param keyed " + quoted(key) + " in section " + quoted(name));
    }
    // The value exactly, so that scripts can take it as it is.
    write_out(to_utf8(*value) + "\n");
    return exit_success;
}

} // namespace knobset::tool

#include "commands.h"
#include "failure.h"
#include "listing_text.h"
#include "loading.h"
#include "opened_configuration.h"

namespace knobset::tool {

int run_get(const Arguments& arguments) {
    expect_operands(arguments, 2, 3);
    const std::string& file = arguments.operands[0];
    const Wide name = from_utf8(arguments.operands[1]);
    const Apartment apartment;
    const OpenedConfiguration configuration(file, arguments);
    const auto section = configuration->sections().find(to_u16string(name));
    if (!section) {
        throw Failure(exit_findings, file + ": no section named " + tool::quoted(name));
    }
    if (arguments.operands.size() == 2) {
        write_out(param_lines(read_section(*section)));
        return exit_success;
    }
    const Wide key = from_utf8(arguments.operands[2]);
    const auto param = section->params().find(to_u16string(key));
    if (!param) {
        throw Failure(exit_findings, file + ": no param keyed " + tool::quoted(key) +
                                         " in section " + tool::quoted(name));
    }
    // The value exactly, so that scripts can take it as it is.
    write_out(to_utf8(from_u16string(param->value_u16())) + "\n");
    return exit_success;
}

} // namespace knobset::tool

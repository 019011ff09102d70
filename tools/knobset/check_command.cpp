/*
 * Loads one document, checks it and prints each finding as a warning; a document with a load
 * problem is printed as an error and gives exit_findings too.
 */
#include "checker.h"
#include "commands.h"
#include "document.h"
#include "failure.h"

namespace knobset::tool {

int run_check(const Arguments& arguments) {
    expect_operands(arguments, 1, 1);
    const std::string& file = arguments.operands[0];
    // Declared before loaded and so destroyed after it: the DOM references must be released while
    // COM is still initialised.
    const Apartment apartment;
    const LoadedDocument loaded = load_document(file, arguments.namespace_uri);
    if (loaded.problem) {
        write_out(loaded.problem->place(file) + ": error: " + loaded.problem->summary +
                  ", the host cannot load it: " + loaded.problem->reason + "\n");
        return exit_findings;
    }
    const auto findings = check_document(loaded.document.get(), loaded.plugin_uri);
    for (const Finding& finding : findings) {
        write_out(file + ": warning: " + finding.path + ": " + finding.message + "\n");
    }
    return findings.empty() ? exit_success : exit_findings;
}

} // namespace knobset::tool

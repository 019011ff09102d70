// `knobset check` on a file of arbitrary bytes: the tool's own loading and checking code
// and the texts it builds for each finding.
#include "checker.h"
#include "document.h"
#include "failure.h"
#include "input_file.h"
#include "knobset/host/configuration.h"

#include <cstdint>
#include <string>

using namespace knobset::tool;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const knobset::Apartment apartment;
    static const knobset::fuzz::InputFile input;
    input.write(data, size);
    try {
        const LoadedDocument loaded = load_document(input.path(), std::nullopt);
        std::string report;
        if (loaded.problem) {
            report = loaded.problem->place(input.path()) + ": " + loaded.problem->summary + ": " +
                     loaded.problem->reason;
        } else {
            for (const Finding& finding :
                 check_document(loaded.document.get(), loaded.plugin_uri)) {
                report += finding.path + ": " + finding.message + "\n";
            }
        }
    } catch (const Failure&) {
        // What the tool reports as trouble (exit code 2).
    }
    return 0;
}

// The logging configuration beside a host: the input read as the configuration file,
// then its factory and filter asked what every host asks.
#include "input_file.h"
#include "logging/log_sys_info_xml.h"

#include <cstdint>
#include <string>

using namespace Jotter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const knobset::fuzz::InputFile input;
    static const WideString path(input.path().begin(), input.path().end());
    input.write(data, size);
    const CReferencePtr<ILogSysInfo> configuration(new CLogSysInfoFromXML(path.c_str()));
    const CReferencePtr<IOutputLogSystemFactory> factory(configuration->GetFactory());
    const CReferencePtr<ILogFilter> filter(configuration->GetFilter());
    filter->HasEntries();
    for (const WCHAR* subject : {OLESTR("Default"), OLESTR(""), OLESTR("default")}) {
        for (LONG level = -1; level <= 32; ++level) {
            filter->IsEnabled(subject, level);
        }
    }
    return 0;
}

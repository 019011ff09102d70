#include "process_start_windows.h"

#include "platform/command_line.h"

#include <windows.h>

namespace knobset::test {

StartedProcess start_process(const std::wstring& program,
                             const std::vector<std::wstring>& arguments, const std::wstring& folder,
                             const std::optional<StandardHandles>& standard) {
    std::wstring command_line;
    platform::AppendArgument(command_line, program);
    for (const std::wstring& argument : arguments) {
        platform::AppendArgument(command_line, argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (standard) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = standard->input;
        startup.hStdOutput = standard->output;
        startup.hStdError = standard->error;
    }
    // Only a name with no folder in it is searched for.
    const bool bare = program.find_first_of(L"\\/:") == std::wstring::npos;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(bare ? nullptr : program.c_str(), command_line.data(), nullptr, nullptr,
                        standard ? TRUE : FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        return {};
    }
    return {platform::UniqueHandle(process.hProcess), platform::UniqueHandle(process.hThread)};
}

} // namespace knobset::test

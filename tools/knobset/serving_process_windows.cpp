#include "serving_process.h"

#include "failure.h"
#include "platform/command_line.h"
#include "platform/unique_handle.h"
#include "utf8.h"

#include <windows.h>

namespace knobset::tool {
namespace {

using platform::UniqueHandle;

// The child's end is inherited, ours is not.
void open_pipe(UniqueHandle& reading, UniqueHandle& writing, bool child_reads) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE ends[2] = {};
    if (!CreatePipe(&ends[0], &ends[1], &inherited, 0)) {
        throw Failure(exit_trouble, "cannot create a pipe to the serving process");
    }
    reading.Reset(ends[0]);
    writing.Reset(ends[1]);
    SetHandleInformation(child_reads ? writing.Get() : reading.Get(), HANDLE_FLAG_INHERIT, 0);
}

Wide own_program() {
    Wide path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) {
            throw Failure(exit_trouble, "cannot find the tool's own program file");
        }
        if (size < path.size()) {
            path.resize(size);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

struct ServingProcess::Child {
    UniqueHandle process;
    UniqueHandle input;
    UniqueHandle output;
};

ServingProcess::ServingProcess(const std::vector<std::string>& arguments)
    : child_(std::make_unique<Child>()) {
    UniqueHandle child_input;
    UniqueHandle child_output;
    open_pipe(child_input, child_->input, true);
    open_pipe(child_->output, child_output, false);
    UniqueHandle child_error;
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                         child_error.Put(), 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        child_error.Reset();
    }
    const Wide program = own_program();
    Wide line;
    platform::AppendArgument(line, program);
    for (const std::string& argument : arguments) {
        platform::AppendArgument(line, from_utf8(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input.Get();
    startup.hStdOutput = child_output.Get();
    startup.hStdError = child_error.Get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        throw Failure(exit_trouble, "cannot start the serving process " + to_utf8(program));
    }
    const UniqueHandle thread(started.hThread);
    child_->process.Reset(started.hProcess);
}

ServingProcess::~ServingProcess() {
    child_->input.Reset();
    if (child_->process && WaitForSingleObject(child_->process.Get(), 10000) != WAIT_OBJECT_0) {
        TerminateProcess(child_->process.Get(), 1);
    }
}

std::string ServingProcess::read(std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(child_->output.Get(), bytes.data() + done, static_cast<DWORD>(size - done),
                      &got, nullptr) ||
            got == 0) {
            break;
        }
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

} // namespace knobset::tool

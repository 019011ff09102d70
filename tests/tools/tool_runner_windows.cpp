#include "tool_runner.h"

#include "process_start_windows.h"

#include "platform/unique_handle.h"

#include <windows.h>

namespace knobset::tool_test {
namespace {

std::wstring wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// The tool and the log writer are built beside the test program.
std::wstring beside_test(const wchar_t* name) {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

class TemporaryFile {
public:
    TemporaryFile() {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        wchar_t name[MAX_PATH];
        GetTempFileNameW(folder, L"kbt", 0, name);
        name_ = name;
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        handle_.Reset(CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr));
    }
    ~TemporaryFile() {
        handle_.Reset(); // closed before the file goes
        DeleteFileW(name_.c_str());
    }
    HANDLE handle() const { return handle_.Get(); }
    // Read through a handle of its own: the child may still be writing through the shared
    // file position of the one it inherited.
    std::string contents_so_far() const {
        const platform::UniqueFileHandle file(
            CreateFileW(name_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        std::string text(GetFileSize(file.Get(), nullptr), '\0');
        DWORD read = 0;
        ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
        text.resize(read);
        return text;
    }
    std::string contents() const {
        std::string text(GetFileSize(handle_.Get(), nullptr), '\0');
        SetFilePointer(handle_.Get(), 0, nullptr, FILE_BEGIN);
        DWORD read = 0;
        ReadFile(handle_.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
        text.resize(read);
        return text;
    }

private:
    std::wstring name_;
    platform::UniqueFileHandle handle_;
};

} // namespace

namespace {

// The started process; null when it could not be started.
platform::UniqueHandle start(const std::wstring& program, const std::vector<std::string>& arguments,
                             HANDLE out, HANDLE err, const std::string& folder) {
    std::vector<std::wstring> words;
    for (const std::string& argument : arguments) {
        words.push_back(wide(argument));
    }
    return test::start_process(program, words, wide(folder),
                               test::StandardHandles{GetStdHandle(STD_INPUT_HANDLE), out, err})
        .process;
}

Outcome run(const std::wstring& program, const std::vector<std::string>& arguments,
            const std::string& folder) {
    TemporaryFile out;
    TemporaryFile err;
    const platform::UniqueHandle process =
        start(program, arguments, out.handle(), err.handle(), folder);
    Outcome outcome;
    if (!process) {
        return outcome;
    }
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    outcome.exit_code = static_cast<int>(code);
    outcome.out = out.contents();
    outcome.err = err.contents();
    return outcome;
}

} // namespace

Outcome run_tool(const std::vector<std::string>& arguments, const std::string& folder) {
    return run(beside_test(L"knobset.exe"), arguments, folder);
}

Outcome run_log_writer(const std::vector<std::string>& arguments) {
    return run(beside_test(L"log_writer.exe"), arguments, "");
}

struct BackgroundTool::Process {
    TemporaryFile out;
    TemporaryFile err;
    platform::UniqueHandle process; // the last member: closed before the files go
};

BackgroundTool::BackgroundTool(const std::vector<std::string>& arguments)
    : process_(std::make_unique<Process>()) {
    process_->process = start(beside_test(L"knobset.exe"), arguments, process_->out.handle(),
                              process_->err.handle(), "");
}

BackgroundTool::~BackgroundTool() {
    if (process_->process) {
        TerminateProcess(process_->process.Get(), 1);
        WaitForSingleObject(process_->process.Get(), INFINITE);
    }
}

std::string BackgroundTool::out() const {
    return process_->out.contents_so_far();
}

} // namespace knobset::tool_test

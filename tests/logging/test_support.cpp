#include "test_support.h"

#include "logging/host_paths.h"

#include <atomic>
#include <chrono>
#include <random>

namespace JotterTest {

TemporaryFolder::TemporaryFolder() {
    static std::atomic<int> sequence{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("jotter-test-" + std::to_string(stamp) + "-" + std::to_string(sequence++) + "-" +
             std::to_string(std::random_device{}() % 100000));
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

WideString TemporaryFolder::Folder() const {
    return Wide(path_ / "");
}

LONG RecordingSink::Lock() {
    ++lockDepth;
    calls.push_back({"Lock", {}});
    return 1;
}

LONG RecordingSink::Unlock() {
    --lockDepth;
    calls.push_back({"Unlock", {}});
    return 0;
}

LONG RecordingSink::WriteLine(const WCHAR* text) {
    calls.push_back({"WriteLine", text});
    return 0;
}

LONG RecordingSink::Write(const WCHAR* text) {
    calls.push_back({"Write", text});
    return 0;
}

LONG RecordingSink::Flush() {
    calls.push_back({"Flush", {}});
    return 0;
}

std::vector<WideString> RecordingSink::Records() const {
    std::vector<WideString> records;
    WideString current;
    for (const Call& call : calls) {
        if (call.operation != "Write") {
            continue;
        }
        if (call.text == Wide("\r\n")) {
            records.push_back(current);
            current.clear();
        } else {
            current += call.text;
        }
    }
    return records;
}

int RecordingSink::Count(const std::string& operation) const {
    int count = 0;
    for (const Call& call : calls) {
        count += call.operation == operation ? 1 : 0;
    }
    return count;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::filesystem::path SiblingProgram(const std::string& name) {
    const std::filesystem::path self(Jotter::HostExecutablePath());
    return self.parent_path() / (name + self.extension().string());
}

} // namespace JotterTest

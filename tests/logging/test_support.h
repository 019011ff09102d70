// What the logging tests share: wide text, temporary folders, file contents, a sink that
// records calls.
#pragma once

#include "logging/common/reference.h"
#include "logging/interfaces.h"
#include "logging/text_builder.h"

#include <concepts>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace JotterTest {

using Jotter::WideString;

// A fixed creation time for file sinks: 12:34:56 on 6 May 2024.
inline constexpr SYSTEMTIME kMay6{2024, 5, 1, 6, 12, 34, 56, 789};

template <class Path>
requires std::same_as<Path, std::filesystem::path> WideString Wide(const Path& path) {
    if constexpr (std::is_same_v<WCHAR, wchar_t>) {
        return path.wstring();
    } else {
        return path.u16string();
    }
}

inline WideString Wide(std::string_view ascii) {
    return WideString(ascii.begin(), ascii.end());
}

inline std::string Narrow(Jotter::WideView text) {
    std::string narrow;
    for (const WCHAR c : text) {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh folder under the system's temporary folder, removed again at the end.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // The folder with a trailing separator, as the library's folders end.
    WideString Folder() const;

private:
    std::filesystem::path path_;
};

// Records every call it receives, in order.
class RecordingSink final : public Jotter::Common::CReference<Jotter::ILogIO> {
public:
    struct Call {
        std::string operation;
        WideString text;
    };
    LONG Lock() override;
    LONG Unlock() override;
    LONG WriteLine(const WCHAR* text) override;
    LONG Write(const WCHAR* text) override;
    LONG Flush() override;

    std::vector<Call> calls;
    int lockDepth = 0;
    // The text of all Write calls, one element per record (split at "\r\n").
    std::vector<WideString> Records() const;
    int Count(const std::string& operation) const;
};

std::vector<std::string> SplitLines(const std::string& bytes);

// A program built beside this test program, by its name without extension.
std::filesystem::path SiblingProgram(const std::string& name);

} // namespace JotterTest

#include "io_child.h"
#include "temp_folder.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using io_test::ChildProcess;
using io_test::TempFolder;
using namespace std::chrono_literals;

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

using FileHandle = knobset::platform::UniqueFileHandle;

HANDLE open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void write_text(HANDLE file, const std::string& text) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
}

constexpr DWORD read_write = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct ShareCase {
    const char* name;
    DWORD first_access, first_share, second_access, second_share;
    bool second_opens;
};

const ShareCase share_cases[] = {
    {"writer sharing reads blocks a writer", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_WRITE,
     share_all, false},
    {"writer sharing reads lets a reader in", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ,
     FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    {"reader denying writes is blocked by a writer", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ,
     FILE_SHARE_READ, false},
    {"no sharing blocks a reader", read_write, 0, GENERIC_READ, share_all, false},
    {"no sharing blocks a writer", read_write, 0, GENERIC_WRITE, share_all, false},
    {"readers sharing reads", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
    {"writers sharing writes", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE,
     FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    {"an open without data access takes no part", 0, 0, GENERIC_READ, share_all, true},
};

TEST(FileShareModes, SecondOpenerInThisProcessAndInAChild) {
    TempFolder folder;
    const std::string path = folder.file("shared.log");
    std::ofstream(path) << "held";
    for (const ShareCase& test : share_cases) {
        SCOPED_TRACE(test.name);
        FileHandle first(open(wide(path), test.first_access, test.first_share, OPEN_EXISTING));
        ASSERT_TRUE(first);

        FileHandle second(open(wide(path), test.second_access, test.second_share, OPEN_EXISTING));
        EXPECT_EQ(static_cast<bool>(second), test.second_opens);
        if (!test.second_opens) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }

        ChildProcess child(
            {"open", path, std::to_string(test.second_access), std::to_string(test.second_share)});
        EXPECT_EQ(child.wait(10s), test.second_opens ? 0 : 1);
    }
}

// An opener and whether it can hold the file beside the one a test pits it against.
struct OpenerCase {
    const char* name;
    DWORD access, share;
    bool compatible;
};

// The log writer's share mode (reading and writing, sharing reads) against every kind of
// opener, either one first, the second in this process and in a child.
TEST(FileShareModes, AReaderWriterSharingReadsAgainstEveryOpenerInBothOrders) {
    TempFolder folder;
    const std::string path = folder.file("log.log");
    std::ofstream(path) << "held";
    const OpenerCase openers[] = {
        {"reader sharing reads and writes", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"reader sharing all", GENERIC_READ, share_all, true},
        {"open without data access", 0, 0, true},
        {"reader denying writes", GENERIC_READ, FILE_SHARE_READ, false},
        {"reader denying writes, sharing deletion", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_DELETE, false},
        {"reader denying reads", GENERIC_READ, FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
        {"reader sharing nothing", GENERIC_READ, 0, false},
        {"writer sharing all", GENERIC_WRITE, share_all, false},
        {"writer sharing nothing", GENERIC_WRITE, 0, false},
        {"reader and writer sharing all", read_write, share_all, false},
        {"another reader-writer sharing reads", read_write, FILE_SHARE_READ, false},
        {"deleter sharing all", DELETE, share_all, false},
    };
    const auto in_child = [&](DWORD access, DWORD share) {
        ChildProcess child({"open", path, std::to_string(access), std::to_string(share)});
        return child.wait(10s);
    };
    for (const OpenerCase& opener : openers) {
        SCOPED_TRACE(opener.name);
        const int child_result = opener.compatible ? 0 : 1;
        {
            FileHandle writer(open(wide(path), read_write, FILE_SHARE_READ, OPEN_EXISTING));
            ASSERT_TRUE(writer);
            FileHandle second(open(wide(path), opener.access, opener.share, OPEN_EXISTING));
            EXPECT_EQ(static_cast<bool>(second), opener.compatible);
            second.Reset();
            EXPECT_EQ(in_child(opener.access, opener.share), child_result);
        }
        {
            FileHandle first(open(wide(path), opener.access, opener.share, OPEN_EXISTING));
            ASSERT_TRUE(first);
            FileHandle writer(open(wide(path), read_write, FILE_SHARE_READ, OPEN_EXISTING));
            EXPECT_EQ(static_cast<bool>(writer), opener.compatible);
            if (!opener.compatible) {
                EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            }
            writer.Reset();
            EXPECT_EQ(in_child(read_write, FILE_SHARE_READ), child_result);
        }
    }
}

TEST(FileShareModes, ClosingTheHolderLetsTheNextOpenerIn) {
    TempFolder folder;
    const auto path = folder.wide("log.txt");
    std::optional<FileHandle> holder;
    holder.emplace(open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS));
    ASSERT_TRUE(*holder);
    EXPECT_FALSE(FileHandle(open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS)));
    holder.reset();
    EXPECT_TRUE(FileHandle(open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS)));
}

TEST(FileShareModes, ARefusedOpenerDoesNotTruncateTheHeldFile) {
    TempFolder folder;
    const auto path = folder.wide("kept.txt");
    FileHandle holder(open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    write_text(holder.Get(), "precious");
    EXPECT_FALSE(FileHandle(open(path, GENERIC_WRITE, share_all, CREATE_ALWAYS)));
    EXPECT_FALSE(FileHandle(open(path, GENERIC_WRITE, share_all, TRUNCATE_EXISTING)));
    EXPECT_EQ(contents(folder.file("kept.txt")), "precious");
}

TEST(FileShareModes, DeletionNeedsFileShareDelete) {
    TempFolder folder;
    const auto path = folder.wide("victim.txt");
    {
        FileHandle holder(
            open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS));
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(MoveFileW(path.c_str(), folder.wide("moved.txt").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    FileHandle holder(open(path, GENERIC_READ, share_all, OPEN_EXISTING));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(CreateFile, DispositionsAndTheirLastErrors) {
    TempFolder folder;
    const auto path = folder.wide("file.txt");
    {
        FileHandle created(open(path, GENERIC_WRITE, 0, OPEN_ALWAYS));
        EXPECT_TRUE(created);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        write_text(created.Get(), "0123456789");
    }
    {
        FileHandle reopened(open(path, GENERIC_WRITE, 0, OPEN_ALWAYS));
        EXPECT_TRUE(reopened);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(GetFileSize(reopened.Get(), nullptr), 10u);
    }
    EXPECT_FALSE(FileHandle(open(path, GENERIC_WRITE, 0, CREATE_NEW)));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    {
        FileHandle truncated(open(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(GetFileSize(truncated.Get(), nullptr), 0u);
        write_text(truncated.Get(), "abc");
    }
    {
        FileHandle truncated(open(path, GENERIC_WRITE, 0, TRUNCATE_EXISTING));
        EXPECT_TRUE(truncated);
        EXPECT_EQ(GetFileSize(truncated.Get(), nullptr), 0u);
    }
    EXPECT_FALSE(FileHandle(open(folder.wide("missing"), GENERIC_READ, 0, OPEN_EXISTING)));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(FileHandle(open(folder.wide("no/such"), GENERIC_WRITE, 0, OPEN_ALWAYS)));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(FileHandle(open(folder.wide(""), GENERIC_READ, share_all, OPEN_EXISTING)));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(CreateFile, BackslashesSeparateFolders) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "sub");
    std::u16string path = folder.wide("sub\\name.txt");
    FileHandle file(open(path, GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(file);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "sub" / "name.txt"));
}

TEST(CreateFile, HandlesAreNeitherNullNorInvalidAndCloseOnce) {
    TempFolder folder;
    const HANDLE file = open(folder.wide("h"), GENERIC_READ, 0, CREATE_NEW);
    EXPECT_NE(file, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST(FileHandle, PointerMovesReadsAndSetEndOfFile) {
    TempFolder folder;
    FileHandle file(open(folder.wide("data"), read_write, 0, CREATE_NEW));
    write_text(file.Get(), "0123456789");

    struct Move {
        LONG distance;
        DWORD method;
        DWORD expected;
    };
    const Move moves[] = {
        {0, FILE_BEGIN, 0}, {3, FILE_CURRENT, 3}, {-2, FILE_END, 8}, {-1, FILE_CURRENT, 7}};
    for (const Move& move : moves) {
        EXPECT_EQ(SetFilePointer(file.Get(), move.distance, nullptr, move.method), move.expected);
    }
    char buffer[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "789");
    ASSERT_TRUE(ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);

    EXPECT_EQ(SetFilePointer(file.Get(), -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, FILE_CURRENT), 10u);

    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file.Get(), 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_EQ(SetFilePointer(file.Get(), 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_TRUE(SetEndOfFile(file.Get()));
    DWORD size_high = 7;
    EXPECT_EQ(GetFileSize(file.Get(), &size_high), 4u);
    EXPECT_EQ(size_high, 0u);
    EXPECT_TRUE(FlushFileBuffers(file.Get()));
    EXPECT_EQ(contents(folder.file("data")), "0123");
}

TEST(FileHandle, WritesWithOffsetsOfAllOnesGoToTheEndWhereverThePointerIs) {
    TempFolder folder;
    const DWORD share_writes = FILE_SHARE_READ | FILE_SHARE_WRITE;
    FileHandle file(open(folder.wide("data"), read_write, share_writes, CREATE_NEW));
    FileHandle other(open(folder.wide("data"), GENERIC_WRITE, share_writes, OPEN_EXISTING));
    write_text(file.Get(), "0123");
    ASSERT_EQ(SetFilePointer(file.Get(), 1, nullptr, FILE_BEGIN), 1u);
    // Another handle's write moves the end past this handle's idea of it.
    ASSERT_EQ(SetFilePointer(other.Get(), 0, nullptr, FILE_END), 4u);
    write_text(other.Get(), "45");

    OVERLAPPED at_end{};
    at_end.Offset = 0xFFFFFFFFu;
    at_end.OffsetHigh = 0xFFFFFFFFu;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), "6789", 4, &written, &at_end));
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(contents(folder.file("data")), "0123456789");

    OVERLAPPED at_two{};
    at_two.Offset = 2;
    ASSERT_TRUE(WriteFile(file.Get(), "ab", 2, &written, &at_two));
    EXPECT_EQ(contents(folder.file("data")), "01ab456789") << "any other offset is a position";
}

TEST(FileHandle, InformationByHandleIsTheOpenFiles) {
    TempFolder folder;
    FileHandle file(open(folder.wide("data"), read_write, share_all, CREATE_NEW));
    write_text(file.Get(), "0123456789");
    FileHandle again(open(folder.wide("data"), GENERIC_READ, share_all, OPEN_EXISTING));
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    ASSERT_TRUE(GetFileInformationByHandle(file.Get(), &first));
    ASSERT_TRUE(GetFileInformationByHandle(again.Get(), &second));
    EXPECT_EQ(first.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(first.dwFileAttributes & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(first.nFileSizeHigh, 0u);
    EXPECT_EQ(first.nFileSizeLow, 10u);
    EXPECT_EQ(first.nNumberOfLinks, 1u);
    // Two handles on one file name the same file.
    EXPECT_EQ(first.dwVolumeSerialNumber, second.dwVolumeSerialNumber);
    EXPECT_EQ(first.nFileIndexHigh, second.nFileIndexHigh);
    EXPECT_EQ(first.nFileIndexLow, second.nFileIndexLow);
    EXPECT_NE(first.ftLastWriteTime.dwHighDateTime, 0u);

    EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileHandle, AccessIsWhatWasAskedFor) {
    TempFolder folder;
    FileHandle writer(open(folder.wide("w"), GENERIC_WRITE, share_all, CREATE_NEW));
    char byte;
    DWORD count = 9;
    EXPECT_FALSE(ReadFile(writer.Get(), &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(count, 0u);
    FileHandle reader(open(folder.wide("w"), GENERIC_READ, share_all, OPEN_EXISTING));
    EXPECT_FALSE(WriteFile(reader.Get(), "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(reader.Get()));
    EXPECT_FALSE(ReadFile(nullptr, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileNames, MoveDeleteAndAttributes) {
    TempFolder folder;
    const auto a = folder.wide("a.log");
    const auto b = folder.wide("a.log.bak");
    std::ofstream(folder.file("a.log")) << "one";
    std::ofstream(folder.file("a.log.bak")) << "old";

    EXPECT_FALSE(MoveFileW(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    EXPECT_EQ(GetFileAttributesW(b.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(SetFileAttributesW(b.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(b.c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(std::filesystem::status(folder.file("a.log.bak")).permissions() &
                  std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    EXPECT_FALSE(DeleteFileW(b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_TRUE(SetFileAttributesW(b.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(b.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(b.c_str()));
    EXPECT_TRUE(MoveFileW(a.c_str(), b.c_str()));
    EXPECT_EQ(contents(folder.file("a.log.bak")), "one");

    EXPECT_EQ(GetFileAttributesW(a.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileW(a.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileW(a.c_str(), folder.wide("c").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const auto here = folder.wide("");
    EXPECT_EQ(GetFileAttributesW(here.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(DeleteFileW(here.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

} // namespace

// Opening through a link whose target is missing: O_EXCL refuses the link itself, so the
// open must not spin, and must create the target.
TEST(CreateFile, AlwaysDispositionsThroughALinkToAMissingFile) {
    for (const DWORD disposition : {DWORD{OPEN_ALWAYS}, DWORD{CREATE_ALWAYS}}) {
        SCOPED_TRACE(disposition == OPEN_ALWAYS ? "OPEN_ALWAYS" : "CREATE_ALWAYS");
        TempFolder folder;
        const std::string target = folder.file("target.log");
        const std::string link = folder.file("link.log");
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

        ChildProcess created({"create", link, std::to_string(disposition)});
        const std::optional<int> first = created.wait(10s);
        ASSERT_TRUE(first.has_value()) << "the open did not return";
        EXPECT_EQ(*first, 0) << "0 new, 1 reported as existing, 2 failed";
        EXPECT_TRUE(std::filesystem::is_regular_file(target));
        EXPECT_TRUE(std::filesystem::is_symlink(link));

        ChildProcess reopened({"create", link, std::to_string(disposition)});
        EXPECT_EQ(reopened.wait(10s), 1);
    }
}

TEST(CreateFile, AlwaysDispositionsThroughALinkInThisProcess) {
    TempFolder folder;
    const std::string target = folder.file("target.log");
    ASSERT_EQ(::symlink(target.c_str(), folder.file("link.log").c_str()), 0);
    {
        FileHandle created(open(folder.wide("link.log"), read_write, 0, OPEN_ALWAYS));
        ASSERT_TRUE(created);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        write_text(created.Get(), "kept");
    }
    {
        FileHandle reopened(open(folder.wide("link.log"), read_write, 0, OPEN_ALWAYS));
        ASSERT_TRUE(reopened);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(GetFileSize(reopened.Get(), nullptr), 4u);
    }
    {
        FileHandle truncated(open(folder.wide("link.log"), read_write, 0, CREATE_ALWAYS));
        ASSERT_TRUE(truncated);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(GetFileSize(truncated.Get(), nullptr), 0u);
    }
    EXPECT_EQ(contents(target), "");
}

// Without following links: a link to a file or to nothing is refused and its target is
// untouched; attributes tell a link, and never change its target's mode.
TEST(CreateFile, LinksAreNotFollowedWhenAskedNotTo) {
    for (const bool target_exists : {true, false}) {
        SCOPED_TRACE(target_exists ? "a link to a read-only file" : "a link to nothing");
        TempFolder folder;
        const std::string target = folder.file("target.log");
        if (target_exists) {
            std::ofstream(target) << "target";
            ::chmod(target.c_str(), 0444);
        }
        ASSERT_EQ(::symlink(target.c_str(), folder.file("link.log").c_str()), 0);
        const HANDLE refused =
            CreateFileW(folder.wide("link.log").c_str(), read_write, FILE_SHARE_READ, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        EXPECT_EQ(refused, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_CANT_ACCESS_FILE);
        const DWORD attributes = GetFileAttributesW(folder.wide("link.log").c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, target_exists);
        EXPECT_TRUE(SetFileAttributesW(folder.wide("link.log").c_str(), FILE_ATTRIBUTE_NORMAL));
        EXPECT_EQ(std::filesystem::exists(target), target_exists);
        if (target_exists) {
            struct stat status {};
            ASSERT_EQ(::stat(target.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0444u);
            EXPECT_EQ(contents(target), "target");
        }
    }
    TempFolder folder;
    std::ofstream(folder.file("plain.log")) << "plain";
    EXPECT_EQ(GetFileAttributesW(folder.wide("plain.log").c_str()), DWORD{FILE_ATTRIBUTE_NORMAL});
}

// Deletion is refused exactly while a holder does not share it, whatever else it denies.
TEST(FileShareModes, DeletionFollowsTheHoldersShareMode) {
    TempFolder folder;
    const auto path = folder.wide("held.txt");
    // compatible: the file can be deleted while the holder has it open.
    const OpenerCase holders[] = {
        {"reader-writer sharing reads", read_write, FILE_SHARE_READ, false},
        {"writer sharing all", GENERIC_WRITE, share_all, true},
        {"reader denying writes, sharing deletion", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_DELETE, true},
        {"reader sharing reads", GENERIC_READ, FILE_SHARE_READ, false},
    };
    for (const OpenerCase& test : holders) {
        SCOPED_TRACE(test.name);
        std::ofstream(folder.file("held.txt")) << "held";
        FileHandle holder(open(path, test.access, test.share, OPEN_EXISTING));
        ASSERT_TRUE(holder);
        EXPECT_EQ(static_cast<bool>(DeleteFileW(path.c_str())), test.compatible);
    }
}

// A writer that shares nothing takes one exclusive lock; every other opener must see it.
TEST(FileShareModes, AWriterSharingNothingShutsOutEveryOtherProcess) {
    TempFolder folder;
    const std::string path = folder.file("exclusive.log");
    std::ofstream(path) << "held";
    struct Opener {
        const char* name;
        DWORD access, share;
    };
    const Opener openers[] = {
        {"reader sharing all", GENERIC_READ, share_all},
        {"reader sharing reads", GENERIC_READ, FILE_SHARE_READ},
        {"writer sharing all", GENERIC_WRITE, share_all},
        {"writer sharing nothing", GENERIC_WRITE, 0},
        {"reader and writer sharing all", read_write, share_all},
        {"deleter sharing all", DELETE, share_all},
    };
    for (const DWORD holder_disposition : {DWORD{OPEN_EXISTING}, DWORD{OPEN_ALWAYS}}) {
        std::optional<FileHandle> holder;
        holder.emplace(open(wide(path), GENERIC_WRITE, 0, holder_disposition));
        ASSERT_TRUE(*holder);
        for (const Opener& opener : openers) {
            SCOPED_TRACE(opener.name);
            ChildProcess refused(
                {"open", path, std::to_string(opener.access), std::to_string(opener.share)});
            EXPECT_EQ(refused.wait(10s), 1) << "0 opened, 1 sharing violation, 2 other failure";
            EXPECT_FALSE(FileHandle(open(wide(path), opener.access, opener.share, OPEN_EXISTING)));
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }
        holder.reset();
        for (const Opener& opener : openers) {
            SCOPED_TRACE(opener.name);
            ChildProcess admitted(
                {"open", path, std::to_string(opener.access), std::to_string(opener.share)});
            EXPECT_EQ(admitted.wait(10s), 0);
        }
    }
}

// A writer sharing nothing must also be refused while another process holds the file.
TEST(FileShareModes, AWriterSharingNothingIsRefusedWhileAReaderHoldsTheFile) {
    TempFolder folder;
    const auto path = folder.wide("read.log");
    std::ofstream(folder.file("read.log")) << "held";
    FileHandle reader(open(path, GENERIC_READ, share_all, OPEN_EXISTING));
    ASSERT_TRUE(reader);
    ChildProcess refused({"open", folder.file("read.log"), std::to_string(GENERIC_WRITE), "0"});
    EXPECT_EQ(refused.wait(10s), 1);
}

TEST(FileHandle, MovesFromTheEnd) {
    TempFolder folder;
    std::ofstream(folder.file("ten")) << "0123456789";
    struct Case {
        const char* name;
        bool write_first; // a write leaves the pointer at 3
        LONG distance;
        DWORD expected; // INVALID_SET_FILE_POINTER for a refused move
    };
    const Case cases[] = {
        {"at 0, no move", false, 0, 10},
        {"at 0, forward", false, 5, 15},
        {"at 0, back", false, -4, 6},
        {"at 0, back to the start", false, -10, 0},
        {"at 0, back past the start", false, -11, INVALID_SET_FILE_POINTER},
        {"after a write, no move", true, 0, 10},
        {"after a write, forward", true, 2, 12},
        {"after a write, back", true, -1, 9},
        {"after a write, back past the start", true, -11, INVALID_SET_FILE_POINTER},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FileHandle file(open(folder.wide("ten"), read_write, 0, OPEN_EXISTING));
        ASSERT_TRUE(file);
        DWORD before = 0;
        if (test.write_first) {
            write_text(file.Get(), "abc");
            before = 3;
        }
        EXPECT_EQ(SetFilePointer(file.Get(), test.distance, nullptr, FILE_END), test.expected);
        if (test.expected == INVALID_SET_FILE_POINTER) {
            EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
            EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, FILE_CURRENT), before);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
            EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, FILE_CURRENT), test.expected);
        }
        EXPECT_EQ(GetFileSize(file.Get(), nullptr), 10u);
    }
}

// After the refused move the handle is still usable from where it was.
TEST(FileHandle, ARefusedMoveFromTheEndKeepsReadingInPlace) {
    TempFolder folder;
    std::ofstream(folder.file("ten")) << "0123456789";
    FileHandle file(open(folder.wide("ten"), GENERIC_READ, share_all, OPEN_EXISTING));
    EXPECT_EQ(SetFilePointer(file.Get(), -20, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    char buffer[4] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file.Get(), buffer, 2, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "01");
    EXPECT_EQ(SetFilePointer(file.Get(), -20, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(ReadFile(file.Get(), buffer, 2, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "23");
    EXPECT_EQ(SetFilePointer(file.Get(), -3, nullptr, FILE_END), 7u);
    ASSERT_TRUE(ReadFile(file.Get(), buffer, 4, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "789");
}

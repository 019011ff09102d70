// Many calls written as one change: a registration that no other process sees half
// done and nobody writes into.
#include "platform/registry_transaction.h"
#include "registry_test_support.h"

#include <chrono>
#include <future>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace registry_test {
namespace {

using RegistryTransaction = Store;

LSTATUS create(const WCHAR* path) {
    OpenKey key;
    return RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           key.put(), nullptr);
}

bool exists(const WCHAR* path) {
    OpenKey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// What another process finds in the file now (outside a transaction: a child would
// inherit it).
bool exists_for_another_process(const WCHAR* path) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(exists(path) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ino_t inode_of(const std::filesystem::path& file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(RegistryTransaction, ChangesAreSeenInsideAndWrittenOnceAtCommit) {
    ASSERT_EQ(create(OLESTR("Old")), ERROR_SUCCESS);
    const ino_t before = inode_of(file_);
    {
        knobset::RegistryTransaction transaction;
        ASSERT_EQ(transaction.status(), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, OLESTR("Old")), ERROR_SUCCESS);
        OpenKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("New\\Sub"), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(set_string(key.get(), OLESTR("Value"), u"set"), ERROR_SUCCESS);
        EXPECT_EQ(query_string(key.get(), OLESTR("Value")), u"set");
        EXPECT_FALSE(exists(OLESTR("Old")));

        EXPECT_EQ(inode_of(file_), before) << "nothing written before the commit";
        EXPECT_EQ(file_text().find("New"), std::string::npos);
        EXPECT_NE(file_text().find("[HKEY_CLASSES_ROOT\\Old]"), std::string::npos);
        EXPECT_EQ(transaction.commit(), ERROR_SUCCESS);
    }
    EXPECT_NE(inode_of(file_), before);
    EXPECT_FALSE(exists_for_another_process(OLESTR("Old")));
    EXPECT_TRUE(exists_for_another_process(OLESTR("New\\Sub")));
}

TEST_F(RegistryTransaction, WithoutCommitNothingIsKept) {
    ASSERT_EQ(create(OLESTR("Old")), ERROR_SUCCESS);
    const std::string written = file_text();
    {
        knobset::RegistryTransaction transaction;
        ASSERT_EQ(create(OLESTR("Dropped")), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, OLESTR("Old")), ERROR_SUCCESS);
    }
    EXPECT_EQ(file_text(), written);
    EXPECT_TRUE(exists(OLESTR("Old")));
    EXPECT_FALSE(exists(OLESTR("Dropped")));
}

TEST_F(RegistryTransaction, AnInnerTransactionJoinsTheOuterOne) {
    knobset::RegistryTransaction outer;
    {
        knobset::RegistryTransaction inner;
        ASSERT_EQ(create(OLESTR("Inner")), ERROR_SUCCESS);
        EXPECT_EQ(inner.commit(), ERROR_SUCCESS);
    }
    EXPECT_FALSE(std::filesystem::exists(file_)) << "the outer one writes";
    EXPECT_TRUE(exists(OLESTR("Inner")));
    EXPECT_EQ(outer.commit(), ERROR_SUCCESS);
    EXPECT_TRUE(exists_for_another_process(OLESTR("Inner")));
}

TEST_F(RegistryTransaction, OtherThreadsWaitForItToEnd) {
    std::future<LSTATUS> other;
    {
        knobset::RegistryTransaction transaction;
        ASSERT_EQ(create(OLESTR("First")), ERROR_SUCCESS);
        other = std::async(std::launch::async, [] { return create(OLESTR("First\\Second")); });
        EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        EXPECT_EQ(transaction.commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(other.get(), ERROR_SUCCESS);
    EXPECT_TRUE(exists_for_another_process(OLESTR("First\\Second")));
}

TEST_F(RegistryTransaction, ABadStoreFailsItAndEveryCallInside) {
    write_file("not a registry file\n");
    knobset::RegistryTransaction transaction;
    EXPECT_EQ(transaction.status(), ERROR_BADDB);
    EXPECT_EQ(create(OLESTR("Any")), ERROR_BADDB);
    EXPECT_EQ(transaction.commit(), ERROR_BADDB);
    EXPECT_EQ(file_text(), "not a registry file\n");
}

} // namespace
} // namespace registry_test

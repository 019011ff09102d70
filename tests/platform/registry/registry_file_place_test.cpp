// What may stand where the store's file should be, and what a write leaves there: a
// FIFO, a link, a file someone opened up to others, the leftovers of a killed writer.
#include "platform/registry_file.h"
#include "registry_test_support.h"

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace registry_test {
namespace {

namespace fs = std::filesystem;

class RegistryFilePlace : public Store {
protected:
    // Returns only the answer of the call. The handle is local, so what a test looks at afterwards
    // is the effect on the file and its folder.
    LSTATUS create(const WCHAR* path) {
        OpenKey key;
        return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               key.put(), nullptr);
    }

    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename());
        }
        // A directory iterator promises no order, so the names are sorted to be compared with a
        // sorted list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RegistryFilePlace, AFifoAtThePathIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits until someone opens it for writing. The read runs
    // on its own thread so that such a wait becomes a failed check after 20 seconds.
    auto read = std::async(std::launch::async, [] {
        OpenKey key;
        return RegOpenKeyExW(HKEY_CURRENT_USER, OLESTR("Software"), 0, KEY_READ, key.put());
    });
    const bool answered = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // This has to come before the assertion below. A failed assertion returns from the test, and
    // the destructor of a future from std::async waits for its thread, which would still be
    // blocked.
    if (!answered) {
        // Lets the blocked reader go, so that the test can end.
        close(open(file_.c_str(), O_WRONLY | O_NONBLOCK));
    }
    ASSERT_TRUE(answered) << "the read waited on the FIFO";
    EXPECT_EQ(read.get(), ERROR_CANTREAD);
    // A change must be refused as well, with the same error, instead of putting a new file in
    // place of the FIFO.
    EXPECT_EQ(create(OLESTR("Software")), ERROR_CANTREAD);
    EXPECT_FALSE(knobset::registry_file_status().readable);
    EXPECT_TRUE(fs::is_fifo(file_)) << "never replaced";
}

TEST_F(RegistryFilePlace, ALinkIsFollowedAndItsTargetReplacedTheLinkStays) {
    fs::create_directory(folder_ / "elsewhere");
    const fs::path target = folder_ / "elsewhere" / "shared.reg";
    const fs::path link = folder_ / "registry.reg";
    // The target is relative to the folder of the link, not to the working directory. The first
    // create has to make the missing target through the link, the second has to replace an
    // existing one.
    fs::create_symlink("elsewhere/shared.reg", link); // relative, and nothing there yet
    ASSERT_EQ(create(OLESTR("Software\\First")), ERROR_SUCCESS);
    ASSERT_EQ(create(OLESTR("Software\\Second")), ERROR_SUCCESS);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "elsewhere/shared.reg");
    // From here on the text is read from the target by its own path, so the checks do not depend
    // on the link.
    use(target);
    const std::string text = file_text();
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\First]"), std::string::npos) << text;
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Second]"), std::string::npos) << text;
}

TEST_F(RegistryFilePlace, ARewriteKeepsTheModeOfTheFile) {
    ASSERT_EQ(create(OLESTR("Software\\First")), ERROR_SUCCESS);
    for (const mode_t mode : {0644, 0640, 0400}) {
        // chmod sets exactly this mode, whereas the mode given when a file is created is reduced
        // by the umask.
        ASSERT_EQ(chmod(file_.c_str(), mode), 0);
        ASSERT_EQ(create((u"Software\\Mode" + std::u16string(1, u'0' + (mode & 7))).c_str()),
                  ERROR_SUCCESS);
        struct stat info {};
        ASSERT_EQ(stat(file_.c_str(), &info), 0);
        // st_mode also holds the file type; the mask leaves only the permission, set-id and sticky
        // bits.
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

TEST_F(RegistryFilePlace, TheTemporaryOfAWriterKilledMidWriteGoesWithTheNextWrite) {
    ASSERT_EQ(create(OLESTR("Software\\Before")), ERROR_SUCCESS);
    // Files that are not a writer's temporaries stay.
    const std::vector<std::string> others{"registry.reg.backup", "registry.reg.in-writing-keep-me",
                                          "registry.reg.in-writing-", "registry.reg.tmp-123456"};
    // Two of these names begin like a temporary, one with nothing after the last dash, so a
    // clean-up that went by the prefix alone would take them too.
    for (const auto& name : others) {
        std::ofstream(folder_ / name) << "mine";
    }

    // A real writer in a process of its own leaves a real temporary behind, and the size limit
    // that kills it does not touch the test process.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Killed by SIGXFSZ part way through writing its temporary.
        const rlimit limit{4096, 4096};
        // No file may grow past 4096 bytes in the child, while the value alone has 65536, so the
        // signal comes in the middle of the write.
        setrlimit(RLIMIT_FSIZE, &limit);
        OpenKey key;
        RegOpenKeyExW(HKEY_CURRENT_USER, OLESTR("Software\\Before"), 0, KEY_ALL_ACCESS, key.put());
        const std::vector<BYTE> big(64 * 1024, 0x5A);
        RegSetValueExW(key.get(), OLESTR("Big"), 0, REG_BINARY, big.data(),
                       static_cast<DWORD>(big.size()));
        // Reached only if the signal did not come. _exit leaves without running the exit handlers
        // copied from the test process, and the parent then fails on the status.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // The store's file and its lock file, the 4 others and one temporary make 7.
    ASSERT_EQ(folder_names().size(), 2 + others.size() + 1) << "the killed writer's temporary";

    // Besides removing the temporary, this write shows that the killed process did not leave the
    // store locked.
    ASSERT_EQ(create(OLESTR("Software\\After")), ERROR_SUCCESS);
    std::vector<std::string> expected{"registry.reg", "registry.reg.lock"};
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_names(), expected);
    const std::string text = file_text();
    EXPECT_NE(text.find("Software\\After"), std::string::npos);
    // What the killed writer had begun must not have reached the store's file.
    EXPECT_EQ(text.find("\"Big\""), std::string::npos);
}

} // namespace
} // namespace registry_test

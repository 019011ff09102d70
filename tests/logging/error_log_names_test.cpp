// Names of the error log's kernel objects stay within the system's limit for any path.
#include "logging/error_log_names.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Jotter;
using JotterTest::Wide;

// Windows takes names of up to MAX_PATH characters.
constexpr std::size_t kNameLimit = 260;

TEST(ErrorLogNames, AnyPathGivesANameWithinTheLimit) {
    const std::string longFolder = "C:\\" + std::string(300, 'f') + "\\";
    const std::string longBase = std::string(250, 'b');
    const struct {
        const char* name;
        WideString mutex;
        WideString otherMutex; // a path that must get another name
        WideString banner;
        WideString otherBanner;
    } cases[] = {
        {"a path over MAX_PATH keeps its base name",
         ErrorLogMutexName(Wide(longFolder + "tarn.log").c_str()),
         ErrorLogMutexName(Wide(longFolder + "other.log").c_str()),
         BannerMarkName(7, Wide(longFolder + "tarn.log").c_str()),
         BannerMarkName(7, Wide(longFolder + "other.log").c_str())},
        {"a base name near the file name limit",
         ErrorLogMutexName(Wide("C:\\logs\\" + longBase + ".log").c_str()),
         ErrorLogMutexName(Wide("C:\\logs\\" + longBase + "c.log").c_str()),
         BannerMarkName(7, Wide("C:\\logs\\" + longBase + ".log").c_str()),
         BannerMarkName(7, Wide("C:\\logs\\" + longBase + "c.log").c_str())},
    };
    for (const auto& c : cases) {
        for (const WideString* name : {&c.mutex, &c.otherMutex, &c.banner, &c.otherBanner}) {
            EXPECT_LE(name->size(), kNameLimit) << c.name;
            EXPECT_EQ(name->find(OLESTR('\\')), WideString::npos) << c.name;
        }
        EXPECT_EQ(c.mutex.rfind(Wide("COutputErrorLogIO::"), 0), 0u) << c.name;
        EXPECT_EQ(c.banner.rfind(Wide("JOTTER_ERRORLOG_00000007_"), 0), 0u) << c.name;
        EXPECT_NE(c.mutex, c.otherMutex) << c.name;
        EXPECT_NE(c.banner, c.otherBanner) << c.name;
    }
    EXPECT_EQ(cases[0].mutex, Wide("COutputErrorLogIO::tarn"));
    EXPECT_EQ(BannerMarkName(7, Wide(longFolder + "tarn.log").c_str()), cases[0].banner)
        << "the same path always gives the same name";
}

} // namespace

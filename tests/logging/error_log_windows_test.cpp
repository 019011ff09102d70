// The error log where the system's named objects get in its way.
#include "logging/error_log_io.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace Jotter;
using JotterTest::ReadBytes;
using JotterTest::TemporaryFolder;
using JotterTest::Wide;
namespace fs = std::filesystem;

// An object of another kind under the lock's name makes the lock impossible to take:
// the record is given up, never written without it.
TEST(ErrorLogNamedObjects, AnEventWithTheLocksNameGivesRecordsUp) {
    TemporaryFolder folder;
    const fs::path file = JotterTest::PrivateLog(folder.Path(), "tarn");
    const WideString name = ErrorLogMutexName(Wide(file).c_str());
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(event, nullptr);
    CReferencePtr<ILogIO> sink(new COutputErrorLogIO(Wide(file).c_str(), 0xA00000, false));
    EXPECT_EQ(sink->Write(OLESTR("unlocked\r\n")), 0);
    EXPECT_FALSE(fs::exists(file));
    CloseHandle(event);
    EXPECT_EQ(sink->Write(OLESTR("locked\r\n")), 8);
    EXPECT_EQ(ReadBytes(file), "locked\r\n");
}

} // namespace

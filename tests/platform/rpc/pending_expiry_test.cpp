// Normal data that nobody unmarshals (its importer died before reading it) gives up its
// reference after the pending lifetime; data read in time and table data do not expire.
#include "exporter.h"

#include "counted_unknown.h"

#include "platform/com.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using knobset::platform::ComPtr;
using Counted = knobset::test::CountedUnknown;
using namespace std::chrono_literals;

ComPtr<IStream> marshalled(IUnknown* object, DWORD flags) {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    EXPECT_EQ(CoMarshalInterface(stream.Get(), IID_IUnknown, object, MSHCTX_LOCAL, nullptr, flags),
              S_OK);
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    return stream;
}

class PendingExpiry : public ::testing::Test {
protected:
    void SetUp() override { knobset::rpc::set_pending_lifetime(200ms); }
    void TearDown() override { knobset::rpc::set_pending_lifetime(6min); }
};

bool released_within(const Counted& object, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (object.references() != 1) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Data marshalled earlier is due earlier: once the last of them has expired, the others
// would have too, had they been pending.
TEST_F(PendingExpiry, OnlyDataNobodyReadExpires) {
    Counted readInTime{1};
    Counted table{1};
    Counted unread{1};
    const auto readStream = marshalled(&readInTime, MSHLFLAGS_NORMAL);
    const auto tableStream = marshalled(&table, MSHLFLAGS_TABLESTRONG);
    const auto unreadStream = marshalled(&unread, MSHLFLAGS_NORMAL);
    ComPtr<IUnknown> received;
    ASSERT_EQ(CoUnmarshalInterface(readStream.Get(), IID_IUnknown, received.PutVoid()), S_OK);
    EXPECT_GT(unread.references(), 1u);

    ASSERT_TRUE(released_within(unread, 10s));
    EXPECT_EQ(readInTime.references(), 2u) << "the unmarshalled pointer is untouched";
    ComPtr<IUnknown> fromTable;
    EXPECT_EQ(CoUnmarshalInterface(tableStream.Get(), IID_IUnknown, fromTable.PutVoid()), S_OK);
    fromTable.Reset();
    ComPtr<IUnknown> late;
    EXPECT_EQ(CoUnmarshalInterface(unreadStream.Get(), IID_IUnknown, late.PutVoid()),
              CO_E_OBJNOTCONNECTED);

    LARGE_INTEGER start{};
    ASSERT_EQ(tableStream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(CoReleaseMarshalData(tableStream.Get()), S_OK);
    EXPECT_EQ(table.references(), 1u);
    received.Reset();
    EXPECT_EQ(readInTime.references(), 1u);
}

} // namespace

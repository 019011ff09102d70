// Marshalled data read by another process (a raw session stands in for it): table data
// can be claimed by any number of sessions; weak table data loses its object with the
// last strong reference, a session's among them, and strong table data does not.
#include "counted_unknown.h"
#include "raw_session.h"

#include "platform/com.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using knobset::platform::ComPtr;
using knobset::test::marshal_for_peer;
using knobset::test::RawSession;
using Counted = knobset::test::CountedUnknown;
using namespace std::chrono_literals;

// The exporter reads a session's releases on its own thread: wait for their effect.
bool references_become(const Counted& object, ULONG count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (object.references() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

HRESULT unmarshal(IStream* stream) {
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ComPtr<IUnknown> received;
    return CoUnmarshalInterface(stream, IID_IUnknown, received.PutVoid());
}

HRESULT release(IStream* stream) {
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    return CoReleaseMarshalData(stream);
}

class TableClaims : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// How the session gives its reference up: a release frame, or its own end.
TEST_F(TableClaims, TheLastSessionReferenceEndsWeakDataButNotStrongData) {
    enum class End { release, close };
    struct Case {
        DWORD flags;
        End end;
        HRESULT afterwards;
    };
    for (const Case& test : {Case{MSHLFLAGS_TABLEWEAK, End::release, CO_E_OBJNOTCONNECTED},
                             Case{MSHLFLAGS_TABLEWEAK, End::close, CO_E_OBJNOTCONNECTED},
                             Case{MSHLFLAGS_TABLESTRONG, End::release, S_OK},
                             Case{MSHLFLAGS_TABLESTRONG, End::close, S_OK}}) {
        SCOPED_TRACE(testing::Message() << test.flags << (test.end == End::close ? " close" : ""));
        Counted object{1};
        const auto table = marshal_for_peer(&object, IID_IUnknown, test.flags);
        // Claimed last by the first session: when it is given up, so was all before it.
        Counted marker{1};
        const auto beacon = marshal_for_peer(&marker, IID_IUnknown, MSHLFLAGS_TABLEWEAK);
        {
            RawSession first(table.reference.endpoint);
            RawSession second(table.reference.endpoint);
            ASSERT_TRUE(first.connected() && second.connected());
            EXPECT_EQ(first.claim(table.reference), S_OK);
            EXPECT_EQ(second.claim(table.reference), S_OK) << "table data is claimed again";
            EXPECT_EQ(second.claim(table.reference), S_OK);
            EXPECT_EQ(second.release(table.reference.object), S_OK);
            EXPECT_EQ(second.release(table.reference.object), S_OK);
            EXPECT_EQ(first.claim(beacon.reference), S_OK);
            EXPECT_EQ(unmarshal(table.stream.Get()), S_OK) << "one session still holds it";
            if (test.end == End::release) {
                EXPECT_EQ(first.release(table.reference.object), S_OK);
                EXPECT_EQ(first.release(beacon.reference.object), S_OK);
                EXPECT_TRUE(references_become(marker, 1u));
            }
        }
        EXPECT_TRUE(references_become(marker, 1u)) << "the session gave its references up";
        if (FAILED(test.afterwards)) {
            // A closed session's references go in no set order: wait for this object's.
            EXPECT_TRUE(references_become(object, 1u)) << "weak data no longer holds it";
        }
        EXPECT_EQ(unmarshal(table.stream.Get()), test.afterwards);
        EXPECT_EQ(release(table.stream.Get()),
                  SUCCEEDED(test.afterwards) ? S_OK : RPC_E_INVALID_OBJREF);
        EXPECT_TRUE(references_become(object, 1u));
    }
}

// Released data, and normal data already claimed, cannot be claimed by another session.
TEST_F(TableClaims, DataThatHoldsNoReferenceCannotBeClaimed) {
    for (const DWORD flags : {MSHLFLAGS_NORMAL, MSHLFLAGS_TABLESTRONG, MSHLFLAGS_TABLEWEAK}) {
        SCOPED_TRACE(flags);
        Counted object{1};
        const auto data = marshal_for_peer(&object, IID_IUnknown, flags);
        RawSession peer(data.reference.endpoint);
        ASSERT_TRUE(peer.connected());
        if (flags == MSHLFLAGS_NORMAL) {
            EXPECT_EQ(peer.claim(data.reference), S_OK);
            EXPECT_EQ(peer.claim(data.reference), CO_E_OBJNOTCONNECTED) << "claimed once only";
            EXPECT_EQ(peer.release(data.reference.object), S_OK);
        } else {
            // A normal reference of its own keeps the entry once the table data goes.
            const auto normal = marshal_for_peer(&object, IID_IUnknown, MSHLFLAGS_NORMAL);
            EXPECT_EQ(release(data.stream.Get()), S_OK);
            EXPECT_EQ(peer.claim(data.reference), CO_E_OBJNOTCONNECTED) << "released";
            EXPECT_EQ(release(normal.stream.Get()), S_OK);
        }
        EXPECT_TRUE(references_become(object, 1u));
    }
}

} // namespace

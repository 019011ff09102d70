// What marshalled data holds, in this process, for another process's use (MSHCTX_LOCAL):
// table data until it is released, normal data until it is read or released, weak table
// data only while the object has a strong reference, and nothing once the object is
// disconnected. The same cases run against the system's runtime on Windows.
#include "counted_unknown.h"

#include "platform/com.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

namespace {

using knobset::platform::ComPtr;
using Counted = knobset::test::CountedUnknown;

class MarshalData : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }

    static ComPtr<IStream> marshalled(IUnknown* object, DWORD flags) {
        ComPtr<IStream> stream;
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
        EXPECT_EQ(
            CoMarshalInterface(stream.Get(), IID_IUnknown, object, MSHCTX_LOCAL, nullptr, flags),
            S_OK);
        return stream;
    }

    static HRESULT unmarshal(IStream* stream, ComPtr<IUnknown>& received) {
        rewind(stream);
        return CoUnmarshalInterface(stream, IID_IUnknown, received.PutVoid());
    }

    static HRESULT release(IStream* stream) {
        rewind(stream);
        return CoReleaseMarshalData(stream);
    }

private:
    static void rewind(IStream* stream) {
        LARGE_INTEGER start{};
        ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    }
};

TEST_F(MarshalData, StrongTableDataUnmarshalsRepeatedlyAndKeepsTheObjectUntilReleased) {
    Counted object{1};
    const auto stream = marshalled(&object, MSHLFLAGS_TABLESTRONG);
    for (int i = 0; i < 3; ++i) {
        ComPtr<IUnknown> received;
        ASSERT_EQ(unmarshal(stream.Get(), received), S_OK) << "unmarshal " << i;
        EXPECT_EQ(received.Get(), static_cast<IUnknown*>(&object));
    }
    object.Release();
    EXPECT_GT(object.references(), 0u) << "the table data alone keeps the object";

    EXPECT_EQ(release(stream.Get()), S_OK);
    EXPECT_EQ(object.references(), 0u);
    ComPtr<IUnknown> late;
    EXPECT_EQ(unmarshal(stream.Get(), late), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(late.Get(), nullptr);
    EXPECT_EQ(release(stream.Get()), RPC_E_INVALID_OBJREF) << "released twice";
}

// Normal data stands for a strong reference until it is read or released. When it goes,
// strong table data still unmarshals; weak table data lost its object's connection.
TEST_F(MarshalData, WeakTableDataGoesWithTheLastStrongReference) {
    struct Case {
        DWORD flags;
        HRESULT unmarshalled;
        HRESULT released;
    };
    for (const Case& test :
         {Case{MSHLFLAGS_TABLESTRONG, S_OK, S_OK},
          Case{MSHLFLAGS_TABLEWEAK, CO_E_OBJNOTCONNECTED, RPC_E_INVALID_OBJREF}}) {
        SCOPED_TRACE(test.flags);
        Counted object{1};
        const auto table = marshalled(&object, test.flags);
        const auto normal = marshalled(&object, MSHLFLAGS_NORMAL);
        EXPECT_GT(object.references(), 1u);

        ASSERT_EQ(release(normal.Get()), S_OK);
        ComPtr<IUnknown> received;
        EXPECT_EQ(unmarshal(table.Get(), received), test.unmarshalled);
        EXPECT_EQ(received.Get(), SUCCEEDED(test.unmarshalled) ? &object : nullptr);
        received.Reset();
        EXPECT_EQ(release(table.Get()), test.released);
        EXPECT_EQ(object.references(), 1u) << "every reference the data took is given back";
    }
}

TEST_F(MarshalData, WeakTableDataWithoutStrongReferencesUnmarshalsUntilReleased) {
    Counted object{1};
    const auto stream = marshalled(&object, MSHLFLAGS_TABLEWEAK);
    ComPtr<IUnknown> received;
    ASSERT_EQ(unmarshal(stream.Get(), received), S_OK);
    EXPECT_EQ(received.Get(), static_cast<IUnknown*>(&object));
    received.Reset();
    ASSERT_EQ(unmarshal(stream.Get(), received), S_OK) << "table data reads again";
    received.Reset();
    EXPECT_EQ(release(stream.Get()), S_OK);
    EXPECT_EQ(object.references(), 1u);
}

// Normal data holds its reference until it is read once or released once.
TEST_F(MarshalData, NormalDataIsReadOrReleasedOnce) {
    enum class First { nothing, unmarshalled, released };
    struct Case {
        First first;
        HRESULT released;
    };
    for (const Case& test :
         {Case{First::nothing, S_OK}, Case{First::unmarshalled, RPC_E_INVALID_OBJREF},
          Case{First::released, RPC_E_INVALID_OBJREF}}) {
        SCOPED_TRACE(static_cast<int>(test.first));
        Counted object{1};
        const auto stream = marshalled(&object, MSHLFLAGS_NORMAL);
        ComPtr<IUnknown> received;
        if (test.first == First::unmarshalled) {
            ASSERT_EQ(unmarshal(stream.Get(), received), S_OK);
            EXPECT_EQ(received.Get(), static_cast<IUnknown*>(&object));
        } else if (test.first == First::released) {
            ASSERT_EQ(release(stream.Get()), S_OK);
        }
        EXPECT_EQ(release(stream.Get()), test.released);
        ComPtr<IUnknown> again;
        EXPECT_EQ(unmarshal(stream.Get(), again), CO_E_OBJNOTCONNECTED);
        received.Reset();
        EXPECT_EQ(object.references(), 1u) << "the pending reference was given back";
    }
}

// Disconnecting gives up what every kind of data holds; the data is dead afterwards, while
// a pointer already unmarshalled stays the caller's.
TEST_F(MarshalData, DisconnectingEndsEveryKindOfData) {
    for (const DWORD flags : {MSHLFLAGS_NORMAL, MSHLFLAGS_TABLESTRONG, MSHLFLAGS_TABLEWEAK}) {
        SCOPED_TRACE(flags);
        Counted object{1};
        const auto stream = marshalled(&object, flags);
        ComPtr<IUnknown> kept;
        if (flags != MSHLFLAGS_NORMAL) {
            ASSERT_EQ(unmarshal(stream.Get(), kept), S_OK);
        }
        EXPECT_EQ(CoDisconnectObject(&object, 0), S_OK);
        EXPECT_EQ(object.references(), kept ? 2u : 1u);
        ComPtr<IUnknown> received;
        EXPECT_EQ(unmarshal(stream.Get(), received), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(release(stream.Get()), RPC_E_INVALID_OBJREF);
        kept.Reset();
        EXPECT_EQ(object.references(), 1u);
    }
}

} // namespace

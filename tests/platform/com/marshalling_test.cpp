// The free-threaded marshaler and marshalling within the process: the receiving thread
// gets the very pointer that was marshalled, and every reference taken is given back.
#include "counted_objects.h"

#include "platform/com.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace knobset::test;

const IID IID_Unrelated{
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

IStream* new_stream() {
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    return stream;
}

void rewind(IStream* stream) {
    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
}

TEST(FreeThreadedMarshaler, AggregatedFaceDelegatesToTheOuterUnknown) {
    FreeThreadedObject object;
    ASSERT_EQ(object.creation(), S_OK);
    const ULONG before = object.references();

    IMarshal* marshal = nullptr;
    ASSERT_EQ(object.QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    EXPECT_EQ(object.references(), before + 1) << "the face's reference is the outer's";

    IUnknown* identity = nullptr;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, object.identity());
    identity->Release();

    ITestValue* value = nullptr;
    EXPECT_EQ(marshal->QueryInterface(uuidof<ITestValue>(), reinterpret_cast<void**>(&value)),
              S_OK);
    EXPECT_EQ(value, static_cast<ITestValue*>(&object));
    value->Release();

    marshal->AddRef();
    EXPECT_EQ(object.references(), before + 2);
    marshal->Release();
    marshal->Release();
    EXPECT_EQ(object.references(), before);
}

TEST(FreeThreadedMarshaler, InnerUnknownKeepsItsOwnIdentity) {
    FreeThreadedObject object;
    ASSERT_EQ(object.creation(), S_OK);
    IUnknown* inner = nullptr;
    ASSERT_EQ(object.inner()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    EXPECT_EQ(inner, object.inner());
    EXPECT_NE(inner, object.identity());
    inner->Release();

    void* other = &other;
    EXPECT_EQ(object.inner()->QueryInterface(uuidof<ITestValue>(), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(FreeThreadedMarshaler, StandsAloneWithoutOuter) {
    IUnknown* inner = nullptr;
    ASSERT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &inner), S_OK);
    IMarshal* marshal = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    IUnknown* identity = nullptr;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, inner);
    identity->Release();
    CLSID unmarshaller{};
    EXPECT_EQ(marshal->GetUnmarshalClass(IID_IUnknown, inner, MSHCTX_INPROC, nullptr,
                                         MSHLFLAGS_NORMAL, &unmarshaller),
              S_OK);
    EXPECT_EQ(unmarshaller, CLSID_InProcFreeMarshaler);
    marshal->Release();
    inner->Release(); // the last reference: the sanitizer builds see a leak otherwise
}

template <class Object>
void expect_same_pointer_on_another_thread() {
    Object object;
    const ULONG before = object.references();
    IStream* stream = nullptr;
    ASSERT_EQ(
        CoMarshalInterThreadInterfaceInStream(uuidof<ITestValue>(), object.identity(), &stream),
        S_OK);
    void* received = nullptr;
    HRESULT result = E_FAIL;
    std::thread([&] {
        result = CoGetInterfaceAndReleaseStream(stream, uuidof<ITestValue>(), &received);
    }).join();
    ASSERT_EQ(result, S_OK);
    EXPECT_EQ(received, static_cast<ITestValue*>(&object));
    static_cast<ITestValue*>(received)->Release();
    EXPECT_EQ(object.references(), before);
}

TEST(Marshalling, AnotherThreadGetsTheSamePointer) {
    expect_same_pointer_on_another_thread<FreeThreadedObject>();
    expect_same_pointer_on_another_thread<PlainObject>();
}

TEST(Marshalling, TableDataUnmarshalsRepeatedlyUntilReleased) {
    FreeThreadedObject object;
    const ULONG before = object.references();
    IStream* stream = new_stream();
    ASSERT_EQ(CoMarshalInterface(stream, uuidof<ITestValue>(), object.identity(), MSHCTX_INPROC,
                                 nullptr, MSHLFLAGS_TABLESTRONG),
              S_OK);
    for (int i = 0; i < 2; ++i) {
        rewind(stream);
        void* received = nullptr;
        ASSERT_EQ(CoUnmarshalInterface(stream, uuidof<ITestValue>(), &received), S_OK);
        EXPECT_EQ(received, static_cast<ITestValue*>(&object));
        static_cast<ITestValue*>(received)->Release();
    }
    EXPECT_EQ(object.references(), before + 1) << "the table data still holds its reference";
    rewind(stream);
    EXPECT_EQ(CoReleaseMarshalData(stream), S_OK);
    EXPECT_EQ(object.references(), before);
    stream->Release();
}

TEST(Marshalling, NullInterfaceIdUnmarshalsWhatWasMarshalled) {
    PlainObject object;
    IStream* stream = nullptr;
    ASSERT_EQ(
        CoMarshalInterThreadInterfaceInStream(uuidof<ITestValue>(), object.identity(), &stream),
        S_OK);
    void* received = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, GUID_NULL, &received), S_OK);
    EXPECT_EQ(received, static_cast<ITestValue*>(&object));
    static_cast<ITestValue*>(received)->Release();
    EXPECT_EQ(object.references(), 1u);
}

TEST(Marshalling, UnansweredInterfaceTakesNoReference) {
    FreeThreadedObject object;
    const ULONG before = object.references();
    IStream* stream = new_stream();
    EXPECT_EQ(CoMarshalInterface(stream, IID_Unrelated, object.identity(), MSHCTX_INPROC, nullptr,
                                 MSHLFLAGS_NORMAL),
              E_NOINTERFACE);
    EXPECT_EQ(object.references(), before);
    stream->Release();
}

TEST(Marshalling, NormalDataIsUsedUpEvenWhenTheInterfaceIsRefused) {
    FreeThreadedObject object;
    const ULONG before = object.references();
    IStream* stream = nullptr;
    ASSERT_EQ(
        CoMarshalInterThreadInterfaceInStream(uuidof<ITestValue>(), object.identity(), &stream),
        S_OK);
    void* received = &received;
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_Unrelated, &received), E_NOINTERFACE);
    EXPECT_EQ(received, nullptr);
    EXPECT_EQ(object.references(), before);
}

// Other processes are reached through standard marshalling, which needs a registered
// proxy/stub for the interface (the test interface has none) and stays on this machine.
// A refused marshalling keeps no reference.
TEST(Marshalling, OtherProcessesNeedTheInterfacesProxyStub) {
    FreeThreadedObject freeThreaded;
    PlainObject plain;
    for (IUnknown* object : {freeThreaded.identity(), plain.identity()}) {
        for (DWORD context : {MSHCTX_LOCAL, MSHCTX_NOSHAREDMEM}) {
            IStream* stream = new_stream();
            EXPECT_EQ(CoMarshalInterface(stream, uuidof<ITestValue>(), object, context, nullptr,
                                         MSHLFLAGS_NORMAL),
                      E_NOINTERFACE);
            ULONG size = 0;
            EXPECT_EQ(CoGetMarshalSizeMax(&size, uuidof<ITestValue>(), object, context, nullptr,
                                          MSHLFLAGS_NORMAL),
                      S_OK);
            EXPECT_GT(size, 0u);
            stream->Release();
        }
        IStream* stream = new_stream();
        EXPECT_EQ(CoMarshalInterface(stream, uuidof<ITestValue>(), object, MSHCTX_DIFFERENTMACHINE,
                                     nullptr, MSHLFLAGS_NORMAL),
                  E_INVALIDARG);
        stream->Release();
    }
    EXPECT_EQ(freeThreaded.references(), 1u);
    EXPECT_EQ(plain.references(), 1u);
}

TEST(Marshalling, SizeCoversWhatIsWritten) {
    FreeThreadedObject object;
    ULONG size = 0;
    ASSERT_EQ(CoGetMarshalSizeMax(&size, uuidof<ITestValue>(), object.identity(), MSHCTX_INPROC,
                                  nullptr, MSHLFLAGS_NORMAL),
              S_OK);
    IStream* stream = new_stream();
    ASSERT_EQ(CoMarshalInterface(stream, uuidof<ITestValue>(), object.identity(), MSHCTX_INPROC,
                                 nullptr, MSHLFLAGS_TABLEWEAK),
              S_OK);
    STATSTG statistics{};
    ASSERT_EQ(stream->Stat(&statistics, STATFLAG_NONAME), S_OK);
    EXPECT_GT(statistics.cbSize.QuadPart, 0u);
    EXPECT_LE(statistics.cbSize.QuadPart, size);
    EXPECT_EQ(object.references(), 1u) << "weak table data holds no reference";
    stream->Release();
}

TEST(Marshalling, RefusesDataThatIsNoMarshalledInterface) {
    IStream* stream = new_stream();
    void* received = &received;
    EXPECT_EQ(CoUnmarshalInterface(stream, IID_IUnknown, &received), RPC_E_INVALID_OBJREF)
        << "empty";
    EXPECT_EQ(received, nullptr);
    const char garbage[64] = "not marshalled data at all, just some text in a stream";
    ASSERT_EQ(stream->Write(garbage, sizeof garbage, nullptr), S_OK);
    rewind(stream);
    EXPECT_EQ(CoUnmarshalInterface(stream, IID_IUnknown, &received), RPC_E_INVALID_OBJREF);
    rewind(stream);
    EXPECT_EQ(CoReleaseMarshalData(stream), RPC_E_INVALID_OBJREF);
    stream->Release();
}

} // namespace

// The free-threaded marshaler and marshalling within the process: the receiving thread
// gets the very pointer that was marshalled, and every reference taken is given back.
#include "counted_objects.h"

#include "platform/com.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using knobset::platform::ComPtr;
using namespace knobset::test;

const IID IID_Unrelated{
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

ComPtr<IStream> new_stream() {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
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

    ComPtr<IMarshal> marshal;
    ASSERT_EQ(object.QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
    EXPECT_EQ(object.references(), before + 1) << "the face's reference is the outer's";

    ComPtr<IUnknown> identity;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), object.identity());
    identity.Reset();

    ComPtr<ITestValue> value;
    EXPECT_EQ(marshal->QueryInterface(uuidof<ITestValue>(), value.PutVoid()), S_OK);
    EXPECT_EQ(value.Get(), static_cast<ITestValue*>(&object));
    value.Reset();

    ComPtr<IMarshal> copy = marshal;
    EXPECT_EQ(object.references(), before + 2);
    copy.Reset();
    marshal.Reset();
    EXPECT_EQ(object.references(), before);
}

TEST(FreeThreadedMarshaler, InnerUnknownKeepsItsOwnIdentity) {
    FreeThreadedObject object;
    ASSERT_EQ(object.creation(), S_OK);
    ComPtr<IUnknown> inner;
    ASSERT_EQ(object.inner()->QueryInterface(IID_IUnknown, inner.PutVoid()), S_OK);
    EXPECT_EQ(inner.Get(), object.inner());
    EXPECT_NE(inner.Get(), object.identity());
    inner.Reset();

    void* other = &other;
    EXPECT_EQ(object.inner()->QueryInterface(uuidof<ITestValue>(), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(FreeThreadedMarshaler, StandsAloneWithoutOuter) {
    ComPtr<IUnknown> inner;
    ASSERT_EQ(CoCreateFreeThreadedMarshaler(nullptr, inner.Put()), S_OK);
    ComPtr<IMarshal> marshal;
    ASSERT_EQ(inner->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), inner.Get());
    identity.Reset();
    CLSID unmarshaller{};
    EXPECT_EQ(marshal->GetUnmarshalClass(IID_IUnknown, inner.Get(), MSHCTX_INPROC, nullptr,
                                         MSHLFLAGS_NORMAL, &unmarshaller),
              S_OK);
    EXPECT_EQ(unmarshaller, CLSID_InProcFreeMarshaler);
}

template <class Object>
void expect_same_pointer_on_another_thread() {
    Object object;
    const ULONG before = object.references();
    IStream* stream = nullptr;
    ASSERT_EQ(
        CoMarshalInterThreadInterfaceInStream(uuidof<ITestValue>(), object.identity(), &stream),
        S_OK);
    ComPtr<ITestValue> received;
    HRESULT result = E_FAIL;
    std::thread([&] {
        result = CoGetInterfaceAndReleaseStream(stream, uuidof<ITestValue>(), received.PutVoid());
    }).join();
    ASSERT_EQ(result, S_OK);
    EXPECT_EQ(received.Get(), static_cast<ITestValue*>(&object));
    received.Reset();
    EXPECT_EQ(object.references(), before);
}

TEST(Marshalling, AnotherThreadGetsTheSamePointer) {
    expect_same_pointer_on_another_thread<FreeThreadedObject>();
    expect_same_pointer_on_another_thread<PlainObject>();
}

TEST(Marshalling, TableDataUnmarshalsRepeatedlyUntilReleased) {
    FreeThreadedObject object;
    const ULONG before = object.references();
    const auto stream = new_stream();
    ASSERT_EQ(CoMarshalInterface(stream.Get(), uuidof<ITestValue>(), object.identity(),
                                 MSHCTX_INPROC, nullptr, MSHLFLAGS_TABLESTRONG),
              S_OK);
    for (int i = 0; i < 2; ++i) {
        rewind(stream.Get());
        ComPtr<ITestValue> received;
        ASSERT_EQ(CoUnmarshalInterface(stream.Get(), uuidof<ITestValue>(), received.PutVoid()),
                  S_OK);
        EXPECT_EQ(received.Get(), static_cast<ITestValue*>(&object));
    }
    EXPECT_EQ(object.references(), before + 1) << "the table data still holds its reference";
    rewind(stream.Get());
    EXPECT_EQ(CoReleaseMarshalData(stream.Get()), S_OK);
    EXPECT_EQ(object.references(), before);
}

TEST(Marshalling, NullInterfaceIdUnmarshalsWhatWasMarshalled) {
    PlainObject object;
    IStream* stream = nullptr;
    ASSERT_EQ(
        CoMarshalInterThreadInterfaceInStream(uuidof<ITestValue>(), object.identity(), &stream),
        S_OK);
    ComPtr<ITestValue> received;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, GUID_NULL, received.PutVoid()), S_OK);
    EXPECT_EQ(received.Get(), static_cast<ITestValue*>(&object));
    received.Reset();
    EXPECT_EQ(object.references(), 1u);
}

TEST(Marshalling, UnansweredInterfaceTakesNoReference) {
    FreeThreadedObject object;
    const ULONG before = object.references();
    const auto stream = new_stream();
    EXPECT_EQ(CoMarshalInterface(stream.Get(), IID_Unrelated, object.identity(), MSHCTX_INPROC,
                                 nullptr, MSHLFLAGS_NORMAL),
              E_NOINTERFACE);
    EXPECT_EQ(object.references(), before);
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
            const auto stream = new_stream();
            EXPECT_EQ(CoMarshalInterface(stream.Get(), uuidof<ITestValue>(), object, context,
                                         nullptr, MSHLFLAGS_NORMAL),
                      E_NOINTERFACE);
            ULONG size = 0;
            EXPECT_EQ(CoGetMarshalSizeMax(&size, uuidof<ITestValue>(), object, context, nullptr,
                                          MSHLFLAGS_NORMAL),
                      S_OK);
            EXPECT_GT(size, 0u);
        }
        const auto stream = new_stream();
        EXPECT_EQ(CoMarshalInterface(stream.Get(), uuidof<ITestValue>(), object,
                                     MSHCTX_DIFFERENTMACHINE, nullptr, MSHLFLAGS_NORMAL),
                  E_INVALIDARG);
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
    const auto stream = new_stream();
    ASSERT_EQ(CoMarshalInterface(stream.Get(), uuidof<ITestValue>(), object.identity(),
                                 MSHCTX_INPROC, nullptr, MSHLFLAGS_TABLEWEAK),
              S_OK);
    STATSTG statistics{};
    ASSERT_EQ(stream->Stat(&statistics, STATFLAG_NONAME), S_OK);
    EXPECT_GT(statistics.cbSize.QuadPart, 0u);
    EXPECT_LE(statistics.cbSize.QuadPart, size);
    EXPECT_EQ(object.references(), 1u) << "weak table data holds no reference";
}

TEST(Marshalling, RefusesDataThatIsNoMarshalledInterface) {
    const auto stream = new_stream();
    void* received = &received;
    EXPECT_EQ(CoUnmarshalInterface(stream.Get(), IID_IUnknown, &received), RPC_E_INVALID_OBJREF)
        << "empty";
    EXPECT_EQ(received, nullptr);
    const char garbage[64] = "not marshalled data at all, just some text in a stream";
    ASSERT_EQ(stream->Write(garbage, sizeof garbage, nullptr), S_OK);
    rewind(stream.Get());
    EXPECT_EQ(CoUnmarshalInterface(stream.Get(), IID_IUnknown, &received), RPC_E_INVALID_OBJREF);
    rewind(stream.Get());
    EXPECT_EQ(CoReleaseMarshalData(stream.Get()), RPC_E_INVALID_OBJREF);
}

// In-process data names a raw pointer: data that anyone but this process's marshaler
// wrote (a peer that knows our process id and a pointer) must not reach that pointer.
TEST(Marshalling, RefusesInProcessDataThisProcessDidNotWrite) {
    FreeThreadedObject object;
    ASSERT_EQ(object.creation(), S_OK);
    const auto real = new_stream();
    ASSERT_EQ(CoMarshalInterface(real.Get(), uuidof<ITestValue>(), object.identity(), MSHCTX_INPROC,
                                 nullptr, MSHLFLAGS_TABLESTRONG),
              S_OK);
    STATSTG statistics{};
    ASSERT_EQ(real->Stat(&statistics, STATFLAG_NONAME), S_OK);
    std::vector<BYTE> written(static_cast<std::size_t>(statistics.cbSize.QuadPart));
    rewind(real.Get());
    ASSERT_EQ(real->Read(written.data(), static_cast<ULONG>(written.size()), nullptr), S_OK);
    const ULONG held = object.references();

    // The runtime's header as marshalling wrote it (signature, interface, unmarshaller),
    // then what a forger knows: flags, our process id, the object's address.
    const std::size_t header = sizeof(DWORD) + 2 * sizeof(GUID);
    struct Known {
        DWORD flags;
        DWORD processId;
        std::uint64_t pointer;
    };
    const Known known{MSHLFLAGS_NORMAL, GetCurrentProcessId(),
                      reinterpret_cast<std::uintptr_t>(static_cast<ITestValue*>(&object))};
    std::vector<BYTE> forged(header + sizeof known);
    std::memcpy(forged.data(), written.data(), header);
    std::memcpy(forged.data() + header, &known, sizeof known);
    std::vector<BYTE> guessed = forged;
    guessed.resize(written.size(), 0);
    std::vector<BYTE> flipped = written;
    flipped.back() ^= 0x01;

    const std::pair<const char*, const std::vector<BYTE>*> cases[] = {
        {"process id and pointer", &forged},
        {"the same with the rest guessed", &guessed},
        {"the real data with one bit changed at its end", &flipped},
    };
    for (const auto& [what, bytes] : cases) {
        const auto stream = new_stream();
        ASSERT_EQ(stream->Write(bytes->data(), static_cast<ULONG>(bytes->size()), nullptr), S_OK);
        rewind(stream.Get());
        void* received = &received;
        EXPECT_EQ(CoUnmarshalInterface(stream.Get(), uuidof<ITestValue>(), &received),
                  RPC_E_INVALID_OBJREF)
            << what;
        EXPECT_EQ(received, nullptr) << what;
        rewind(stream.Get());
        EXPECT_EQ(CoReleaseMarshalData(stream.Get()), RPC_E_INVALID_OBJREF) << what;
        EXPECT_EQ(object.references(), held) << what;
    }
    rewind(real.Get());
    EXPECT_EQ(CoReleaseMarshalData(real.Get()), S_OK);
    EXPECT_EQ(object.references(), held - 1);
}

// A child made by fork shares its parent's memory but not its marshaler's secret: data
// the child writes, claiming to be the parent's, is refused there.
TEST(Marshalling, AForkedChildCannotWriteDataForItsParent) {
    FreeThreadedObject object; // at the same address in the child
    ASSERT_EQ(object.creation(), S_OK);
    const auto before = new_stream();
    ASSERT_EQ(CoMarshalInterface(before.Get(), uuidof<ITestValue>(), object.identity(),
                                 MSHCTX_INPROC, nullptr, MSHLFLAGS_TABLEWEAK),
              S_OK);
    const ULONG held = object.references();
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const auto stream = new_stream();
        CoMarshalInterface(stream.Get(), uuidof<ITestValue>(), object.identity(), MSHCTX_INPROC,
                           nullptr, MSHLFLAGS_NORMAL);
        STATSTG statistics{};
        stream->Stat(&statistics, STATFLAG_NONAME);
        std::vector<BYTE> bytes(static_cast<std::size_t>(statistics.cbSize.QuadPart));
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        // After the header and the flags: the process the data claims to come from.
        const DWORD parent = static_cast<DWORD>(::getppid());
        std::memcpy(bytes.data() + sizeof(DWORD) + 2 * sizeof(GUID) + sizeof(DWORD), &parent,
                    sizeof parent);
        const bool sent =
            ::write(pipe[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipe[1]);
    std::vector<BYTE> received(256);
    const ssize_t got = ::read(pipe[0], received.data(), received.size());
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(got, 0);
    const auto stream = new_stream();
    ASSERT_EQ(stream->Write(received.data(), static_cast<ULONG>(got), nullptr), S_OK);
    rewind(stream.Get());
    void* unmarshalled = &unmarshalled;
    EXPECT_EQ(CoUnmarshalInterface(stream.Get(), uuidof<ITestValue>(), &unmarshalled),
              RPC_E_INVALID_OBJREF);
    EXPECT_EQ(unmarshalled, nullptr);
    EXPECT_EQ(object.references(), held);
}

} // namespace

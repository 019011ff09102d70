// A process killed outright leaves its socket in the runtime folder; the next exporter
// to start removes the sockets of processes that are gone, and only those.
#include "runtime_folder.h"

#include "platform/automation.h"
#include "platform/com.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An enumerator of nothing: the platform marshals IEnumVARIANT itself.
struct EmptyEnumerator final : IEnumVARIANT {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IEnumVARIANT) {
            *object = static_cast<IEnumVARIANT*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Next(ULONG, VARIANT*, ULONG*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override { return E_NOTIMPL; }
};

pid_t gone_process() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void leave_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd); // the file stays, as a killed process leaves it
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

TEST(AbandonedSockets, TheFirstExporterRemovesThoseOfProcessesThatAreGone) {
    knobset::rpc::RuntimeFolder folder;
    ASSERT_TRUE(knobset::rpc::open_runtime_folder(folder));
    const std::string abandoned =
        folder.path + "/rpc-" + std::to_string(gone_process()) + "-0000000000000001";
    const std::string living =
        folder.path + "/rpc-" + std::to_string(::getppid()) + "-0000000000000002";
    leave_socket(abandoned);
    leave_socket(living);

    EmptyEnumerator enumerator;
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(CoMarshalInterface(stream, IID_IEnumVARIANT, &enumerator, MSHCTX_LOCAL, nullptr,
                                 MSHLFLAGS_NORMAL),
              S_OK);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(CoReleaseMarshalData(stream), S_OK);
    stream->Release();

    EXPECT_FALSE(exists(abandoned));
    EXPECT_TRUE(exists(living));
    ::unlink(living.c_str());
}

} // namespace

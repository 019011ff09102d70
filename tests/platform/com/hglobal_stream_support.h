// Helpers of the tests of streams on global memory blocks: blocks with given bytes, the
// bytes a block holds, stream calls that check their results, and two plain objects.
#pragma once

#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/ref_counted.h"
#include "platform/unique_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

namespace knobset::test {

// A moveable block holding bytes.
inline platform::UniqueGlobal block_holding(const std::string& bytes) {
    // The block is asked for with exactly the size of the text, since a stream over it takes the
    // block's size as its own.
    platform::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
    EXPECT_TRUE(block);
    // An empty text leaves a block of size 0 with nothing to copy.
    if (block && !bytes.empty()) {
        // The lock's scope ends before the block is returned, so the caller gets it without this
        // lock.
        const auto locked = platform::LockGlobal(block.Get());
        std::memcpy(locked.Get().bytes, bytes.data(), bytes.size());
    }
    return block;
}

// All GlobalSize bytes of a block.
inline std::string bytes_of(HGLOBAL block) {
    // Size 0 stands for an empty block and for a bad handle alike; both give an empty string, so a
    // test that must tell them apart needs another check.
    const SIZE_T size = GlobalSize(block);
    if (size == 0) {
        return {};
    }
    const auto locked = platform::LockGlobal(block);
    EXPECT_NE(locked.Get().bytes, nullptr);
    // Built with an explicit length, because marshalled data may contain zero bytes that would end
    // a C string early.
    return locked ? std::string(static_cast<const char*>(locked.Get().bytes), size) : std::string();
}

// Returns the new position counted from the start; a move of 0 from STREAM_SEEK_CUR therefore just
// tells where the stream stands.
inline ULONGLONG seek(IStream* stream, LONGLONG move, DWORD origin) {
    LARGE_INTEGER offset{};
    offset.QuadPart = move;
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(offset, origin, &position), S_OK);
    return position.QuadPart;
}

inline std::string read_from(IStream* stream, ULONG size) {
    std::string text(size, '\0');
    ULONG read = 0;
    // Running into the end is still expected to be S_OK: asking for 10 bytes where 6 are left
    // reads 6, and the text is cut to that.
    EXPECT_EQ(stream->Read(text.data(), size, &read), S_OK);
    text.resize(read);
    return text;
}

inline void write_to(IStream* stream, const std::string& text) {
    ULONG written = 0;
    // A short write fails the test even when the stream reports S_OK, because the count is
    // compared too.
    EXPECT_EQ(stream->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
    EXPECT_EQ(written, text.size());
}

inline ULONGLONG stream_size(IStream* stream) {
    STATSTG statistics{};
    // STATFLAG_NONAME leaves the name out, so there is no string for the caller to free.
    EXPECT_EQ(stream->Stat(&statistics, STATFLAG_NONAME), S_OK);
    return statistics.cbSize.QuadPart;
}

// An object with nothing but IUnknown, to be marshalled.
class PlainObject final : public platform::RefCounted<IUnknown> {
public:
    PlainObject() = default;

private:
    // Private, so the object cannot be put on the stack or deleted by a test; it goes away through
    // its reference count.
    ~PlainObject() override = default;
};

// A stream of another make; it lives on the test's stack and counts its references.
class OtherStream final : public IStream {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        // It claims to be a full stream, so the interfaces it offers do not give away that no
        // global block is behind it.
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            AddRef();
            *object = static_cast<IStream*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Only counts and never deletes, as the object belongs to the test's stack.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    // Every stream operation from here on declines with E_NOTIMPL: this object is there to be
    // recognised as foreign, not to be read or written.
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    ULONG references() const { return references_; }

private:
    // The 1 stands for the test's own hold, so a reading of 1 after a call means that its
    // references balance.
    std::atomic<ULONG> references_{1};
};

} // namespace knobset::test

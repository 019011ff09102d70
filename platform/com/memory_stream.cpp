// A stream on a global memory block. Clones share the block and keep their own
// position; the block grows through GlobalReAlloc, so GetHGlobalFromStream always answers
// the block that holds the stream's bytes.
#include "platform/com.h"

#include "platform/com_ptr.h"
#include "platform/kernel.h"
#include "platform/out_of_memory.h"
#include "platform/ref_counted.h"
#include "platform/unique_memory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

using knobset::platform::ComPtr;
using knobset::platform::LockGlobal;
using knobset::platform::UniqueGlobal;

// Answered by our streams alone, so that GetHGlobalFromStream knows them from others.
constexpr IID kMemoryStreamId{
    0x3750c3a5, 0xf8d4, 0x46f5, {0xa7, 0xdb, 0x39, 0x20, 0xd3, 0x6a, 0x50, 0xc6}};

static_assert(sizeof(SIZE_T) == sizeof(ULONGLONG), "a block holds any stream size");

// The block a stream and its clones work on; freed with the last of them once the
// stream owns it.
class SharedBlock {
public:
    SharedBlock(HGLOBAL block, SIZE_T size) : block_(block), size_(size) {}

    HGLOBAL handle() const { return block_; }
    ULONGLONG size() const { return size_; }

    void delete_on_release() { owned_.Reset(block_); }

    // A block that cannot grow to the size asked for is a full medium.
    HRESULT resize(ULONGLONG size) {
        HGLOBAL resized =
            GlobalReAlloc(block_, static_cast<SIZE_T>(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!resized) {
            return STG_E_MEDIUMFULL;
        }
        // A fixed block that moved has a new handle, and the old one is gone.
        if (resized != block_ && owned_) {
            owned_.Detach();
            owned_.Reset(resized);
        }
        block_ = resized;
        size_ = size;
        return S_OK;
    }

    // The range lies inside the block.
    void read(ULONGLONG offset, void* buffer, ULONG count) const {
        if (count == 0) {
            return;
        }
        const auto locked = LockGlobal(block_);
        std::memcpy(buffer, static_cast<const BYTE*>(locked.Get().bytes) + offset, count);
    }
    void write(ULONGLONG offset, const void* buffer, ULONG count) {
        if (count == 0) {
            return;
        }
        const auto locked = LockGlobal(block_);
        std::memcpy(static_cast<BYTE*>(locked.Get().bytes) + offset, buffer, count);
    }

private:
    HGLOBAL block_;
    ULONGLONG size_;
    UniqueGlobal owned_;
};

class MemoryStream final : public knobset::platform::RefCounted<IStream> {
public:
    explicit MemoryStream(std::shared_ptr<SharedBlock> block, ULONGLONG position = 0)
        : block_(std::move(block)), position_(position) {}

    HGLOBAL handle() const { return block_->handle(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object && iid == kMemoryStreamId) {
            AddRef();
            *object = static_cast<IStream*>(this);
            return S_OK;
        }
        return RefCounted::QueryInterface(iid, object);
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        if (!buffer) {
            return STG_E_INVALIDPOINTER;
        }
        const auto count = static_cast<ULONG>(std::min<ULONGLONG>(size, available()));
        block_->read(position_, buffer, count);
        position_ += count;
        if (read) {
            *read = count;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override {
        if (written) {
            *written = 0;
        }
        if (!buffer) {
            return STG_E_INVALIDPOINTER;
        }
        if (position_ + size > block_->size()) {
            if (HRESULT result = block_->resize(position_ + size); FAILED(result)) {
                return result;
            }
        }
        block_->write(position_, buffer, size);
        position_ += size;
        if (written) {
            *written = size;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override {
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<LONGLONG>(position_);
            break;
        case STREAM_SEEK_END:
            base = static_cast<LONGLONG>(block_->size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        if (move.QuadPart < -base || move.QuadPart > std::numeric_limits<LONGLONG>::max() - base) {
            return STG_E_INVALIDFUNCTION;
        }
        position_ = static_cast<ULONGLONG>(base + move.QuadPart);
        if (newPosition) {
            newPosition->QuadPart = position_;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
        return block_->resize(newSize.QuadPart);
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!target) {
            return STG_E_INVALIDPOINTER;
        }
        ULONGLONG left = std::min(size.QuadPart, available());
        ULONGLONG copied = 0;
        ULONGLONG stored = 0;
        HRESULT result = S_OK;
        // Through a copy: the target may be a clone that reallocates the shared block.
        std::vector<BYTE> chunkBytes;
        while (left > 0) {
            const auto chunk = static_cast<ULONG>(std::min<ULONGLONG>(left, 1u << 16));
            result = knobset::platform::ResultOrOutOfMemory([&] {
                chunkBytes.resize(chunk);
                return S_OK;
            });
            if (FAILED(result)) {
                break;
            }
            block_->read(position_, chunkBytes.data(), chunk);
            ULONG chunkWritten = 0;
            result = target->Write(chunkBytes.data(), chunk, &chunkWritten);
            copied += chunk;
            stored += chunkWritten;
            position_ += chunk;
            left -= chunk;
            if (FAILED(result)) {
                break;
            }
        }
        if (read) {
            read->QuadPart = copied;
        }
        if (written) {
            written->QuadPart = stored;
        }
        return result;
    }

    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* statistics, DWORD) override {
        if (!statistics) {
            return STG_E_INVALIDPOINTER;
        }
        *statistics = STATSTG{};
        statistics->type = STGTY_STREAM;
        statistics->cbSize.QuadPart = block_->size();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        if (!copy) {
            return STG_E_INVALIDPOINTER;
        }
        *copy = new (std::nothrow) MemoryStream(block_, position_);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~MemoryStream() = default;

    ULONGLONG available() const {
        return position_ < block_->size() ? block_->size() - position_ : 0;
    }

    std::shared_ptr<SharedBlock> block_;
    ULONGLONG position_;
};

} // namespace

// A given block must be one of GlobalAlloc's; the stream's size is the block's. Without
// one, the stream starts empty on a moveable block of its own.
HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, LPSTREAM* stream) {
    if (!stream) {
        return E_INVALIDARG;
    }
    *stream = nullptr;
    UniqueGlobal created;
    SIZE_T size = 0;
    if (global) {
        SetLastError(NO_ERROR);
        size = GlobalSize(global);
        if (size == 0 && GetLastError() == ERROR_INVALID_HANDLE) {
            return E_INVALIDARG;
        }
    } else {
        created.Reset(GlobalAlloc(GMEM_MOVEABLE, 0));
        if (!created) {
            return E_OUTOFMEMORY;
        }
        global = created.Get();
    }
    return knobset::platform::ResultOrOutOfMemory([&] {
        auto block = std::make_shared<SharedBlock>(global, size);
        *stream = new MemoryStream(block);
        // Only now is the block the stream's (or, made here and not to be deleted, the
        // caller's through GetHGlobalFromStream).
        if (deleteOnRelease) {
            block->delete_on_release();
        }
        created.Detach();
        return S_OK;
    });
}

HRESULT WINAPI GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* global) {
    if (!global) {
        return E_INVALIDARG;
    }
    *global = nullptr;
    ComPtr<IStream> ours;
    if (!stream || FAILED(stream->QueryInterface(kMemoryStreamId, ours.PutVoid()))) {
        return E_INVALIDARG;
    }
    *global = static_cast<MemoryStream*>(ours.Get())->handle();
    return S_OK;
}

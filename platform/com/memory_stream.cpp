// A growable stream in memory. Clones share the bytes and keep their own position,
// as streams on one global memory block do on Windows.
#include "platform/com.h"

#include "platform/out_of_memory.h"
#include "platform/ref_counted.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

template <>
struct knobset::platform::InterfaceBase<IStream> {
    using type = ISequentialStream;
};

namespace {

// A stream that cannot grow to the size asked for is full, whether the size is past
// what a vector can hold or the memory is not there.
HRESULT resize(std::vector<BYTE>& bytes, ULONGLONG size) {
    if (size > bytes.max_size()) {
        return STG_E_MEDIUMFULL;
    }
    return knobset::platform::IfOutOfMemory(
        [&] {
            bytes.resize(static_cast<std::size_t>(size));
            return S_OK;
        },
        []() noexcept { return STG_E_MEDIUMFULL; });
}

class MemoryStream final : public knobset::platform::RefCounted<IStream> {
public:
    explicit MemoryStream(std::shared_ptr<std::vector<BYTE>> bytes, ULONGLONG position = 0)
        : bytes_(std::move(bytes)), position_(position) {}

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        if (!buffer) {
            return STG_E_INVALIDPOINTER;
        }
        const auto& bytes = *bytes_;
        const ULONGLONG available = position_ < bytes.size() ? bytes.size() - position_ : 0;
        const auto count = static_cast<ULONG>(std::min<ULONGLONG>(size, available));
        if (count > 0) {
            std::memcpy(buffer, bytes.data() + position_, count);
        }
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
        auto& bytes = *bytes_;
        if (position_ + size > bytes.size()) {
            if (HRESULT result = resize(bytes, position_ + size); FAILED(result)) {
                return result;
            }
        }
        if (size > 0) {
            std::memcpy(bytes.data() + position_, buffer, size);
        }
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
            base = static_cast<LONGLONG>(bytes_->size());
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
        return resize(*bytes_, newSize.QuadPart);
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!target) {
            return STG_E_INVALIDPOINTER;
        }
        const ULONGLONG available = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
        ULONGLONG left = std::min(size.QuadPart, available);
        ULONGLONG copied = 0;
        ULONGLONG stored = 0;
        HRESULT result = S_OK;
        // Through a copy: the target may be a clone that reallocates the shared bytes.
        std::vector<BYTE> chunkBytes;
        while (left > 0) {
            const auto chunk = static_cast<ULONG>(std::min<ULONGLONG>(left, 1u << 16));
            result = knobset::platform::ResultOrOutOfMemory([&] {
                chunkBytes.assign(bytes_->begin() + static_cast<std::ptrdiff_t>(position_),
                                  bytes_->begin() + static_cast<std::ptrdiff_t>(position_ + chunk));
                return S_OK;
            });
            if (FAILED(result)) {
                break;
            }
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
        statistics->cbSize.QuadPart = bytes_->size();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        if (!copy) {
            return STG_E_INVALIDPOINTER;
        }
        *copy = new (std::nothrow) MemoryStream(bytes_, position_);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~MemoryStream() = default;

    std::shared_ptr<std::vector<BYTE>> bytes_;
    ULONGLONG position_;
};

} // namespace

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL global, BOOL, LPSTREAM* stream) {
    if (!stream) {
        return E_INVALIDARG;
    }
    *stream = nullptr;
    if (global) {
        return E_INVALIDARG;
    }
    return knobset::platform::ResultOrOutOfMemory([&] {
        *stream = new MemoryStream(std::make_shared<std::vector<BYTE>>());
        return S_OK;
    });
}

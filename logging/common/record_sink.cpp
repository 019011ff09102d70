#include "logging/common/record_sink.h"

#include "logging/common/critical_section.h"
#include "logging/common/lock.h"
#include "logging/common/mutex.h"

namespace Jotter::Common {

template <class LockType>
bool CRecordSink<LockType>::OpenAtEnd(const WCHAR* name, DWORD access, DWORD flags,
                                      BY_HANDLE_FILE_INFORMATION* information) {
    file_.Reset(CreateFileW(name, access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, flags, nullptr));
    if (!file_) {
        return false;
    }
    // Where the information is wanted anyway its size is the end: one question less.
    LONGLONG end = -1;
    if (information == nullptr) {
        end = Seek(0, FILE_END);
    } else if (GetFileInformationByHandle(file_.Get(), information)) {
        end = static_cast<LONGLONG>((static_cast<ULONGLONG>(information->nFileSizeHigh) << 32) |
                                    information->nFileSizeLow);
    }
    if (end < 0) {
        file_.Reset();
        return false;
    }
    recordStart_ = static_cast<ULONGLONG>(end);
    fileEnd_ = recordStart_;
    // Left at the start, the pointer is not where the records go: each write says so.
    writesAtEnd_ = information != nullptr;
    return true;
}

template <class LockType>
bool CRecordSink<LockType>::WriteOut() {
    const auto size = static_cast<DWORD>(record_.Size());
    DWORD written = 0;
    // Offsets of all ones: at the end of the file, wherever its pointer is.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFFu;
    atEnd.OffsetHigh = 0xFFFFFFFFu;
    const bool whole = size == 0 || (WriteFile(file_.Get(), record_.Data(), size, &written,
                                               writesAtEnd_ ? &atEnd : nullptr) &&
                                     written == size);
    fileEnd_ += written;
    record_.Clear();
    torn_ = torn_ || !whole;
    return whole;
}

template <class LockType>
void CRecordSink<LockType>::CutBack() {
    Seek(static_cast<LONGLONG>(recordStart_), FILE_BEGIN);
    SetEndOfFile(file_.Get());
    fileEnd_ = recordStart_;
    torn_ = false;
}

template <class LockType>
LONGLONG CRecordSink<LockType>::Seek(LONGLONG offset, DWORD method) const {
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    return SetFilePointerEx(file_.Get(), distance, &position, method) ? position.QuadPart : -1;
}

template <class LockType>
LONG CRecordSink<LockType>::WritePart(const WCHAR* text, const WCHAR* lineEnd) {
    const auto take = [&]() -> LONG {
        if (!HasFile()) {
            return answers_.noFile;
        }
        const LONG taken = record_.AppendAnsi(text);
        const LONG ended = lineEnd != nullptr ? record_.AppendAnsi(lineEnd) : 0;
        return answers_.countsLineEnd ? taken + ended : taken;
    };
    if (InRecord()) {
        return take();
    }
    LONG taken = 0;
    {
        CAutoLock<ILogIO> record(this);
        taken = take();
    }
    return taken < 0 || recordWhole_ ? taken : 0;
}

template class CRecordSink<CCriticalSection>;
template class CRecordSink<CMutex>;

} // namespace Jotter::Common

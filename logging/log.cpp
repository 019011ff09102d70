#include "logging/log.h"

#include "logging/common/lock.h"
#include "logging/record_header.h"

namespace Jotter {

namespace {
constexpr WCHAR kNestingMark = 0x2502; // box drawings light vertical
} // namespace

CLog::CLog(DWORD threadId, ILogIO* sink)
    : sink_(CReferencePtr<ILogIO>::Share(sink)), threadId_(threadId) {}

LONG CLog::Indent() {
    ++nestingDepth_;
    return 0;
}

LONG CLog::Outdent() {
    if (nestingDepth_ > 0) {
        --nestingDepth_;
    }
    return 0;
}

LONG CLog::WriteAt(const SYSTEMTIME& time, const WCHAR* text) {
    CRecordHeader header;
    header.Put("[").Hex(threadId_, 8).Put("][").Decimal(time.wYear, 4).Put("/");
    header.Decimal(time.wMonth, 2).Put("/").Decimal(time.wDay, 2).Put("(");
    header.Decimal(time.wHour, 2).Put(":").Decimal(time.wMinute, 2).Put(":");
    header.Decimal(time.wSecond, 2).Put(".").Decimal(time.wMilliseconds, 3).Put(")]");
    if (nestingDepth_ > 1) {
        header.Repeat(kNestingMark, static_cast<std::size_t>(nestingDepth_ - 1));
    }
    if (sink_) {
        Common::CAutoLock record(sink_.get());
        sink_->Write(header.c_str());
        sink_->Write(text);
        sink_->Write(OLESTR("\r\n"));
    }
    return 0;
}

LONG CLog::Write(const WCHAR* text) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return WriteAt(now, text);
}

LONG CLog::BeginBlock() {
    ++blockDepth_;
    if (sink_) {
        sink_->Lock();
    }
    return 0;
}

LONG CLog::EndBlock() {
    // An EndBlock without its BeginBlock is the caller's mistake: unlocking here would
    // release a lock this formatter does not hold, so it does nothing.
    if (blockDepth_ == 0) {
        return 0;
    }
    --blockDepth_;
    if (sink_) {
        if (blockDepth_ == 0) {
            sink_->Flush();
        }
        sink_->Unlock();
    }
    return 0;
}

} // namespace Jotter

#include "logging/log.h"

#include "logging/common/lock.h"
#include "logging/text_builder.h"

namespace Jotter {

namespace {
constexpr LONG kMaxNestingMarks = 63;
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
    FixedText<256> header;
    header << "[" << Hex{threadId_, 8} << "][" << Decimal{time.wYear, 4} << "/"
           << Decimal{time.wMonth, 2} << "/" << Decimal{time.wDay, 2} << "("
           << Decimal{time.wHour, 2} << ":" << Decimal{time.wMinute, 2} << ":"
           << Decimal{time.wSecond, 2} << "." << Decimal{time.wMilliseconds, 3} << ")]";
    if (nestingDepth_ > 1) {
        const LONG marks =
            nestingDepth_ - 1 < kMaxNestingMarks ? nestingDepth_ - 1 : kMaxNestingMarks;
        header.Repeat(kNestingMark, static_cast<std::size_t>(marks));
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

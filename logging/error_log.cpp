#include "logging/error_log.h"

#include "logging/common/lock.h"
#include "logging/text_builder.h"

namespace Jotter {

CErrorLog::CErrorLog(ILogIO* sink) : sink_(CReferencePtr<ILogIO>::Share(sink)) {}

LONG CErrorLog::WriteAt(const SYSTEMTIME& time, const WCHAR* text) {
    if (!sink_) {
        return 0;
    }
    Common::CAutoLock record(sink_.get());
    FixedText<256> header;
    header << "[" << Decimal{time.wYear, 4} << "/" << Decimal{time.wMonth, 2} << "/"
           << Decimal{time.wDay, 2} << " " << Decimal{time.wHour, 2} << ":"
           << Decimal{time.wMinute, 2} << ":" << Decimal{time.wSecond, 2} << "."
           << Decimal{time.wMilliseconds, 3} << "][" << Hex{GetCurrentProcessId()} << "]["
           << Hex{GetCurrentThreadId(), 8} << "] ";
    sink_->Write(header.c_str());
    sink_->Write(text);
    sink_->Write(OLESTR("\r\n"));
    return 0;
}

LONG CErrorLog::Write(const WCHAR* text) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return WriteAt(now, text);
}

} // namespace Jotter

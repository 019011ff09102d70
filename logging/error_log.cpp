#include "logging/error_log.h"

#include "logging/common/lock.h"
#include "logging/record_header.h"

namespace Jotter {

CErrorLog::CErrorLog(ILogIO* sink) : sink_(CReferencePtr<ILogIO>::Share(sink)) {}

LONG CErrorLog::WriteAt(const SYSTEMTIME& time, const WCHAR* text) {
    if (!sink_) {
        return 0;
    }
    Common::CAutoLock record(sink_.get());
    CRecordHeader header;
    header.Put("[").Decimal(time.wYear, 4).Put("/").Decimal(time.wMonth, 2).Put("/");
    header.Decimal(time.wDay, 2).Put(" ").Decimal(time.wHour, 2).Put(":");
    header.Decimal(time.wMinute, 2).Put(":").Decimal(time.wSecond, 2).Put(".");
    header.Decimal(time.wMilliseconds, 3).Put("][").Hex(GetCurrentProcessId(), 1).Put("][");
    header.Hex(GetCurrentThreadId(), 8).Put("] ");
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

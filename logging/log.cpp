#include "logging/log.h"

#include "logging/common/lock.h"
#include "logging/text_builder.h"
#include "platform/digits.h"

#include <algorithm>
#include <concepts>

namespace Jotter {

namespace {
constexpr LONG kMaxNestingMarks = 63;
constexpr WCHAR kNestingMark = 0x2502; // box drawings light vertical

// Writes a record's header forward from where it is given; the caller has made room.
// Every record has a header, so its fields go straight into place rather than through a
// text builder.
class HeaderWriter {
public:
    explicit HeaderWriter(WCHAR* start) : end_(start) {}

    HeaderWriter& Put(WCHAR character) {
        *end_++ = character;
        return *this;
    }
    // In place, backwards from the end its digits take.
    template <class Number>
    requires std::same_as<Number, Hex> || std::same_as<Number, Decimal> HeaderWriter&
    Put(Number number) {
        using namespace knobset::platform;
        constexpr unsigned base = std::same_as<Number, Hex> ? 16 : 10;
        const auto value = static_cast<unsigned long long>(number.value);
        int count = 1;
        for (auto rest = value / base; rest != 0; rest /= base) {
            ++count;
        }
        end_ += count > number.width ? count : number.width;
        WriteDigitsBefore(end_, value, static_cast<Radix>(base), number.width);
        return *this;
    }
    HeaderWriter& Repeat(WCHAR character, std::size_t count) {
        end_ = std::fill_n(end_, count, character);
        return *this;
    }
    WCHAR* End() const { return end_; }

private:
    WCHAR* end_;
};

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
    const WORD second[kStampFields] = {time.wYear, time.wMonth,  time.wDay,
                                       time.wHour, time.wMinute, time.wSecond};
    if (stampLength_ == 0 || !std::equal(second, second + kStampFields, stampedSecond_)) {
        HeaderWriter stamp(stamp_);
        stamp.Put(u'[').Put(Hex{threadId_, 8}).Put(u']').Put(u'[').Put(Decimal{time.wYear, 4});
        stamp.Put(u'/').Put(Decimal{time.wMonth, 2}).Put(u'/').Put(Decimal{time.wDay, 2});
        stamp.Put(u'(').Put(Decimal{time.wHour, 2}).Put(u':').Put(Decimal{time.wMinute, 2});
        stamp.Put(u':').Put(Decimal{time.wSecond, 2}).Put(u'.');
        stampLength_ = static_cast<std::size_t>(stamp.End() - stamp_);
        std::copy(second, second + kStampFields, stampedSecond_);
    }
    // The stamp, the milliseconds (a WORD: five digits at most), ")]", the marks, a null.
    WCHAR header[kStampRoom + 8 + kMaxNestingMarks];
    HeaderWriter rest(std::copy_n(stamp_, stampLength_, header));
    rest.Put(Decimal{time.wMilliseconds, 3}).Put(u')').Put(u']');
    if (nestingDepth_ > 1) {
        const LONG marks =
            nestingDepth_ - 1 < kMaxNestingMarks ? nestingDepth_ - 1 : kMaxNestingMarks;
        rest.Repeat(kNestingMark, static_cast<std::size_t>(marks));
    }
    *rest.End() = 0;
    if (sink_) {
        Common::CAutoLock record(sink_.get());
        sink_->Write(header);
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

// The normal-channel record formatter: one per subject and thread.
#pragma once

#include "logging/common/reference.h"
#include "logging/interfaces.h"

#include <cstddef>

namespace Jotter {

class CLog final : public Common::CReference<ILog> {
public:
    CLog(DWORD threadId, ILogIO* sink);

    LONG Indent() override;
    LONG Outdent() override;
    LONG WriteAt(const SYSTEMTIME& localTime, const WCHAR* text) override;
    LONG Write(const WCHAR* text) override;
    LONG BeginBlock() override;
    LONG EndBlock() override;
    DWORD GetThreadId() override { return threadId_; }

private:
    // The header up to its milliseconds, kept for the second it was written for: most
    // records share their second with the one before.
    static constexpr std::size_t kStampFields = 6;
    // "[" 8 "][" and six fields of a WORD (five digits at most) with their separators.
    static constexpr std::size_t kStampRoom = 48;
    WORD stampedSecond_[kStampFields] = {};
    WCHAR stamp_[kStampRoom];
    std::size_t stampLength_ = 0;

    CReferencePtr<ILogIO> sink_;
    LONG nestingDepth_ = 0;
    LONG blockDepth_ = 0;
    DWORD threadId_;
};

} // namespace Jotter

// What the file sinks share: a lock that makes a record, the record's bytes gathered in one
// buffer (the text converted to the ANSI code page straight into it) and written with one
// WriteFile, and the file, cut back to where the record began when the system took only
// part of it. LockType is the sink's lock: a critical section or a named mutex.
#pragma once

#include "logging/common/ansi_text.h"
#include "logging/common/reference.h"
#include "logging/interfaces.h"
#include "platform/unique_handle.h"

#include <utility>

namespace Jotter::Common {

template <class LockType>
class CRecordSink : public CReference<ILogIO> {
public:
    // Inside a record the bytes are taken into it; a lone call is a record of its own.
    LONG Write(const WCHAR* text) final { return WritePart(text, nullptr); }
    LONG WriteLine(const WCHAR* text) final { return WritePart(text, OLESTR("\r\n")); }

    // Whether the last record put bytes into the file and all of them stayed.
    bool RecordWritten() const { return recordWhole_; }

protected:
    // What a write answers when the sink has no file; whether a line's end is counted in
    // what WriteLine answers.
    struct Answers {
        LONG noFile;
        bool countsLineEnd;
    };

    template <class... LockArguments>
    explicit CRecordSink(Answers answers, LockArguments&&... lockArguments)
        : lock_(std::forward<LockArguments>(lockArguments)...), answers_(answers) {}

    // Opens name for the sink's records, which go to its end. False with the last error
    // set. information, when given, receives the open file's, and the file pointer stays
    // where it is (a seek less); otherwise it is moved to the end.
    bool OpenAtEnd(const WCHAR* name, DWORD access, DWORD flags,
                   BY_HANDLE_FILE_INFORMATION* information = nullptr);
    // Passes the record's bytes to the system in one piece, at the end of the file. False,
    // and the record torn, when the system took fewer.
    bool WriteOut();
    // Takes the file back to where the record began.
    void CutBack();
    // Moves to offset from method in the 64-bit form (a file may be past 4 GiB); returns
    // the new position, or -1.
    LONGLONG Seek(LONGLONG offset, DWORD method) const;

    LockType lock_;
    knobset::platform::UniqueFileHandle file_;
    CRecordBuffer record_;
    ULONGLONG recordStart_ = 0;
    // Known from the writes: nobody else writes while the sink holds the file.
    ULONGLONG fileEnd_ = 0;
    bool torn_ = false;
    bool writesAtEnd_ = false;
    bool recordWhole_ = false;

private:
    // Whether the calling thread is inside a record.
    virtual bool InRecord() const = 0;
    // Whether the record has a file to go to (opening it if the sink does so now).
    virtual bool HasFile() = 0;
    LONG WritePart(const WCHAR* text, const WCHAR* lineEnd);

    Answers answers_;
};

} // namespace Jotter::Common

// The filter: subjects and the level ranges they pass at.
#pragma once

#include "logging/common/critical_section.h"
#include "logging/common/reference.h"
#include "logging/interfaces.h"
#include "logging/text_builder.h"

#include <functional>
#include <map>
#include <vector>

namespace Jotter {

class COutputLogState final : public Common::CReference<ILogFilter> {
public:
    struct CFilterEntry {
        WideString subject;
        LONG minimumLevel;
        LONG maximumLevel;
    };

    // Narrows or moves the first entry of the subject whose range holds maximum; adds an
    // entry when there is none. Returns 0.
    LONG AddEntry(const WCHAR* subject, LONG minimum, LONG maximum);

    HRESULT IsEnabled(const WCHAR* subject, LONG level) override;
    HRESULT HasEntries() override;

    std::vector<CFilterEntry> Entries();

private:
    CFilterEntry* FindEntry(WideView subject, LONG level);

    std::vector<CFilterEntry> entries_;
    // The positions of each subject's entries, in the order they were added: a file of
    // many subjects is read and asked without walking the others' entries.
    std::map<WideString, std::vector<std::size_t>, std::less<>> bySubject_;
    Common::CCriticalSection lock_;
};

} // namespace Jotter

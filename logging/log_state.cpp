#include "logging/log_state.h"

#include "logging/common/lock.h"

namespace Jotter {

COutputLogState::CFilterEntry* COutputLogState::FindEntry(WideView subject, LONG level) {
    const auto found = bySubject_.find(subject);
    if (found == bySubject_.end()) {
        return nullptr;
    }
    for (const std::size_t position : found->second) {
        CFilterEntry& entry = entries_[position];
        if (entry.minimumLevel <= level && level <= entry.maximumLevel) {
            return &entry;
        }
    }
    return nullptr;
}

LONG COutputLogState::AddEntry(const WCHAR* subject, LONG minimum, LONG maximum) {
    const WideView name = subject != nullptr ? WideView(subject) : WideView();
    Common::CAutoLock guard(&lock_);
    if (CFilterEntry* const entry = FindEntry(name, maximum)) {
        entry->minimumLevel = minimum;
        entry->maximumLevel = maximum;
    } else {
        entries_.push_back({WideString(name), minimum, maximum});
        bySubject_[entries_.back().subject].push_back(entries_.size() - 1);
    }
    return 0;
}

HRESULT COutputLogState::IsEnabled(const WCHAR* subject, LONG level) {
    // A null subject is the caller's mistake; it passes nowhere.
    if (subject == nullptr) {
        return E_FAIL;
    }
    Common::CAutoLock guard(&lock_);
    return FindEntry(subject, level) != nullptr ? S_OK : E_FAIL;
}

HRESULT COutputLogState::HasEntries() {
    return entries_.empty() ? E_FAIL : S_OK;
}

std::vector<COutputLogState::CFilterEntry> COutputLogState::Entries() {
    Common::CAutoLock guard(&lock_);
    return entries_;
}

} // namespace Jotter

#include "logging/error_log_names.h"

#include <cstdint>
#include <string>

namespace Jotter {

namespace {

// Well inside the system's limit of MAX_PATH characters.
constexpr std::size_t kLongestName = 200;

std::uint64_t HashUnits(WideView units, std::uint64_t basis) {
    for (const WCHAR unit : units) {
        basis = (basis ^ static_cast<std::uint16_t>(unit)) * 0x100000001B3ull;
    }
    return basis;
}

WideString Bounded(WideString name, std::size_t prefixLength) {
    if (name.size() <= kLongestName) {
        return name;
    }
    const WideView tail = WideView(name).substr(prefixLength);
    TextBuilder hashed;
    hashed << WideView(name).substr(0, prefixLength) << "#"
           << Hex{HashUnits(tail, 0xCBF29CE484222325ull), 16}
           << Hex{HashUnits(tail, 0x6C62272E07BB0142ull), 16};
    return hashed.TakeText();
}

bool IsSeparator(WCHAR c) {
    return c == OLESTR('\\') || c == OLESTR('/') || c == OLESTR(':');
}

} // namespace

WideString ErrorLogMutexName(const WCHAR* fileName) {
    // The base name is found here rather than by _wsplitpath_s, which gives up on a path
    // over MAX_PATH.
    WideView base(fileName);
    std::size_t start = base.size();
    while (start > 0 && !IsSeparator(base[start - 1])) {
        --start;
    }
    base.remove_prefix(start);
    if (const std::size_t dot = base.rfind(OLESTR('.')); dot != WideView::npos) {
        base = base.substr(0, dot);
    }
    TextBuilder name;
    name << "COutputErrorLogIO::";
    const std::size_t prefixLength = name.Text().size();
    name << base;
    return Bounded(name.TakeText(), prefixLength);
}

WideString BannerMarkName(DWORD processId, const WCHAR* errorLogFileName) {
    TextBuilder name;
    name << "JOTTER_ERRORLOG:" << Hex{processId, 8} << ":";
    const std::size_t prefixLength = name.Text().size();
    name << errorLogFileName;
    WideString text = name.TakeText();
    for (WCHAR& c : text) {
        if (c == OLESTR('\\') || c == OLESTR(':') || c == OLESTR('.')) {
            c = OLESTR('_');
        }
    }
    return Bounded(std::move(text), prefixLength);
}

} // namespace Jotter

// The shell's path string functions, with '/' as the separator they add.
#include "files/native_path.h"

#include "platform/kernel.h"
#include "platform/shell.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

using namespace knobset::win32;

namespace {

constexpr WCHAR separator = u'/';

bool is_dot_segment(std::u16string_view segment) {
    return segment == u"." || segment == u"..";
}

// Resolves "." and "..", joins with '/' and drops empty elements. ".." stops at the root;
// leading ".." of a relative path are kept, since there is nothing to resolve them against.
std::u16string canonical(std::u16string_view path) {
    const bool absolute = !path.empty() && is_separator(path.front());
    std::vector<std::u16string_view> kept;
    std::u16string_view last;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = at;
        while (end < path.size() && !is_separator(path[end])) {
            ++end;
        }
        const auto segment = path.substr(at, end - at);
        at = end + 1;
        if (segment.empty()) {
            continue;
        }
        last = segment;
        if (segment == u".") {
            continue;
        }
        if (segment == u"..") {
            if (!kept.empty() && kept.back() != u"..") {
                kept.pop_back();
            } else if (!absolute) {
                kept.push_back(segment);
            }
            continue;
        }
        kept.push_back(segment);
    }
    std::u16string result = absolute ? u"/" : u"";
    for (std::size_t index = 0; index < kept.size(); ++index) {
        if (index != 0) {
            result.push_back(separator);
        }
        result.append(kept[index]);
    }
    const bool trailing = !path.empty() && is_separator(path.back()) && !is_dot_segment(last);
    if (trailing && !kept.empty()) {
        result.push_back(separator);
    }
    return result;
}

} // namespace

extern "C" {

BOOL WINAPI PathFileExistsW(LPCWSTR path) {
    const auto native = native_path(path);
    struct stat status {};
    return native && ::stat(native->c_str(), &status) == 0 ? TRUE : FALSE;
}

LPWSTR WINAPI PathAddBackslashW(LPWSTR path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::u16string_view(path).size();
    // An empty path stays empty: "" + name is a name, not a name at the root.
    if (length == 0 || is_separator(path[length - 1])) {
        return path + length;
    }
    if (length + 1 >= MAX_PATH) {
        return nullptr;
    }
    path[length] = separator;
    path[length + 1] = u'\0';
    return path + length + 1;
}

LPWSTR WINAPI PathRemoveBackslashW(LPWSTR path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::u16string_view(path).size();
    if (length == 0) {
        return path;
    }
    if (length > 1 && is_separator(path[length - 1])) {
        path[length - 1] = u'\0';
    }
    return path + length - 1;
}

BOOL WINAPI PathRemoveFileSpecW(LPWSTR path) {
    if (path == nullptr || path[0] == u'\0') {
        return FALSE;
    }
    const std::u16string_view text(path);
    const auto last = text.find_last_of(u"/\\");
    if (last == std::u16string_view::npos) {
        path[0] = u'\0';
        return TRUE;
    }
    if (last == 0) {
        // Down to the root, which stays.
        if (text.size() == 1) {
            return FALSE;
        }
        path[1] = u'\0';
        return TRUE;
    }
    path[last] = u'\0';
    return TRUE;
}

BOOL WINAPI PathAppendW(LPWSTR path, LPCWSTR more) {
    if (path == nullptr) {
        return FALSE;
    }
    std::u16string_view tail = more == nullptr ? u"" : more;
    // A leading separator of more does not make it absolute, as on Windows.
    while (!tail.empty() && is_separator(tail.front())) {
        tail.remove_prefix(1);
    }
    std::u16string joined(path);
    if (!joined.empty() && !tail.empty() && !is_separator(joined.back())) {
        joined.push_back(separator);
    }
    joined.append(tail);
    const std::u16string result = canonical(joined);
    if (result.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    result.copy(path, result.size());
    path[result.size()] = u'\0';
    return TRUE;
}

BOOL WINAPI PathIsRelativeW(LPCWSTR path) {
    return path == nullptr || !is_separator(path[0]) ? TRUE : FALSE;
}

} // extern "C"

// _wsplitpath_s: a path into drive (always empty here), folder, name and extension.
#include "files/native_path.h"

#include "platform/crt.h"

#include <string_view>

using namespace knobset::win32;

namespace {

struct Part {
    WCHAR* buffer;
    std::size_t size;
};

bool consistent(const Part& part) {
    return (part.buffer == nullptr) == (part.size == 0);
}

void clear(const Part& part) {
    if (part.buffer != nullptr) {
        part.buffer[0] = u'\0';
    }
}

bool fits(const Part& part, std::u16string_view text) {
    return part.buffer == nullptr || text.size() < part.size;
}

void store(const Part& part, std::u16string_view text) {
    if (part.buffer != nullptr) {
        text.copy(part.buffer, text.size());
        part.buffer[text.size()] = u'\0';
    }
}

} // namespace

extern "C" errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, std::size_t driveSize, WCHAR* dir,
                                 std::size_t dirSize, WCHAR* fname, std::size_t fnameSize,
                                 WCHAR* ext, std::size_t extSize) {
    const Part parts[] = {{drive, driveSize}, {dir, dirSize}, {fname, fnameSize}, {ext, extSize}};
    const auto fail = [&](errno_t error) {
        for (const Part& part : parts) {
            clear(part);
        }
        errno = error;
        return error;
    };
    if (path == nullptr) {
        return fail(EINVAL);
    }
    for (const Part& part : parts) {
        if (!consistent(part)) {
            return fail(EINVAL);
        }
    }
    const std::u16string_view whole(path);
    std::size_t name_start = 0;
    for (std::size_t index = whole.size(); index > 0; --index) {
        if (is_separator(whole[index - 1])) {
            name_start = index;
            break;
        }
    }
    const auto folder = whole.substr(0, name_start);
    const auto last_element = whole.substr(name_start);
    const auto dot = last_element.rfind(u'.');
    const auto name = dot == std::u16string_view::npos ? last_element : last_element.substr(0, dot);
    const auto extension =
        dot == std::u16string_view::npos ? std::u16string_view() : last_element.substr(dot);
    const std::u16string_view texts[] = {{}, folder, name, extension};
    for (std::size_t index = 0; index < 4; ++index) {
        if (!fits(parts[index], texts[index])) {
            return fail(ERANGE);
        }
    }
    for (std::size_t index = 0; index < 4; ++index) {
        store(parts[index], texts[index]);
    }
    return 0;
}

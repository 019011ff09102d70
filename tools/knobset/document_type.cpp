#include "document_type.h"

#include <cstddef>

namespace knobset::tool {
namespace {

// The prolog's characters as code units, whatever the width of the encoding; only ASCII
// is compared, so nothing needs decoding beyond a unit's width and byte order.
class Units {
public:
    explicit Units(std::string_view bytes) : bytes_(bytes) {
        if (starts_with("\xEF\xBB\xBF")) {
            first_ = 3;
        } else if (starts_with("\xFF\xFE") || starts_with("\xFE\xFF")) {
            width_ = 2;
            big_endian_ = bytes_[0] == '\xFE';
            first_ = 2;
        } else if (starts_with(std::string_view("<\0", 2)) ||
                   starts_with(std::string_view("\0<", 2))) {
            width_ = 2;
            big_endian_ = bytes_[0] == '\0';
        }
    }

    std::size_t size() const { return (bytes_.size() - first_) / width_; }

    unsigned at(std::size_t i) const {
        const std::size_t offset = first_ + i * width_;
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes_[k]); };
        if (width_ == 1) {
            return byte(offset);
        }
        return big_endian_ ? (byte(offset) << 8) | byte(offset + 1)
                           : byte(offset) | (byte(offset + 1) << 8);
    }

    bool matches(std::size_t i, std::string_view ascii) const {
        if (i + ascii.size() > size()) {
            return false;
        }
        for (std::size_t k = 0; k < ascii.size(); ++k) {
            if (at(i + k) != static_cast<unsigned char>(ascii[k])) {
                return false;
            }
        }
        return true;
    }

    // The position just past the next occurrence of ascii from i, or size() when none.
    std::size_t past(std::size_t i, std::string_view ascii) const {
        for (; i < size(); ++i) {
            if (matches(i, ascii)) {
                return i + ascii.size();
            }
        }
        return size();
    }

private:
    bool starts_with(std::string_view prefix) const {
        return bytes_.substr(0, prefix.size()) == prefix;
    }

    std::string_view bytes_;
    std::size_t first_ = 0;
    std::size_t width_ = 1;
    bool big_endian_ = false;
};

bool is_blank(unsigned unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

TextPosition position_of(const Units& units, std::size_t end) {
    TextPosition position{1, 1};
    for (std::size_t i = 0; i < end; ++i) {
        if (units.at(i) == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
    }
    return position;
}

} // namespace

std::optional<TextPosition> document_type_declaration(std::string_view bytes) {
    const Units units(bytes);
    std::size_t i = 0;
    while (i < units.size()) {
        if (is_blank(units.at(i))) {
            ++i;
        } else if (units.matches(i, "<?")) {
            i = units.past(i, "?>");
        } else if (units.matches(i, "<!--")) {
            i = units.past(i, "-->");
        } else if (units.matches(i, "<!DOCTYPE")) {
            return position_of(units, i);
        } else {
            break;
        }
    }
    return std::nullopt;
}

} // namespace knobset::tool

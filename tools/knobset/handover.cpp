#include "handover.h"

#include "serving_process.h"

#include <charconv>

namespace knobset::tool {
namespace {

template <class Number>
bool read_number(std::string_view text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string handover_frame(int code, std::string_view bytes) {
    return std::to_string(code) + " " + std::to_string(bytes.size()) + "\n" + std::string(bytes);
}

std::optional<Handover> read_handover(ServingProcess& server) {
    std::string header;
    for (std::string byte = server.read(1); !byte.empty() && byte[0] != '\n';
         byte = server.read(1)) {
        header += byte;
    }
    const auto space = header.find(' ');
    Handover handover{};
    std::size_t size = 0;
    if (space == std::string::npos ||
        !read_number(std::string_view(header).substr(0, space), handover.code) ||
        !read_number(std::string_view(header).substr(space + 1), size)) {
        return std::nullopt;
    }
    handover.bytes = server.read(size);
    if (handover.bytes.size() != size) {
        return std::nullopt;
    }
    return handover;
}

} // namespace knobset::tool

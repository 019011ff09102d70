#include "model/boundary/trace_message.h"

#include "comclass/com_error.h"
#include "logging/levels.h"
#include "platform/text.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace knobset::boundary {

namespace {

Jotter::TextBuilder Opening(LONG level) {
    Jotter::TextBuilder message;
    message << g_levelTags[level] << " "
            << "<exception> ";
    return message;
}

void AppendCode(Jotter::TextBuilder& message, HRESULT code, const Jotter::WideString& text) {
    // Lower case, no leading zeros, negative codes as their unsigned 32-bit value.
    message << "(0x"
            << Jotter::Hex{static_cast<std::uint32_t>(code), 0,
                           knobset::platform::LetterCase::Lower}
            << ":" << text;
}

} // namespace

Jotter::WideString FromAnsi(const char* text) {
    if (text == nullptr || *text == '\0') {
        return {};
    }
    const std::size_t bytes = std::strlen(text);
    const int length =
        bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    Jotter::WideString wide(static_cast<std::size_t>(needed), WCHAR{});
    const int written = MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), needed);
    wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return wide;
}

Jotter::TextBuilder CodeTrace(LONG level, const char* kind, HRESULT code) {
    Jotter::TextBuilder message = Opening(level);
    message << kind;
    AppendCode(message, code, comclass::ErrorMessageText(code));
    message << ")";
    return message;
}

Jotter::TextBuilder ComErrorTrace(const _com_error& error) {
    Jotter::TextBuilder message = Opening(Jotter::kLevelError);
    message << kComErrorKind;
    AppendCode(message, error.Error(), error.ErrorMessage());
    if (error.ErrorInfo()) {
        // No quote closes the description: the parenthesis follows it directly.
        message << "<Src=\"" << error.Source() << "\", Desc=\"" << error.Description();
    }
    message << ")";
    return message;
}

Jotter::TextBuilder StdExceptionTrace(const char* what) {
    Jotter::TextBuilder message = Opening(Jotter::kLevelError);
    message << kStdExceptionKind;
    AppendCode(message, 0, FromAnsi(what));
    message << ")";
    return message;
}

Jotter::TextBuilder UnknownTrace() {
    Jotter::TextBuilder message = Opening(Jotter::kLevelError);
    message << "unknown";
    return message;
}

} // namespace knobset::boundary

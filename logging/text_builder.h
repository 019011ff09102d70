// Builds UTF-16 text from narrow text, wide text and numbers. It stands in for a wide
// output string stream, which libstdc++ does not provide over char16_t.
#pragma once

#include "platform/digits.h"
#include "platform/types.h"

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace Jotter {

using WideString = std::basic_string<WCHAR>;
using WideView = std::basic_string_view<WCHAR>;

// A number written in hexadecimal (upper case unless asked), zero-padded to at least
// `width` digits.
struct Hex {
    unsigned long long value;
    int width = 0;
    knobset::platform::LetterCase letters = knobset::platform::LetterCase::Upper;
};

// A number written in decimal, zero-padded to at least `width` digits.
struct Decimal {
    long long value;
    int width = 0;
};

// Storage is a growable string (TextBuilder) or a fixed buffer that cuts what does not fit
// (FixedText<N>); both offer append(const WCHAR*, size_t).
template <class Storage>
class BasicTextBuilder {
public:
    // Narrow text is widened byte by byte.
    BasicTextBuilder& Narrow(std::string_view text) {
        WCHAR chunk[32];
        while (!text.empty()) {
            const std::size_t count =
                text.size() < std::size(chunk) ? text.size() : std::size(chunk);
            for (std::size_t i = 0; i < count; ++i) {
                chunk[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
            }
            storage_.append(chunk, count);
            text.remove_prefix(count);
        }
        return *this;
    }
    BasicTextBuilder& Wide(WideView text) {
        storage_.append(text.data(), text.size());
        return *this;
    }
    BasicTextBuilder& Character(WCHAR c) {
        storage_.append(&c, 1);
        return *this;
    }
    BasicTextBuilder& Repeat(WCHAR c, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            storage_.append(&c, 1);
        }
        return *this;
    }
    BasicTextBuilder& Number(Decimal number) {
        WCHAR buffer[1 + knobset::platform::kMostDigits];
        WCHAR* const end = buffer + std::size(buffer);
        const bool negative = number.value < 0;
        const unsigned long long magnitude =
            negative ? 0ull - static_cast<unsigned long long>(number.value)
                     : static_cast<unsigned long long>(number.value);
        WCHAR* first = knobset::platform::WriteDigitsBefore(
            end, magnitude, knobset::platform::Radix::Decimal, Width(number.width));
        if (negative) {
            *--first = u'-';
        }
        storage_.append(first, static_cast<std::size_t>(end - first));
        return *this;
    }
    BasicTextBuilder& Number(Hex number) {
        WCHAR buffer[knobset::platform::kMostDigits];
        WCHAR* const end = buffer + std::size(buffer);
        const WCHAR* const first = knobset::platform::WriteDigitsBefore(
            end, number.value, knobset::platform::Radix::Hex, Width(number.width), number.letters);
        storage_.append(first, static_cast<std::size_t>(end - first));
        return *this;
    }

    BasicTextBuilder& operator<<(const char* text) { return Narrow(text); }
    BasicTextBuilder& operator<<(std::string_view text) { return Narrow(text); }
    BasicTextBuilder& operator<<(const WCHAR* text) { return Wide(text); }
    BasicTextBuilder& operator<<(WideView text) { return Wide(text); }
    BasicTextBuilder& operator<<(const WideString& text) { return Wide(text); }
    BasicTextBuilder& operator<<(Hex number) { return Number(number); }
    BasicTextBuilder& operator<<(Decimal number) { return Number(number); }
    template <std::integral Integer>
    requires(!std::same_as<Integer, char> && !std::same_as<Integer, WCHAR> &&
             !std::same_as<Integer, bool>) BasicTextBuilder&
    operator<<(Integer value) {
        return Number(Decimal{static_cast<long long>(value)});
    }

protected:
    Storage storage_;

private:
    // No field is asked to be wider than the widest number.
    static int Width(int width) {
        return width < knobset::platform::kMostDigits ? width : knobset::platform::kMostDigits;
    }
};

class GrowingText {
public:
    void append(const WCHAR* text, std::size_t count) { text_.append(text, count); }
    WideString text_;
};

// Message text of any length.
class TextBuilder : public BasicTextBuilder<GrowingText> {
public:
    const WideString& Text() const { return storage_.text_; }
    WideString TakeText() { return std::move(storage_.text_); }
};

template <std::size_t Capacity>
class FixedBuffer {
public:
    // Only what has been written is ever read, so the buffer is not cleared first.
    FixedBuffer() { buffer_[0] = 0; }

    void append(const WCHAR* text, std::size_t count) {
        const std::size_t room = Capacity - 1 - length_;
        const std::size_t taken = count < room ? count : room;
        for (std::size_t i = 0; i < taken; ++i) {
            buffer_[length_ + i] = text[i];
        }
        length_ += taken;
        buffer_[length_] = 0;
    }
    WCHAR buffer_[Capacity];
    std::size_t length_ = 0;
};

// Text in a buffer of Capacity characters on the stack; what does not fit is cut, and
// the text always ends with a null.
template <std::size_t Capacity>
class FixedText : public BasicTextBuilder<FixedBuffer<Capacity>> {
public:
    const WCHAR* c_str() const { return this->storage_.buffer_; }
    std::size_t size() const { return this->storage_.length_; }
    WideView View() const { return {c_str(), size()}; }
};

} // namespace Jotter

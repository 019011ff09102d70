// The converter that gives the parser its UTF-8 against a simple one: the strict
// encoder, then every character checked on its own.
#include "parser_buffer.h"
#include "references.h"

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace knobset::msxml {
namespace {

// The UTF-8 of units, or null when XML does not allow one of its characters.
std::optional<std::string> simple_conversion(std::u16string_view units) {
    auto text = unicode::strict_utf8_from_utf16(units);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    for (std::size_t at = 0; at < text->size();) {
        const auto sequence = unicode::decode_sequence(std::string_view(*text).substr(at));
        if (!sequence.valid || !is_xml_character(sequence.value)) {
            return std::nullopt;
        }
        at += sequence.length;
    }
    return text;
}

void expect_same_as_simple(const std::u16string& units) {
    const ParserBuffer buffer = utf8_parser_buffer(units);
    const auto expected = simple_conversion(units);
    ASSERT_EQ(buffer.data != nullptr, expected.has_value());
    if (expected) {
        EXPECT_EQ(std::string(buffer.data.get(), buffer.size), *expected);
        EXPECT_EQ(buffer.has_ampersand, expected->find('&') != std::string::npos);
    }
}

// One of each kind of unit the converter tells apart, a surrogate pair as one.
const std::u16string unit_classes[] = {
    u"a",
    u"\t",
    u"\n",
    u"\r",
    std::u16string(1, u'\0'),
    u"\x01",
    u"\x1F",
    u"&",
    u"<",
    u"\x7F",
    u"\x80",
    u"\xE9",
    u"\x7FF",
    u"\x800",
    u"\xD7FF",
    u"\xE000",
    u"\xFFFD",
    u"\xFFFE",
    u"\xFFFF",
    std::u16string(1, u'\xD800'),
    std::u16string(1, u'\xDBFF'),
    std::u16string(1, u'\xDC00'),
    std::u16string(1, u'\xDFFF'),
    u"\U00010000",
    u"\U0010FFFF",
    std::u16string{u'\xDC00', u'\xD800'},
};

// units placed at offset in a text of filler, length long or just long enough.
std::u16string placed(const std::u16string& units, std::size_t offset, std::size_t length) {
    std::u16string text(offset, u'x');
    text += units;
    text.resize(std::max(length, text.size()), u'x');
    return text;
}

TEST(ParserBuffer, EveryKindOfUnitAtEveryOffsetOfThreeBlocks) {
    for (const auto& units : unit_classes) {
        for (std::size_t offset = 0; offset < 48; ++offset) {
            for (const std::size_t length : {std::size_t{0}, std::size_t{32}, std::size_t{48},
                                             std::size_t{49}, std::size_t{64}}) {
                SCOPED_TRACE(testing::Message() << "unit " << static_cast<unsigned>(units[0])
                                                << " at " << offset << " of " << length);
                expect_same_as_simple(placed(units, offset, length));
            }
        }
    }
}

// Two kinds in one text: what the first block beyond ASCII leaves to the rest, and what
// the blocks before it must have seen.
TEST(ParserBuffer, TwoKindsOfUnitBeforeAndAfterTheFirstBlockBeyondAscii) {
    const std::size_t offsets[] = {0, 5, 15, 16, 17, 31, 32, 40};
    for (const auto& first : unit_classes) {
        for (const auto& second : unit_classes) {
            for (const std::size_t at_first : offsets) {
                for (const std::size_t at_second : offsets) {
                    if (at_second < at_first + first.size()) {
                        continue;
                    }
                    auto text = placed(first, at_first, 0);
                    text += placed(second, at_second - text.size(), 0);
                    text.resize(64, u'x');
                    SCOPED_TRACE(testing::Message()
                                 << static_cast<unsigned>(first[0]) << " at " << at_first << ", "
                                 << static_cast<unsigned>(second[0]) << " at " << at_second);
                    expect_same_as_simple(text);
                }
            }
        }
    }
}

TEST(ParserBuffer, LongTextsAndEmptyText) {
    const std::u16string ascii(1000, u'x');
    const std::vector<std::u16string> cases = {
        ascii,
        ascii + u"\xE9",
        u"\xE9" + ascii,
        ascii + u"&" + ascii,
        ascii + u"\U00010000" + ascii + u"\x01",
        ascii + std::u16string(1, u'\xD800'),
        std::u16string(999, u'x') + std::u16string{u'\xD800', u'\xDC00'} + ascii,
    };
    for (const auto& text : cases) {
        expect_same_as_simple(text);
    }
    EXPECT_EQ(utf8_parser_buffer(u"").data, nullptr);
}

} // namespace
} // namespace knobset::msxml

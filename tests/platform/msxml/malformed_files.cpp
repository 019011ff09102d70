#include "malformed_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace knobset::msxml_test {
namespace {

std::string repeated(char byte, std::size_t count) {
    return std::string(count, byte);
}

// UTF-16 code units as little-endian bytes (an odd count of bytes needs a tail).
std::string utf16le(std::u16string_view units) {
    std::string bytes;
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string utf16be(std::u16string_view units) {
    std::string bytes;
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

} // namespace

const std::vector<MalformedFile>& malformed_files() {
    using namespace std::literals;
    static const std::vector<MalformedFile> files{
        // Stray continuation bytes: a run of ten or more once overran the parse error's
        // copy of the line.
        {"ContinuationBytesInText", "<a>" + repeated('\x80', 10) + "b</a>", 1, 4},
        {"LongRunOfContinuationBytes", "<a>" + repeated('\xBF', 3000) + "b</a>", 1, 4},
        {"ContinuationBytesAfterTheFailure", "<a>\x01" + repeated('\x80', 40) + "b</a>", 1, 4},
        {"LeadByteWithoutContinuation", "<a>\xC3"s + "b</a>", 1, 4},
        {"OverlongSlashInTwoBytes", "<a>\xC0\xAF</a>", 1, 4},
        {"OverlongNul", "<a>\xC0\x80</a>", 1, 4},
        {"OverlongInThreeBytes", "<a>\xE0\x80\xAF</a>", 1, 4},
        {"OverlongInFourBytes", "<a>\xF0\x80\x80\xAF</a>", 1, 4},
        {"HighSurrogateInUtf8", "<a>\xED\xA0\x80</a>", 1, 4},
        {"LowSurrogateInUtf8", "<a>\xED\xBF\xBF</a>", 1, 4},
        {"SurrogatePairInUtf8", "<a>\xED\xA0\xBD\xED\xB8\x80</a>", 1, 4},
        {"AboveTheLastCodePoint", "<a>\xF4\x90\x80\x80</a>", 1, 4},
        {"LeadByteF5", "<a>\xF5\x80\x80\x80</a>", 1, 4},
        {"FiveByteForm", "<a>\xF8\x88\x80\x80\x80</a>", 1, 4},
        {"ByteFF", "<a>\xFF</a>", 1, 4},
        {"CutTwoByteSequenceAtTheEnd", "<a/>\xC3", 1, 5},
        {"CutThreeByteSequenceAtTheEnd", "<a/>\xE2\x82", 1, 5},
        {"CutFourByteSequenceAtTheEnd", "<a/>\xF0\x9F\x98", 1, 5},
        {"CutSequenceBeforeMarkup", "<a>\xE2\x82</a>", 1, 4},
        {"InAttributeValue", "<a b='\x80'/>", 1, 7},
        {"InElementName", "<a\x80/>", 1, 3},
        {"InComment", "<a><!-- \xC0 --></a>", 1, 9},
        {"AfterValidCharactersOnLineTwo", "<a>\n\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\x80</a>", 2,
         5},
        {"NoncharacterFFFE", "<a>\xEF\xBF\xBE</a>", 1, 4},
        {"ControlCharacter", "<a>\x01</a>", 1, 4},
        {"NulCharacter", "<a>\0</a>"s, 1, 4},
        {"Utf8ByteOrderMarkThenBadByte", "\xEF\xBB\xBF<a>\x80</a>", 1, 4},
        {"CutUtf8ByteOrderMark", "\xEF\xBB<a/>", 1, 1},
        {"Utf16LittleEndianOddByte", "\xFF\xFE" + utf16le(u"<a/>") + "x", 1, 5,
         knobset::testing::WineDifference::Utf16OddTrailingByteDropped},
        {"Utf16BigEndianOddByte", "\xFE\xFF" + utf16be(u"<a/>") + "\n", 1, 5,
         knobset::testing::WineDifference::Utf16OddTrailingByteDropped},
        {"Utf16WithoutByteOrderMarkOddByte", utf16le(u"<a>\nb</a>") + " ", 2, 6},
        {"Utf16ByteOrderMarkAndOneByte", "\xFF\xFE<", 1, 1},
        {"Utf16LoneHighSurrogate", "\xFF\xFE" + utf16le(u"<a>\xD800</a>"), 1, 4},
        {"Utf16LoneLowSurrogateAtTheEnd", "\xFF\xFE" + utf16le(u"<a/>\xDC00"), 1, 5},
        {"Utf32LittleEndian", "\xFF\xFE\0\0"s + utf16le(u"<\0a\0/\0>\0"sv), 1, 1},
        {"Utf32BigEndian", "\0\0\xFE\xFF"s + utf16be(u"\0<\0a\0/\0>"sv), 1, 1},
        {"Utf8ByteOrderMarkThenUtf16", "\xEF\xBB\xBF\xFF\xFE"s + utf16le(u"<a/>"), 1, 1},
        {"Utf16SurrogatesInTheWrongOrder", "\xFE\xFF" + utf16be(u"<a>\xDC00\xD800</a>"), 1, 4},
    };
    return files;
}

ScratchFile::ScratchFile(std::string_view bytes) {
    std::random_device random;
    const auto name = "knobset-msxml-" + std::to_string(random()) + std::to_string(random());
    path_ = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream file(path_, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(file.good()) << path_;
}

ScratchFile::~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

} // namespace knobset::msxml_test

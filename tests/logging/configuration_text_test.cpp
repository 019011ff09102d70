// The configuration file's encodings: what the reader decodes itself reads as the DOM
// would read the file.
#include "logging/log_sys_info_xml.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Jotter;
namespace jt = JotterTest;

const std::string kBody = "<LOG><FILTERLIST><FILTER subject=\"D\xC3\xA9"
                          "faut\" minLevel=\"0\" "
                          "maxLevel=\"4\"/></FILTERLIST></LOG>";

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        unsigned unit = static_cast<unsigned char>(ascii[i]);
        if (unit == 0xC3) { // the one two-byte character of the body
            unit = 0xC0 | (static_cast<unsigned char>(ascii[++i]) & 0x3F);
        }
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::string Latin1(const std::string& utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        bytes += utf8[i] == '\xC3' ? static_cast<char>(0xC0 | (utf8[++i] & 0x3F)) : utf8[i];
    }
    return bytes;
}

TEST(ConfigurationText, EveryEncodingTheDomReadsIsRead) {
    const std::string utf8Declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const std::string utf16Declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
    const std::string latin1Declared = "<?xml version='1.0' encoding='ISO-8859-1'?>\n";
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"UTF-8", kBody, true},
        {"UTF-8, declared", utf8Declared + kBody, true},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8Declared + kBody, true},
        {"UTF-16, little-endian mark", "\xFF\xFE" + Utf16(utf16Declared + kBody, false), true},
        {"UTF-16, big-endian mark", "\xFE\xFF" + Utf16(utf16Declared + kBody, true), true},
        {"UTF-16 without a mark", Utf16(kBody, false), true},
        {"ISO-8859-1 by declaration", Latin1(latin1Declared + kBody), true},
        {"a declaration only", utf8Declared, false},
        {"not well-formed", "<LOG><FILTERLIST>", false},
    };
    for (const auto& c : cases) {
        jt::TemporaryFolder folder;
        const auto file = folder.Path() / "l4t.applog.xml";
        jt::WriteBytes(file, c.bytes);
        CReferencePtr<CLogSysInfoFromXML> configuration(
            new CLogSysInfoFromXML(jt::Wide(file).c_str()));
        EXPECT_FALSE(configuration->ReadFailedForNow()) << c.name;
        CReferencePtr<ILogFilter> filter(configuration->GetFilter());
        EXPECT_EQ(filter->IsEnabled(OLESTR("D\u00E9faut"), 4) == S_OK, c.read) << c.name;
        EXPECT_EQ(filter->HasEntries() == S_OK, c.read) << c.name;
    }
}

} // namespace

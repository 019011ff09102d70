#include "platform/com.h"
#include "platform/msxml.h"
#include "platform/ref_counted.h"
#include "platform/unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

constexpr GUID kConfigWrite{
    0x00F82708, 0x82EE, 0x4457, {0xA7, 0xC4, 0x53, 0xCD, 0xF5, 0x21, 0xF9, 0x62}};
constexpr GUID kConfigRead{
    0x2EDB06D3, 0xE980, 0x44F4, {0x91, 0x68, 0x74, 0xCE, 0x5D, 0x19, 0xF6, 0xB6}};
constexpr GUID kSection{
    0x31F1372A, 0xB97B, 0x46AC, {0x8C, 0x50, 0x99, 0x0C, 0x81, 0x3D, 0xB0, 0xE0}};

TEST(GuidTest, OrdersByTheBytesInMemoryNotByTheFirstField) {
    // The first byte in memory is the low byte of Data1: 0x08 < 0x2A < 0xD3.
    std::array<GUID, 3> ids{kConfigRead, kSection, kConfigWrite};
    std::sort(ids.begin(), ids.end(), GuidLess{});
    EXPECT_TRUE(IsEqualGUID(ids[0], kConfigWrite));
    EXPECT_TRUE(IsEqualGUID(ids[1], kSection));
    EXPECT_TRUE(IsEqualGUID(ids[2], kConfigRead));
}

TEST(GuidTest, InterfaceIdsAreTheSystemOnes) {
    const GUID unknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const GUID factory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    EXPECT_TRUE(IsEqualIID(uuidof<IUnknown>(), unknown));
    EXPECT_TRUE(IsEqualIID(uuidof<IClassFactory>(), factory));
    EXPECT_FALSE(IsEqualIID(uuidof<IUnknown>(), factory));
}

TEST(HresultTest, Win32ErrorsMapIntoTheWin32Facility) {
    struct Case {
        DWORD error;
        HRESULT expected;
    };
    const Case cases[] = {
        {ERROR_SUCCESS, S_OK},
        {ERROR_INVALID_PARAMETER, E_INVALIDARG},
        {ERROR_OUTOFMEMORY, E_OUTOFMEMORY},
        {ERROR_INVALID_DATA, static_cast<HRESULT>(0x8007000Du)},
        {ERROR_ACCESS_DENIED, E_ACCESSDENIED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HRESULT_FROM_WIN32(c.error), c.expected) << c.error;
    }
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

// An object built on a DOM interface or on IStream answers the same bases in every
// library: the public headers alone say what each interface extends.
TEST(InterfaceBases, ThePublicHeadersNameWhatEachInterfaceExtends) {
    using knobset::platform::answers;
    EXPECT_TRUE(answers<IXMLDOMNodeList>(uuidof<IDispatch>()));
    EXPECT_TRUE(answers<IXMLDOMNamedNodeMap>(uuidof<IDispatch>()));
    EXPECT_TRUE(answers<IXMLDOMElement>(uuidof<IXMLDOMNode>()));
    EXPECT_TRUE(answers<IXMLDOMDocument2>(uuidof<IDispatch>()));
    EXPECT_TRUE(answers<IStream>(uuidof<ISequentialStream>()));
    EXPECT_FALSE(answers<IXMLDOMNodeList>(uuidof<IXMLDOMNode>()));
}

} // namespace

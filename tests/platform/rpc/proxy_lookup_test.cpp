// The lookup over a proxy file's table, by binary search over the order of IID bytes.
#include "proxy_files_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace knobset::test;

// IIDs that differ in their first, middle and last bytes.
IID iid_with(std::uint8_t first, std::uint8_t last) {
    IID iid{};
    iid.Data1 = first; // the low byte of Data1 is the first byte in memory
    iid.Data3 = 0x4000;
    iid.Data4[7] = last;
    return iid;
}

TEST(ProxyLookup, FindsEveryInterfaceOfTheServersTable) {
    for (ULONG i = 0; i < sample_file.TableSize; ++i) {
        ULONG index = 99;
        EXPECT_TRUE(NdrProxyLookupInterface(&sample_file, *sample_interfaces[i].piid, &index));
        EXPECT_EQ(index, i);
    }
    ULONG index = 99;
    EXPECT_FALSE(NdrProxyLookupInterface(&sample_file, IID_Foreign, &index));
    EXPECT_FALSE(NdrProxyLookupInterface(&sample_file, IID_IUnknown, &index));
    EXPECT_EQ(index, 99u) << "a miss leaves the index alone";
}

// Tables of every size from empty to eight, so that the search meets even and odd
// halves; probes below, between and above the entries must all miss.
TEST(ProxyLookup, SearchesTablesOfEvenAndOddSize) {
    for (std::uint8_t size = 0; size <= 8; ++size) {
        std::vector<IID> iids;
        for (std::uint8_t i = 0; i < size; ++i) {
            iids.push_back(iid_with(static_cast<std::uint8_t>(10 * (i + 1)), i));
        }
        std::sort(iids.begin(), iids.end(), GuidLess{});
        std::vector<ProxyInterfaceInfo> entries;
        for (const IID& iid : iids) {
            entries.push_back({&iid, "I", 3, nullptr});
        }
        const ProxyFileInfo file{entries.data(), size};

        for (ULONG i = 0; i < size; ++i) {
            ULONG index = 99;
            EXPECT_TRUE(NdrProxyLookupInterface(&file, iids[i], &index)) << "size " << +size;
            EXPECT_EQ(index, i) << "size " << +size;
        }
        for (std::uint8_t probe = 5; probe <= 10 * size + 5; probe += 10) {
            ULONG index = 99;
            EXPECT_FALSE(NdrProxyLookupInterface(&file, iid_with(probe, 0), &index))
                << "size " << +size << " probe " << +probe;
        }
    }
}

TEST(ProxyLookup, RefusesMissingArguments) {
    ULONG index = 0;
    EXPECT_FALSE(NdrProxyLookupInterface(nullptr, IID_First, &index));
    EXPECT_FALSE(NdrProxyLookupInterface(&sample_file, IID_First, nullptr));
}

} // namespace

// Two processes give one key different hashes: which keys collide in a name index cannot
// be worked out ahead of the process that reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

std::string HashInAnotherProcess() {
    const std::unique_ptr<FILE, int (*)(FILE*)> probe(::popen(KNOBSET_KEY_HASH_PROBE, "r"),
                                                      ::pclose);
    char line[64] = {};
    if (!probe || !std::fgets(line, sizeof line, probe.get())) {
        return {};
    }
    return line;
}

TEST(KeyHash, DiffersFromProcessToProcess) {
    std::set<std::string> hashes;
    for (int i = 0; i < 3; ++i) {
        const std::string hash = HashInAnotherProcess();
        ASSERT_FALSE(hash.empty());
        hashes.insert(hash);
    }
    EXPECT_EQ(hashes.size(), 3u);
}

} // namespace

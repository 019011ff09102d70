// Prints the hash this process gives one key, for a test to compare across processes.
#include "key_hash.h"

#include <cstdio>

int main() {
    const WCHAR key[] = {'k', 'e', 'y', 0};
    std::printf("%016llx\n",
                static_cast<unsigned long long>(knobset::model::MeasureAndHash(key).hash));
    return 0;
}

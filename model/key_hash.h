// The hash a name index files a key under. The same units give the same value whether
// they come counted (an item's key) or NUL-terminated (a caller's text, measured in the
// same pass). Units are packed four to a 64-bit word and each word costs one folded
// multiply, so a short key costs a multiply or two instead of one per unit.
#pragma once

#include "counted_text.h"

#include <cstddef>
#include <cstdint>
#include <random>

namespace knobset::model {

struct MeasuredKey {
    WideView text;
    std::uint64_t hash;
};

namespace key_hash {

constexpr int kUnitsPerWord = 4;
constexpr std::uint64_t kBase = 0x243F6A8885A308D3u;
constexpr std::uint64_t kMultiplier = 0x9FB21C651E98DF25u;

// Where every hash starts, chosen once per process: keys that all land on one slot cannot
// be prepared in advance, so a file of such keys cannot make every insertion probe past
// all the keys before it. Without a source of randomness the fixed base stays.
inline std::uint64_t Seed() noexcept {
    static const std::uint64_t seed = []() noexcept {
        try {
            std::random_device random;
            return kBase ^ (std::uint64_t{random()} << 32 | random());
        } catch (...) {
            return kBase;
        }
    }();
    return seed;
}

// The high half of the 128-bit product folded into the low one, so that the word's high
// units reach the hash's low bits too.
inline std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) noexcept {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(hash ^ word) * static_cast<unsigned __int128>(kMultiplier);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t Place(WCHAR unit, std::size_t place) noexcept {
    return std::uint64_t{static_cast<std::uint16_t>(unit)} << (16 * place);
}

// The last word holds at most three units, so its top sixteen bits carry the length:
// keys that differ only in trailing NULs part.
inline std::uint64_t Finish(std::uint64_t hash, std::uint64_t partial,
                            std::size_t length) noexcept {
    return Mix(hash, partial ^ (static_cast<std::uint64_t>(length) << 48));
}

} // namespace key_hash

inline std::uint64_t HashOf(WideView key) noexcept {
    using namespace key_hash;
    std::uint64_t hash = Seed();
    std::size_t next = 0;
    for (; key.size() - next >= kUnitsPerWord; next += kUnitsPerWord) {
        std::uint64_t word = 0;
        for (int place = 0; place < kUnitsPerWord; ++place) {
            word |= Place(key[next + place], place);
        }
        hash = Mix(hash, word);
    }
    std::uint64_t partial = 0;
    for (std::size_t place = 0; next + place < key.size(); ++place) {
        partial |= Place(key[next + place], place);
    }
    return Finish(hash, partial, key.size());
}

// A caller's text up to its first NUL, with HashOf of it; never through a BSTR's length
// prefix: a host may hand over any NUL-terminated string marked VT_BSTR. A null text is
// empty.
inline MeasuredKey MeasureAndHash(const WCHAR* text) noexcept {
    using namespace key_hash;
    if (!text) {
        return {WideView(), HashOf(WideView())};
    }
    std::uint64_t hash = Seed();
    for (std::size_t length = 0;; length += kUnitsPerWord) {
        std::uint64_t word = 0;
        for (int place = 0; place < kUnitsPerWord; ++place) {
            if (text[length + place] == WCHAR{}) {
                return {WideView(text, length + place), Finish(hash, word, length + place)};
            }
            word |= Place(text[length + place], place);
        }
        hash = Mix(hash, word);
    }
}

} // namespace knobset::model

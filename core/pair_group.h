// The inner step shared by the byte rule and the UTF-8 fast path: four
// character indices looked up as two pairs in a table whose entries hold both
// outputs in their low bytes and the length in bits in the top byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vedomix {

// Writes the translation of at[0..4) to `o` and moves `o` past it; stores run
// up to 8 bytes past what is written. Loads and stores are what limit the
// callers' loops, so the two pairs go out as one 8-byte store when they fit;
// a group whose output is longer than 7 bytes (rare in text) stores them apart.
[[gnu::always_inline]] inline void WritePairGroup(const std::uint64_t* pairs,
                                                  const unsigned char* at, unsigned char*& o) {
    std::uint32_t key = 0;
    std::memcpy(&key, at, 4);
    const std::uint64_t a = pairs[key & 0xFFFFu];
    const std::uint64_t b = pairs[key >> 16];
    const unsigned bitsA = static_cast<unsigned>(a >> 56);
    const std::size_t bits = bitsA + static_cast<std::size_t>(b >> 56);
    if (bits <= 56) [[likely]] {
        // a's length byte lands past the output, b's is shifted out or past it.
        const std::uint64_t both = a | (b << bitsA);
        std::memcpy(o, &both, 8);
    } else {
        std::memcpy(o, &a, 8);
        std::memcpy(o + bitsA / 8, &b, 8);
    }
    o += bits / 8;
}

}  // namespace vedomix

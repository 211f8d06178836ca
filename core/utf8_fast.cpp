/*
 * Replaces characters by table: ASCII stays as it is, and each of 128 others becomes zero to three
 * bytes. For UTF-8 those are U+0400..U+047F, and the work has two stages: a squeezer brings each
 * character down to one byte in a small buffer, then Expand turns the buffer into output through
 * pair tables or, after the AVX-512 squeezer, byte planes. Single-byte text needs no squeezing and
 * goes straight to the planes. The constructors fill the tables, which translation only reads.
 * Both Translate methods may stop before the end of the input and report how far they came, so the
 * caller must finish the rest.
 */
#include "core/utf8_fast.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "core/pair_group.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VEDOMIX_UTF8_FAST_X86 1
#endif

namespace vedomix {
namespace {

// The table words hold output text with its first byte in the lowest bits and are copied to memory
// whole, so the bytes come out in order only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

// One setting for the whole process, read afresh by each On and Translate call. Relaxed order is
// enough, because it only picks a loop and publishes no other data.
std::atomic<Utf8FastLevel> g_level{Utf8FastLevel::Best};

// Characters squeezed before they are expanded: small enough to stay in the
// first-level cache, large enough that the switch between the loops is rare.
constexpr std::size_t kChunk = 4096;

// True for D0 and D1, which lead U+0400..U+043F and U+0440..U+047F: 128 code points in all, hence
// tables of 128 entries.
inline bool IsCyrillicLead(unsigned char b) { return (b & 0xFE) == 0xD0; }

#if defined(VEDOMIX_UTF8_FAST_X86)

// A squeezer turns text[i..n) into character indices in chars[0..count) and
// copies all-ASCII blocks met while nothing waits in `chars` straight to
// `out`. It returns where it stopped; `more` says that it stopped only to have
// `chars` expanded (full, or an ASCII block behind them), not at another shape.
using Squeezer = std::size_t (*)(const unsigned char* text, std::size_t n, std::size_t i,
                                 unsigned char* chars, std::size_t& count, unsigned char*& out,
                                 bool& more);

// A lead whose continuation was not taken produced nothing: the caller's
// general loop reads it again, with what follows it.
inline std::size_t BackOffLead(const unsigned char* text, std::size_t start, std::size_t i) {
    // The test against start keeps the step back within what this call consumed. A block may end
    // on a lead, which was dropped while its continuation lies in the next block; resuming on that
    // lead brings the pair together again.
    return i > start && IsCyrillicLead(text[i - 1]) ? i - 1 : i;
}

// For each mask of eight bytes, the positions of its set bits, first to last.
struct ShuffleTable {
    // Eight positions packed one to a byte, lowest first, ready to serve as half of a shuffle
    // index.
    std::uint64_t index[256];
    std::uint8_t size[256];
    // For m = 0b00001010 the set bits are 1 and 3, so index is 0x0301 and size is 2. The unused
    // upper positions stay 0 and select byte 0 again; that surplus lies past size and is
    // overwritten by the next store.
    constexpr ShuffleTable() : index(), size() {
        for (unsigned m = 0; m < 256; ++m) {
            std::uint64_t packed = 0;
            unsigned c = 0;
            for (unsigned b = 0; b < 8; ++b) {
                if ((m >> b) & 1) {
                    packed |= static_cast<std::uint64_t>(b) << (8 * c++);
                }
            }
            index[m] = packed;
            size[m] = static_cast<std::uint8_t>(c);
        }
    }
};
constexpr ShuffleTable kShuffle;

// Writes the bytes of `value` whose bits are set in the low sixteen of `keep`
// to chars[k..], in order, and moves k past them; stores run up to eight bytes
// past what is written.
__attribute__((target("ssse3"), always_inline)) inline void Pack16(__m128i value, unsigned keep,
                                                                   unsigned char* chars,
                                                                   std::size_t& k) {
    const unsigned lo = keep & 0xFF;
    const unsigned hi = (keep >> 8) & 0xFF;
    // Positions in the table run 0..7, so the upper half gets 8 added to each to address bytes
    // 8..15 of the value.
    const __m128i index = _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(kShuffle.index[hi]),
                                                      static_cast<long long>(kShuffle.index[lo])),
                                       _mm_set_epi64x(0x0808080808080808ll, 0));
    const __m128i packed = _mm_shuffle_epi8(value, index);
    // The two halves are stored separately because the second must begin right after the kept
    // bytes of the first, over its surplus.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(chars + k), packed);
    k += kShuffle.size[lo];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(chars + k), _mm_unpackhi_epi64(packed, packed));
    k += kShuffle.size[hi];
}

// Sixteen bytes at a time (SSSE3, for its byte shuffle).
__attribute__((target("ssse3"))) std::size_t SqueezeSsse3(const unsigned char* text, std::size_t n,
                                                          std::size_t i, unsigned char* chars,
                                                          std::size_t& count, unsigned char*& out,
                                                          bool& more) {
    const std::size_t start = i;
    const __m128i kFE = _mm_set1_epi8(static_cast<char>(0xFE));
    const __m128i kD0 = _mm_set1_epi8(static_cast<char>(0xD0));
    const __m128i kC0 = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i k80 = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i k3F = _mm_set1_epi8(0x3F);
    const __m128i k01 = _mm_set1_epi8(0x01);
    // Zero stands for a block that did not end with a lead, so the call has to begin on a
    // character boundary. A continuation as the very first byte then fails the shape test below.
    __m128i last = _mm_setzero_si128();
    std::size_t k = count;
    more = false;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int high = _mm_movemask_epi8(v);
        if (high == 0) {
            // Copying this block to out while characters wait in chars would put it ahead of them,
            // so the caller expands those first and comes back to the same block.
            if (k != 0) {
                more = true;
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            out += 16;
            last = v;
            continue;
        }
        // Each byte's predecessor: v moved up by one byte, with the last byte of the block before
        // filling position 0.
        const __m128i p = _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(last, 15));
        const __m128i leadV = _mm_cmpeq_epi8(_mm_and_si128(v, kFE), kD0);
        const int lead = _mm_movemask_epi8(leadV);
        const int cont = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, kC0), k80));
        const int prevLead = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(p, kFE), kD0));
        // Every non-ASCII byte must be a D0/D1 lead or a continuation, and the continuations must
        // stand exactly where a lead came just before. A lead in the last position is not judged
        // here but by the next block, or handed back by BackOffLead.
        if (high != (lead | cont) || cont != prevLead) {
            break;
        }
        // A continuation becomes 128 + its code point's offset from U+0400.
        const __m128i letter = _mm_or_si128(_mm_or_si128(k80, _mm_and_si128(v, k3F)),
                                            _mm_slli_epi16(_mm_and_si128(p, k01), 6));
        // As signed numbers the bytes from 0x80 up are negative, so this marks the non-ASCII ones.
        // The and/andnot pair below does the choosing, since a byte blend would need SSE4.1.
        const __m128i highV = _mm_cmplt_epi8(v, _mm_setzero_si128());
        const __m128i value =
            _mm_or_si128(_mm_andnot_si128(highV, v), _mm_and_si128(highV, letter));
        // Leads are dropped, leaving one byte per character. The bits above the sixteenth are set
        // by the inversion, but Pack16 masks them off.
        Pack16(value, ~static_cast<unsigned>(lead), chars, k);
        last = v;
        // Another block could add 16 characters, so the loop stops while they might not fit. This
        // block is already packed, and as break skips the loop's own increment, i is moved past it
        // here.
        if (k + 16 > kChunk) {
            i += 16;
            more = true;
            break;
        }
    }
    count = k;
    return BackOffLead(text, start, i);
}

__attribute__((target("avx2"))) std::size_t SqueezeAvx2(const unsigned char* text, std::size_t n,
                                                        std::size_t i, unsigned char* chars,
                                                        std::size_t& count, unsigned char*& out,
                                                        bool& more) {
    const std::size_t start = i;
    const __m256i kFE = _mm256_set1_epi8(static_cast<char>(0xFE));
    const __m256i kD0 = _mm256_set1_epi8(static_cast<char>(0xD0));
    const __m256i kC0 = _mm256_set1_epi8(static_cast<char>(0xC0));
    const __m256i k80 = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i k3F = _mm256_set1_epi8(0x3F);
    const __m256i k01 = _mm256_set1_epi8(0x01);
    __m256i last = _mm256_setzero_si256();
    std::size_t k = count;
    more = false;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        const auto high = static_cast<unsigned>(_mm256_movemask_epi8(v));
        if (high == 0) {
            if (k != 0) {
                more = true;
                break;
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
            out += 32;
            last = v;
            continue;
        }
        // Each byte with the one before it, across the halves and blocks.
        const __m256i p = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(last, v, 0x21), 15);
        const auto lead = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, kFE), kD0)));
        const auto cont = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, kC0), k80)));
        const auto prevLead = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(p, kFE), kD0)));
        if (high != (lead | cont) || cont != prevLead) {
            break;
        }
        // For D1 8F (U+044F) the continuation gives 0x80 | 0x0F and the low bit of the lead adds
        // 0x40: 0xCF, which is 128 + 0x4F. The shift works on 16-bit lanes, yet the one bit left
        // in each byte stays inside that byte.
        const __m256i letter = _mm256_or_si256(_mm256_or_si256(k80, _mm256_and_si256(v, k3F)),
                                               _mm256_slli_epi16(_mm256_and_si256(p, k01), 6));
        // The top bit of v itself makes the choice: ASCII bytes pass through and the others take
        // letter. What a lead gets here does not matter, since keep leaves it out.
        const __m256i value = _mm256_blendv_epi8(v, letter, v);
        const unsigned keep = ~lead;
        Pack16(_mm256_castsi256_si128(value), keep, chars, k);
        Pack16(_mm256_extracti128_si256(value, 1), keep >> 16, chars, k);
        last = v;
        if (k + 32 > kChunk) {
            i += 32;
            more = true;
            break;
        }
    }
    count = k;
    return BackOffLead(text, start, i);
}

// Sixty-four bytes at a time, the squeezing done by one compress instruction.
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) std::size_t SqueezeAvx512(
    const unsigned char* text, std::size_t n, std::size_t i, unsigned char* chars,
    std::size_t& count, unsigned char*& out, bool& more) {
    const std::size_t start = i;
    const __m512i kFE = _mm512_set1_epi8(static_cast<char>(0xFE));
    const __m512i kD0 = _mm512_set1_epi8(static_cast<char>(0xD0));
    const __m512i kC0 = _mm512_set1_epi8(static_cast<char>(0xC0));
    const __m512i k80 = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i k3F = _mm512_set1_epi8(0x3F);
    const __m512i k01 = _mm512_set1_epi8(0x01);
    std::uint64_t lastLead = 0;  // whether the block before ended with a lead
    std::size_t k = count;
    more = false;
    for (; i + 64 <= n; i += 64) {
        // A prefetch is only a hint and does not fault, so near the end it may name an address
        // past the text.
        _mm_prefetch(reinterpret_cast<const char*>(text + i) + 1024, _MM_HINT_T0);
        const __m512i v = _mm512_loadu_si512(text + i);
        const std::uint64_t high = _mm512_movepi8_mask(v);
        if (high == 0) {
            if (k != 0) {
                more = true;
                break;
            }
            _mm512_storeu_si512(out, v);
            out += 64;
            lastLead = 0;
            continue;
        }
        const std::uint64_t lead = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, kFE), kD0);
        const std::uint64_t cont = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, kC0), k80);
        // Shifting lead by one gives the places where continuations must be. A lead in bit 63
        // falls out of the shift and comes back through lastLead as bit 0 of the next block.
        if (high != (lead | cont) || cont != ((lead << 1) | lastLead)) {
            break;
        }
        // Each byte's predecessor; the first block has none of its own to read.
        const __m512i before = _mm512_maskz_loadu_epi8(
            i == start ? ~std::uint64_t{1} : ~std::uint64_t{0}, text + i - 1);
        const __m512i letter = _mm512_or_si512(_mm512_or_si512(k80, _mm512_and_si512(v, k3F)),
                                               _mm512_slli_epi16(_mm512_and_si512(before, k01), 6));
        const __m512i value = _mm512_mask_blend_epi8(high, v, letter);
        // All 64 bytes are stored, the kept ones first and zeros after them; k moves past the kept
        // ones alone, so the next store covers the zeros.
        _mm512_storeu_si512(chars + k, _mm512_maskz_compress_epi8(~lead, value));
        k += static_cast<std::size_t>(std::popcount(~lead));
        lastLead = lead >> 63;
        if (k + 64 > kChunk) {
            i += 64;
            more = true;
            break;
        }
    }
    count = k;
    return BackOffLead(text, start, i);
}

// Character q / 4 of a group of sixteen fills bytes q of four: which
// character, and which of its bytes.
struct Layout {
    alignas(64) unsigned char slot[64];
    alignas(64) unsigned char spread[4][64];
    constexpr Layout() : slot(), spread() {
        for (int q = 0; q < 64; ++q) {
            slot[q] = static_cast<unsigned char>(q & 3);
            for (int g = 0; g < 4; ++g) {
                // For g = 1 and q = 5 this is 16 + 1 = 17: byte 5 of the second group belongs to
                // character 17, and its slot is 1, the second byte of that character.
                spread[g][q] = static_cast<unsigned char>(16 * g + q / 4);
            }
        }
    }
};
constexpr Layout kLayout;

// Sixty-four characters at a time: their output bytes looked up in the
// planes, laid out four bytes a character, and the unused bytes squeezed out.
// The blocks that start before `whole` store all 64 bytes, the rest only
// their output (a masked store costs about half the loop's time again).
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2"))) std::size_t ExpandAvx512(
    const unsigned char (*planes)[128], const unsigned char* chars, std::size_t count,
    std::size_t whole, unsigned char*& out) {
    // Each plane of 128 bytes fills two registers, and the two-register lookup uses the low seven
    // bits of its index, so character 128 + k finds entry k. These aligned loads need the planes
    // on a 64-byte boundary.
    const __m512i p0lo = _mm512_load_si512(planes[0]);
    const __m512i p0hi = _mm512_load_si512(planes[0] + 64);
    const __m512i p1lo = _mm512_load_si512(planes[1]);
    const __m512i p1hi = _mm512_load_si512(planes[1] + 64);
    const __m512i p2lo = _mm512_load_si512(planes[2]);
    const __m512i p2hi = _mm512_load_si512(planes[2] + 64);
    const __m512i plo = _mm512_load_si512(planes[3]);
    const __m512i phi = _mm512_load_si512(planes[3] + 64);
    const __m512i slot = _mm512_load_si512(kLayout.slot);
    const auto& spread = kLayout.spread;
    // Bits 1, 5, 9 and so on, the second byte of every four; the mask below it marks the third.
    const __mmask64 second = 0x2222222222222222ull;
    const __mmask64 third = 0x4444444444444444ull;
    const __m512i k40 = _mm512_set1_epi8(0x40);
    const __m512i kOne = _mm512_set1_epi8(1);
    unsigned char* o = out;
    std::size_t j = 0;
    for (; j + 64 <= count; j += 64) {
        const __m512i c = _mm512_loadu_si512(chars + j);
        const __mmask64 letter = _mm512_movepi8_mask(c);
        const __m512i b0 =
            _mm512_mask_blend_epi8(letter, c, _mm512_permutex2var_epi8(p0lo, c, p0hi));
        const __m512i b1 = _mm512_maskz_permutex2var_epi8(letter, p1lo, c, p1hi);
        const __m512i b2 = _mm512_maskz_permutex2var_epi8(letter, p2lo, c, p2hi);
        const __m512i len =
            _mm512_mask_blend_epi8(letter, kOne, _mm512_permutex2var_epi8(plo, c, phi));
        for (int g = 0; g < 4; ++g) {
            const __m512i index = _mm512_load_si512(spread[g]);
            // Setting 0x40 in an index makes the lookup read b1 instead of b0, which fills the
            // second slots. The fourth slot gets a copy of b0, but no length exceeds 3, so it is
            // squeezed out.
            __m512i v = _mm512_permutex2var_epi8(
                b0, _mm512_mask_blend_epi8(second, index, _mm512_or_si512(index, k40)), b1);
            v = _mm512_mask_permutexvar_epi8(v, third, index, b2);
            const __m512i lengths = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, len);
            // A length of 2 keeps slots 0 and 1; a length of 0 keeps none, and the character
            // vanishes from the output.
            const __mmask64 keep = _mm512_cmplt_epu8_mask(slot, lengths);
            const int written = std::popcount(static_cast<std::uint64_t>(keep));
            const __m512i packed = _mm512_maskz_compress_epi8(keep, v);
            if (j < whole) {
                _mm512_storeu_si512(o, packed);
            } else {
                // A group writes at most 16 * 3 = 48 bytes, so the shift stays below 64 and the
                // mask covers exactly those bytes.
                _mm512_mask_storeu_epi8(o, (std::uint64_t{1} << written) - 1, packed);
            }
            o += written;
        }
    }
    out = o;
    // A multiple of 64; the characters from j on are left to the caller.
    return j;
}

// The level is an upper limit: when the processor lacks what it names, the choice falls to the
// next narrower loop, down to none. The processor is asked once, on the first call.
Squeezer ChooseSqueezer(Utf8FastLevel level) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 = __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vbmi2") &&
                               __builtin_cpu_supports("avx512vbmi");
    if (level == Utf8FastLevel::Off) {
        return nullptr;
    }
    if ((level == Utf8FastLevel::Best || level == Utf8FastLevel::Avx512) && avx512) {
        return SqueezeAvx512;
    }
    if (level != Utf8FastLevel::Ssse3 && avx2) {
        return SqueezeAvx2;
    }
    return ssse3 ? SqueezeSsse3 : nullptr;  // SSE2 alone: the caller's own loop
}

#endif

}  // namespace

void SetUtf8FastLevel(Utf8FastLevel level) { g_level.store(level, std::memory_order_relaxed); }

Utf8FastPath::Utf8FastPath(const std::array<std::string, 128>& cyrillic) {
    for (unsigned c = 0; c < 128; ++c) {
        // An entry holds the output in its low 56 bits and the length of that output, in bits, in
        // its top byte.
        single_[c] = c | (std::uint64_t{8} << 56);
    }
    for (unsigned k = 0; k < 128; ++k) {
        const std::string& text = cyrillic[k];
        // Two outputs of three bytes make six, which fit under the length byte of a pair entry,
        // and the planes too have room for three.
        if (text.size() > 3) {
            return;  // pairs_ stays empty: the path is off
        }
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, text.data(), text.size());
        for (std::size_t t = 0; t < text.size(); ++t) {
            planes_[t][k] = static_cast<unsigned char>(text[t]);
        }
        planes_[3][k] = static_cast<unsigned char>(text.size());
        single_[128 + k] = bytes | (static_cast<std::uint64_t>(8 * text.size()) << 56);
    }
    pairs_.resize(256 * 256);
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::uint64_t a = single_[first];
            const std::uint64_t b = single_[second];
            const unsigned bitsA = static_cast<unsigned>(a >> 56);
            const unsigned bitsB = static_cast<unsigned>(b >> 56);
            const std::uint64_t low = (std::uint64_t{1} << 56) - 1;
            // With 0x61 first and the bytes 79 61 second: 0x61 | (0x6179 << 8) = 0x617961, and the
            // lengths 8 + 16 give 24 bits.
            const std::uint64_t both = (a & low) | ((b & low) << bitsA);
            // The first character is the low byte of the index, the order in which a 16-bit
            // little-endian read of two neighbouring characters gives them.
            pairs_[first | (second << 8)] =
                both | (static_cast<std::uint64_t>(bitsA + bitsB) << 56);
        }
    }
}

void Utf8FastPath::Expand(const unsigned char* chars, std::size_t count, unsigned char*& out,
                          bool wide) const {
    std::size_t j = 0;
#if defined(VEDOMIX_UTF8_FAST_X86)
    if (wide) {
        // Passing count as the limit makes every block store full 64-byte groups, so out needs
        // room beyond the bytes it finally counts. The loops below take the fewer than 64
        // characters that remain.
        j = ExpandAvx512(planes_, chars, count, count, out);
    }
#else
    (void)wide;
#endif
    const std::uint64_t* pairs = pairs_.data();
    unsigned char* o = out;
    // Four characters a step, as in the byte rule.
    for (; j + 32 <= count; j += 32) {
#pragma GCC unroll 8
        for (std::size_t g = 0; g < 32; g += 4) {
            WritePairGroup(pairs, chars + j + g, o);
        }
    }
    for (; j + 4 <= count; j += 4) {
        WritePairGroup(pairs, chars + j, o);
    }
    for (; j < count; ++j) {
        // The top byte counts bits, so a shift by 59 instead of 56 divides by eight: 24 bits
        // advance o by 3. All eight bytes are stored, the length byte too, and whatever lies past
        // the output is overwritten next or left beyond out.
        const std::uint64_t e = single_[chars[j]];
        std::memcpy(o, &e, 8);
        o += e >> 59;
    }
    out = o;
}

ByteFastPath::ByteFastPath(const std::array<std::string, 128>& high) {
    for (unsigned k = 0; k < 128; ++k) {
        if (high[k].size() > 3) {
            return;
        }
        for (std::size_t t = 0; t < high[k].size(); ++t) {
            planes_[t][k] = static_cast<unsigned char>(high[k][t]);
        }
        planes_[3][k] = static_cast<unsigned char>(high[k].size());
        // A single empty replacement clears this for good, because input can then shrink and the
        // room left in out no longer follows from the input still to come.
        nonEmpty_ = nonEmpty_ && !high[k].empty();
    }
#if defined(VEDOMIX_UTF8_FAST_X86)
    // The three features ExpandAvx512 needs beyond the foundation set; there is no narrower loop
    // for byte text.
    on_ = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
          __builtin_cpu_supports("avx512vbmi2");
#endif
}

// Returns how many bytes of in were translated, a multiple of 64 and possibly 0. With n = 200 and
// no empty replacement, the blocks at 0 and 64 store whole, the one at 128 stores only its output,
// and the last 8 bytes are left to the caller.
std::size_t ByteFastPath::Translate(const unsigned char* in, std::size_t n,
                                    unsigned char*& out) const {
#if defined(VEDOMIX_UTF8_FAST_X86)
    // The comparison relies on the order of the enumerators: it lets through Avx512 and whatever
    // ranks above it.
    if (on_ && g_level.load(std::memory_order_relaxed) >= Utf8FastLevel::Avx512) {
        // Where every byte gives one or more, the output still to come
        // holds a whole store until the last two blocks.
        return ExpandAvx512(planes_, in, n, nonEmpty_ && n > 128 ? n - 128 : 0, out);
    }
#else
    (void)in;
    (void)n;
    (void)out;
#endif
    return 0;
}

bool Utf8FastPath::On() const {
#if defined(VEDOMIX_UTF8_FAST_X86)
    return !pairs_.empty() && ChooseSqueezer(g_level.load(std::memory_order_relaxed)) != nullptr;
#else
    return false;
#endif
}

// Starts at text[at], which must begin a character, and returns the index of the first byte not
// translated: a shape the squeezer does not take, or a tail shorter than its block.
std::size_t Utf8FastPath::Translate(const unsigned char* text, std::size_t n, std::size_t at,
                                    unsigned char*& out) const {
#if defined(VEDOMIX_UTF8_FAST_X86)
    if (pairs_.empty()) {
        return at;
    }
    // Read once, so that the same squeezer serves the whole call even if the level is changed
    // meanwhile.
    const Squeezer squeeze = ChooseSqueezer(g_level.load(std::memory_order_relaxed));
    if (squeeze == nullptr) {
        return at;
    }
    alignas(32) unsigned char chars[kChunk + 32];
    std::size_t i = at;
    for (bool more = true; more;) {
        // Expand empties the buffer each round, so an ASCII block that stopped the squeezer is met
        // again with nothing waiting and is copied directly. The last round, where more is false,
        // still expands what was gathered before the stop.
        std::size_t count = 0;
        i = squeeze(text, n, i, chars, count, out, more);
        Expand(chars, count, out, squeeze == SqueezeAvx512);
    }
    return i;
#else
    (void)text;
    (void)n;
    (void)out;
    return at;
#endif
}

}  // namespace vedomix

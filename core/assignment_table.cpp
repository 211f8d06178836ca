#include "core/assignment_table.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/codepage.h"
#include "core/letters.h"

namespace vedomix {
namespace {

using Texts = std::array<std::string_view, kEntryCount>;

constexpr AssignmentTable BuildTable(const Texts& texts) {
    AssignmentTable table{};
    for (int i = 0; i < kEntryCount; ++i) {
        table[i] = MakeReplacement(texts[i]);
    }
    return table;
}

// Index order: Ё, ё, А..Я, а..я.
// clang-format off
constexpr Texts kDefaultTexts = {
    "Yo", "yo",                                                        //
    "A",  "B",  "V",  "G", "D",  "E", "J",  "Z",  "I",  "Y",  "K",     //
    "L",  "M",  "N",  "O", "P",  "R", "S",  "T",  "U",  "F",  "H",     //
    "Ts", "Ch", "Sh", "Sch", "'", "Y", "'", "E",  "Yu", "Ya",          //
    "a",  "b",  "v",  "g", "d",  "e", "j",  "z",  "i",  "y",  "k",     //
    "l",  "m",  "n",  "o", "p",  "r", "s",  "t",  "u",  "f",  "h",     //
    "ts", "ch", "sh", "sch", "'", "y", "'", "e",  "yu", "ya",          //
};

constexpr Texts kLookalikeTexts = {
    "E",  "e",                                                            //
    "A",  "6",  "B",   "r",   "D",  "E",  ">|<", "3",  "u",  "Y",  "K",   //
    "/\\", "M", "H",   "O",   "n",  "P",  "C",   "T",  "Y",  "qp", "X",   //
    "Ts", "Ch", "III", "Sch", "^b", "bI", "b",   "E",  "Yu", "9I",        //
    "a",  "6",  "B",   "r",   "g",  "e",  ">|<", "3",  "u",  "y",  "K",   //
    "/\\", "M", "H",   "o",   "n",  "p",  "c",   "m",  "y",  "qp", "x",   //
    "ts", "ch", "III", "sch", "^b", "bI", "b",   "e",  "yu", "9I",        //
};

// clang-format on

}  // namespace

const AssignmentTable DefaultTable = BuildTable(kDefaultTexts);
const AssignmentTable LookalikeTable = BuildTable(kLookalikeTexts);

const AssignmentTable* BuiltInTable(std::string_view name) {
    if (name == kDefaultAssignmentName) {
        return &DefaultTable;
    }
    if (name == kLookalikeAssignmentName) {
        return &LookalikeTable;
    }
    return nullptr;
}

// --- Letters a table has no entry for --------------------------------------------

namespace {

using letters::KindOf;

bool IsCyrillic(char32_t c) { return c >= 0x400 && c <= 0x52F; }

bool UncoveredCyrillic(char32_t c) {
    if (!IsCyrillic(c) || !letters::IsLetter(KindOf(c))) {
        return false;
    }
    const int byte = UnicodeToCp1251(static_cast<char16_t>(c));
    return byte < 0 || LetterIndex(static_cast<unsigned char>(byte)) < 0;
}

}  // namespace

std::size_t CountUncovered(std::u16string_view text) {
    static const std::array<std::uint8_t, 0x130> kUncovered = [] {
        std::array<std::uint8_t, 0x130> t{};
        for (std::size_t k = 0; k < t.size(); ++k) {
            t[k] = UncoveredCyrillic(static_cast<char32_t>(0x400 + k)) ? 1 : 0;
        }
        return t;
    }();
    auto uncovered = [&](char16_t c) -> std::size_t {
        const unsigned k = static_cast<unsigned>(c) - 0x400;
        return k < kUncovered.size() ? kUncovered[k] : 0;
    };
    // Blocks of nothing but characters below the Cyrillic block and А..я,
    // the most of any Russian text, are passed over whole.
    constexpr std::size_t kBlock = 16;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        bool other = false;
        for (std::size_t j = 0; j < kBlock; ++j) {
            const unsigned c = text[i + j];
            other |= c >= 0x400 && c - 0x410 >= 0x40;
        }
        if (other) {
            for (std::size_t j = 0; j < kBlock; ++j) {
                count += uncovered(text[i + j]);
            }
        }
    }
    for (; i < text.size(); ++i) {
        count += uncovered(text[i]);
    }
    return count;
}

namespace {

// Bytes at which a run of ASCII ends: 8 at a time while none has its high bit.
inline std::size_t SkipAscii(const unsigned char* bytes, std::size_t i, std::size_t n) {
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        if ((w & 0x8080808080808080ull) != 0) {
            return i + (std::countr_zero(w & 0x8080808080808080ull) >> 3);
        }
        i += 8;
    }
    while (i < n && bytes[i] < 0x80) {
        ++i;
    }
    return i;
}

}  // namespace

std::size_t CountUncoveredUtf8(const unsigned char* bytes, std::size_t n) {
    // Cyrillic letters are the two-byte sequences D0 80 .. D4 AF; one flag
    // per two-byte sequence C0 80 .. DF BF.
    static const std::array<std::uint8_t, 32 * 64> kUncovered = [] {
        std::array<std::uint8_t, 32 * 64> t{};
        for (std::size_t k = 0; k < t.size(); ++k) {
            t[k] = UncoveredCyrillic(static_cast<char32_t>(k)) ? 1 : 0;
        }
        return t;
    }();
    std::size_t count = 0;
#if defined(__SSE2__)
    // Every lead byte D0..D4 starts a sequence of its own (no continuation
    // byte is one), so only those need a look: the output of a rule, mostly
    // Latin with punctuation from elsewhere, has few.
    const __m128i low = _mm_set1_epi8(static_cast<char>(0xD0));
    const __m128i span = _mm_set1_epi8(4);
    std::size_t i = 0;
    while (i < n) {
        if (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i t = _mm_sub_epi8(v, low);
            const int leads = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, span), t));
            if (leads == 0) {
                i += 16;
                continue;
            }
            i += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(leads)));
        }
        const unsigned char lead = bytes[i];
        if (lead >= 0xD0 && lead <= 0xD4 && i + 1 < n && (bytes[i + 1] & 0xC0) == 0x80) {
            count += kUncovered[((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F)];
            i += 2;
        } else {
            ++i;
        }
    }
#else
    std::size_t i = SkipAscii(bytes, 0, n);
    while (i < n) {
        const unsigned char lead = bytes[i];
        if ((lead & 0xE0) == 0xC0 && i + 1 < n && (bytes[i + 1] & 0xC0) == 0x80) {
            count += kUncovered[((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F)];
            i += 2;
        } else {
            ++i;
        }
        if (i < n && bytes[i] < 0x80) {
            i = SkipAscii(bytes, i, n);
        }
    }
#endif
    return count;
}

bool WritesUncoveredLetters(const AssignmentTable& table) {
    for (const Replacement& entry : table) {
        const std::string_view text = ReplacementText(entry);
        if (CountUncoveredCp1251(reinterpret_cast<const unsigned char*>(text.data()), text.size()) >
            0) {
            return true;
        }
    }
    return false;
}

std::size_t CountUncoveredCp1251(const unsigned char* bytes, std::size_t n) {
    static const std::array<std::uint8_t, 256> kUncovered = [] {
        std::array<std::uint8_t, 256> t{};
        for (int b = 0x80; b < 0xC0; ++b) {
            t[b] = UncoveredCyrillic(Cp1251ToUnicode(static_cast<unsigned char>(b))) ? 1 : 0;
        }
        return t;
    }();
    std::size_t count = 0;
    std::size_t i = SkipAscii(bytes, 0, n);
    while (i < n) {
        count += kUncovered[bytes[i]];
        ++i;
        if (i < n && bytes[i] < 0x80) {
            i = SkipAscii(bytes, i, n);
        }
    }
    return count;
}

}  // namespace vedomix

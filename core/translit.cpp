#include "core/translit.h"

#include <bit>
#include <cstring>

#include "core/codepage.h"
#include "core/compose.h"
#include "core/pair_group.h"

namespace vedomix {
namespace {

// The packed entries are stored as little-endian words.
static_assert(std::endian::native == std::endian::little);

inline void Store4(unsigned char* at, std::uint64_t entry) {
    const auto bytes = static_cast<std::uint32_t>(entry);
    std::memcpy(at, &bytes, 4);
}

}  // namespace

ByteTransliterator::ByteTransliterator(const AssignmentTable& table) {
    for (int b = 0; b < 256; ++b) {
        std::array<unsigned char, 4> chunk{static_cast<unsigned char>(b), 0, 0, 0};
        std::uint8_t length = 1;
        const int index = LetterIndex(static_cast<unsigned char>(b));
        if (index >= 0) {
            const std::string_view text = ReplacementText(table[index]);
            std::memcpy(chunk.data(), text.data(), text.size());
            length = static_cast<std::uint8_t>(text.size());
        }
        std::uint32_t packed = 0;
        std::memcpy(&packed, chunk.data(), 4);
        entries_[b] = packed | (static_cast<std::uint64_t>(length) << 32);
    }
    std::array<std::string, 128> high;
    for (unsigned k = 0; k < 128; ++k) {
        high[k].assign(reinterpret_cast<const char*>(&entries_[128 + k]), entries_[128 + k] >> 32);
    }
    fast_ = ByteFastPath(high);
    pairs_.resize(256 * 256);
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::uint64_t a = entries_[first];
            const std::uint64_t b = entries_[second];
            const unsigned lengthA = static_cast<unsigned>(a >> 32);
            const unsigned lengthB = static_cast<unsigned>(b >> 32);
            const std::uint64_t bytesA = a & ((std::uint64_t{1} << (8 * lengthA)) - 1);
            // Both padded with zeros: the loop ORs two pair entries together.
            const std::uint64_t bytesB = b & ((std::uint64_t{1} << (8 * lengthB)) - 1);
            std::uint64_t both = bytesA | (bytesB << (8 * lengthA));
            both &= (std::uint64_t{1} << 48) - 1;
            unsigned char key[2] = {static_cast<unsigned char>(first),
                                    static_cast<unsigned char>(second)};
            std::uint16_t index = 0;
            std::memcpy(&index, key, 2);
            pairs_[index] = both | (static_cast<std::uint64_t>(8 * (lengthA + lengthB)) << 56);
        }
    }
}

std::size_t ByteTransliterator::Translate(const unsigned char* in, std::size_t n,
                                          unsigned char* out) const {
    const std::uint64_t* table = entries_.data();
    const std::uint64_t* pairs = pairs_.data();
    unsigned char* o = out;
    std::size_t i = fast_.Translate(in, n, o);
    // Four bytes at a time (see WritePairGroup); sixteen groups per iteration
    // keep the loads running ahead.
    for (; i + 64 <= n; i += 64) {
#pragma GCC unroll 16
        for (std::size_t g = 0; g < 64; g += 4) {
            WritePairGroup(pairs, in + i + g, o);
        }
    }
    for (; i + 4 <= n; i += 4) {
        WritePairGroup(pairs, in + i, o);
    }
    for (; i < n; ++i) {
        const std::uint64_t e = table[in[i]];
        Store4(o, e);
        o += e >> 32;
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t ByteTransliterator::OutputSize(const unsigned char* in, std::size_t n) const {
    const std::uint64_t* pairs = pairs_.data();
    std::size_t total = 0;
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        std::uint16_t key;
        std::memcpy(&key, in + i, 2);
        total += pairs[key] >> 59;  // the length in bits, as bytes
    }
    if (i < n) {
        total += entries_[in[i]] >> 32;
    }
    return total;
}

std::string ByteTransliterator::Translate(std::string_view in) const {
    // Sized exactly (the stores run up to 8 bytes past the end), so that no
    // page beyond the translation is ever touched.
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    std::string out(OutputSize(bytes, in.size()) + 8, '\0');
    const std::size_t n = Translate(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                                    reinterpret_cast<unsigned char*>(out.data()));
    out.resize(n);
    return out;
}

UnicodeTransliterator::UnicodeTransliterator(const AssignmentTable& table) : wide_(kSize) {
    // Every unit is its own output of length 1, except the letters of code
    // page 1251, which are found from their bytes (each letter has one byte).
    constexpr std::uint64_t kOne = std::uint64_t{16} << 56;
    for (std::size_t k = 0; k < kSize; ++k) {
        wide_[k] = k | kOne;
    }
    for (int b = 0; b < 256; ++b) {
        const int index = LetterIndex(static_cast<unsigned char>(b));
        if (index < 0) {
            continue;
        }
        const std::string_view text = ReplacementText(table[index]);
        // Padded with zeros, an empty entry too: the loop ORs entries together.
        std::array<char16_t, 4> chunk{};
        for (std::size_t i = 0; i < text.size(); ++i) {
            chunk[i] = Cp1251ToUnicode(static_cast<unsigned char>(text[i]));
        }
        std::uint64_t packed = 0;
        std::memcpy(&packed, chunk.data(), 6);
        const std::uint64_t length = text.size();
        wide_[Cp1251ToUnicode(static_cast<unsigned char>(b))] = packed | ((16 * length) << 56);
    }
}

std::size_t UnicodeTransliterator::Translate(const char16_t* in, std::size_t n,
                                             char16_t* out) const {
    const std::uint64_t* table = wide_.data();
    constexpr std::uint64_t kLow48 = (std::uint64_t{1} << 48) - 1;
    char16_t* o = out;
    std::size_t i = 0;
    // Two characters joined into one 8-byte store, as in the byte rule; a pair
    // whose output is longer than four units stores its halves apart.
    const auto pair = [table, &o](const char16_t* at) {
        const std::uint64_t a = table[at[0]];
        const std::uint64_t b = table[at[1]];
        const unsigned bitsA = static_cast<unsigned>(a >> 56);
        const std::size_t bits = bitsA + static_cast<std::size_t>(b >> 56);
        if (bits <= 64) [[likely]] {
            const std::uint64_t both = (a & kLow48) | (b << bitsA);
            std::memcpy(o, &both, 8);
        } else {
            std::memcpy(o, &a, 8);
            std::memcpy(o + bitsA / 16, &b, 8);
        }
        o += bits / 16;
    };
    for (; i + 16 <= n; i += 16) {
#pragma GCC unroll 8
        for (std::size_t k = 0; k < 16; k += 2) {
            pair(in + i + k);
        }
    }
    for (; i + 2 <= n; i += 2) {
        pair(in + i);
    }
    if (i < n) {
        const std::uint64_t e = table[in[i]];
        std::memcpy(o, &e, 8);
        o += e >> 60;
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t UnicodeTransliterator::OutputSize(const char16_t* in, std::size_t n) const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = in[i];
        total += static_cast<std::size_t>(wide_[c] >> 60);  // the length in bits, as units
    }
    return total;
}

std::u16string UnicodeTransliterator::Translate(std::u16string_view in) const {
    if (FindDecomposedCyrillic(in.data(), in.size()) != in.size()) [[unlikely]] {
        return Translate(std::u16string_view(ComposeCyrillic(in)));  // once: none are left
    }
    std::u16string out(OutputSize(in.data(), in.size()) + kSlack, u'\0');
    out.resize(Translate(in.data(), in.size(), out.data()));
    return out;
}

}  // namespace vedomix

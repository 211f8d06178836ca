// The per-letter rule on the common shape of Russian UTF-8 text: ASCII and
// the two-byte letters U+0400..U+047F (lead byte D0 or D1). Vector code finds
// runs of that shape and squeezes each letter to one byte of its own (an index
// into a table of 256 characters); a table of character pairs then writes the
// translation. Anything else stops the run where it begins, on a whole
// sequence, and the caller's general loop takes over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vedomix {

enum class Utf8FastLevel {
    Off,     // every byte the general way
    Ssse3,   // sixteen bytes at a time
    Avx2,    // thirty-two bytes at a time, where the processor has it
    Avx512,  // sixty-four, with a compress instruction (AVX-512 VBMI2)
    Best,    // the best the processor has (the default)
};

// For tests and measurements: the level every Utf8FastPath uses from now on.
// Levels the processor lacks fall back to the next one below.
void SetUtf8FastLevel(Utf8FastLevel level);

class Utf8FastPath {
public:
    Utf8FastPath() = default;

    // cyrillic[k] is the UTF-8 translation of U+0400 + k; ASCII passes
    // unchanged. A translation longer than three bytes leaves the path off.
    explicit Utf8FastPath(const std::array<std::string, 128>& cyrillic);

    // Translates text[at..n) for as long as it keeps the shape, writing to
    // `out`; stores run up to 64 bytes past what is written, within the room
    // Utf8Transliterator::MaxOutputSize gives. Returns where it stopped,
    // always at the start of a sequence; `at` itself when the path is off or the text at `at` has
    // another shape. text[at - 1], when it exists, must end a whole sequence.
    std::size_t Translate(const unsigned char* text, std::size_t n, std::size_t at,
                          unsigned char*& out) const;

    // Whether Translate does anything, with this table and at the level set.
    bool On() const;

private:
    std::size_t Squeeze(const unsigned char* text, std::size_t n, std::size_t at,
                        unsigned char*& out) const;
    void Expand(const unsigned char* chars, std::size_t count, unsigned char*& out,
                bool wide) const;

    // Per character index (0..127 ASCII, 128 + k for U+0400 + k): low bytes
    // the output, top byte its length in bits.
    std::array<std::uint64_t, 256> single_{};
    // Indexed by two character indices as they lie in memory: both outputs
    // one after the other, top byte the length in bits (at most 48).
    std::vector<std::uint64_t> pairs_;
    // The same 128 letters as planes for vector look-ups: the first, second
    // and third output byte of each, and its length.
    alignas(64) unsigned char planes_[4][128] = {};
};

// The per-byte rule of code page 1251 by the same vector look-ups, where the
// processor has AVX-512 VBMI2 and the level allows it.
class ByteFastPath {
public:
    ByteFastPath() = default;

    // high[k] is the translation of byte 128 + k; bytes below pass unchanged.
    // A translation longer than three bytes leaves the path off.
    explicit ByteFastPath(const std::array<std::string, 128>& high);

    // Translates a prefix of in[0..n) (a multiple of 64 bytes, maybe none)
    // to `out`, writing nothing past its output; returns its length.
    std::size_t Translate(const unsigned char* in, std::size_t n, unsigned char*& out) const;

private:
    bool on_ = false;
    bool nonEmpty_ = true;  // no byte translates to nothing
    alignas(64) unsigned char planes_[4][128] = {};
};

}  // namespace vedomix

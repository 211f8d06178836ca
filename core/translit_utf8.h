// The per-letter rule straight on UTF-8 bytes, with no UTF-16 in between.
// Russian letters are two-byte sequences (D0/D1 xx), so one table over every
// two-byte sequence does the work; runs of ASCII are copied eight bytes at a
// time. Invalid bytes become U+FFFD (one per maximal invalid subpart) and are
// counted, so nothing is replaced in silence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/assignment_table.h"
#include "core/utf8_fast.h"

namespace vedomix {

class Utf8Transliterator {
public:
    explicit Utf8Transliterator(const AssignmentTable& table);

    // Room the output of n input bytes may need: a letter of two bytes can
    // become three characters of three bytes each, and stores run 16 bytes
    // past the end.
    static constexpr std::size_t MaxOutputSize(std::size_t n) { return 5 * n + 32; }

    struct Result {
        std::size_t produced = 0;  // bytes written
        std::size_t consumed = 0;  // input bytes used
        std::size_t invalid = 0;   // U+FFFD written for invalid input
    };

    // Translates in[0..n). With `final` false, an unfinished sequence at the
    // very end is left unconsumed, so a stream can be cut anywhere; with
    // `final` true, it becomes U+FFFD.
    Result Translate(const unsigned char* in, std::size_t n, unsigned char* out, bool final) const;

    std::string Translate(std::string_view in, std::size_t* invalid = nullptr) const;

    // Where an independent translation of text[start..size) must begin so
    // that it agrees with one pass over the whole text: after the sequence, if
    // any, that starts before `start` and reaches past it. Looks at most three
    // bytes back and three ahead.
    static std::size_t SyncPoint(const unsigned char* text, std::size_t start, std::size_t size);

private:
    bool General(const unsigned char* in, std::size_t n, std::size_t stop, bool final,
                 std::size_t& at, unsigned char*& to, std::size_t& invalid, bool& decomposed) const;
    void Fast(const unsigned char* in, std::size_t n, std::size_t& at, unsigned char*& to) const;

    struct Entry {
        unsigned char bytes[15];
        std::uint8_t length;
    };
    // Indexed by the low five bits of the lead byte and the low six bits of
    // the continuation byte: every sequence C0 xx .. DF xx. Lead bytes C0 and
    // C1 (overlong) never reach the table.
    std::array<Entry, 32 * 64> two_{};
    // For the branch-free loop, indexed by two input bytes as they lie in
    // memory: low 56 bits the output of the first byte's sequence (nothing
    // for a continuation byte), top byte its length. Empty when some letter
    // needs more than seven bytes.
    std::vector<std::uint64_t> pairs_;
    Utf8FastPath fast_;  // ASCII and the two-byte letters, vector code
};

// The length of the longest prefix of data[0..n) that ends on a whole UTF-8
// sequence, for a stream cut anywhere: the rest is kept for the next read.
// Only a lead byte among the last three whose sequence runs past the end is
// held back, with what follows it.
std::size_t CompleteUtf8Prefix(const unsigned char* data, std::size_t n);

}  // namespace vedomix

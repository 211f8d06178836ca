// Where an input may be cut so that its pieces, translated one by one, give
// what one pass over the whole input gives. A system reads a word and its
// neighbours, so a piece may end only just after a character at which the
// rules forget everything before it: any character that is not part of a
// word (no letter, digit, apostrophe, combining mark or hyphen) on the way
// to Latin, white space on the way back (where signs belong to words). The
// end of the input is such a place too.
#pragma once

#include <array>
#include <cstddef>

namespace vedomix {

// The bytes a piece is made of: UTF-8, or one byte a character of code page
// 1251 or 866.
enum class PieceBytes { Utf8, Cp1251, Cp866 };

class PieceCuts {
public:
    PieceCuts(PieceBytes bytes, bool reverse);

    // The last place in text[0..n) after which a piece may end, 0 when none.
    std::size_t Last(const unsigned char* text, std::size_t n) const;
    // The first such place in (from, to], or 0 when there is none; text
    // holds `size` bytes (to <= size), and may be read before `from` to find
    // where a character begins.
    std::size_t First(const unsigned char* text, std::size_t from, std::size_t to,
                      std::size_t size) const;
    // Whether a piece may end just after text[at - 1].
    bool After(const unsigned char* text, std::size_t at, std::size_t size) const;
    // Whether a piece may end just after the character c.
    bool Safe(char32_t c) const;

private:
    bool utf8_;
    bool reverse_;
    std::array<bool, 256> safeByte_{};  // by the byte, for the single-byte code pages and ASCII
};

}  // namespace vedomix

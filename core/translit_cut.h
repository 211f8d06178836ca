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
    // Whether a piece may end just after text[at - 1].
    bool After(const unsigned char* text, std::size_t at, std::size_t size) const;
    // Whether a piece may end just after the character c.
    bool Safe(char32_t c) const;

    // The longest stretch of text from one place where a piece may end to
    // the next that a piece always takes whole, on every path: a slice of
    // the filter and its margin. Only a longer word is cut, where a
    // character ends.
    static constexpr std::size_t kRoom = (512 << 10) + 1024;

    // Where the piece that goes on through text[0..n) ends, text beginning
    // where a piece begins (or kRoom bytes or more before its end): the last
    // place after which a piece may end; 0 when there is none and n is less
    // than kRoom, so the word may still end later and what there is waits;
    // else where a character ends at or before kRoom.
    std::size_t End(const unsigned char* text, std::size_t n) const;
    // Where the pieces on either side of `at` meet: End of the last kRoom
    // bytes before it, or of all of them when text[0] is the input's first.
    // Every caller that sees those bytes finds the same place, at or before
    // `at`, whatever else it sees.
    std::size_t Meet(const unsigned char* text, std::size_t at) const;
    // Whether text[0..at), less than kRoom bytes and not from the input's
    // start, is enough to know Meet(text, at) as more bytes before would
    // give it: a place to cut lies far enough inside them.
    bool Decides(const unsigned char* text, std::size_t at) const;

private:
    bool utf8_;
    bool reverse_;
    std::array<bool, 256> safeByte_{};  // by the byte, for the single-byte code pages and ASCII
};

}  // namespace vedomix

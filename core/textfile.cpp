/*
 * Converts between file bytes in code page 1251, code page 866 or UTF-8 and UTF-16 text in memory,
 * settling line ends on the way. The DecodeText functions share one templated loop, whose output
 * buffer needs one unit per input byte; the forms that return a string allocate that and trim it.
 * Code page 866 is reached through 1251 in both directions. The detection functions examine raw
 * bytes and give a format that DecodeDocument and EncodeDocument accept. For temporary files, the
 * encoding that EncodeTempFile returns has to be passed back to DecodeTempFile.
 */
#include "core/textfile.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/codepage.h"
#include "core/fileio.h"

namespace vedomix {
// Gives 0 for a byte that cannot start a sequence: 0x80 to 0xBF only continue one, 0xC0 and 0xC1
// could only start overlong forms, and 0xF5 and above would pass U+10FFFF.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2) {
        return 0;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return lead < 0xF5 ? 4 : 0;
}

// Needs at least one available byte. The result is the number of bytes used, at least 1 even on
// bad input, so a caller's loop moves forward. On failure cp stays kInvalidUtf8, and the byte that
// broke the sequence is not counted: it is read again as a possible start.
std::size_t DecodeUtf8Sequence(const unsigned char* p, std::size_t available, char32_t& cp) {
    const unsigned char lead = p[0];
    const std::size_t length = Utf8SequenceLength(lead);
    if (length == 1) {
        cp = lead;
        return 1;
    }
    cp = kInvalidUtf8;
    if (length == 0) {
        return 1;
    }
    // The second byte's range rules out overlong forms, surrogates and code
    // points past U+10FFFF, so that a sequence ends at the first byte that
    // cannot continue it: one U+FFFD for each maximal subpart, as the
    // Unicode standard and the web's decoders count.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0) {
        low = 0xA0;
    } else if (lead == 0xED) {
        high = 0x9F;
    } else if (lead == 0xF0) {
        low = 0x90;
    } else if (lead == 0xF4) {
        high = 0x8F;
    }
    // The shift leaves the lead's payload bits: 5, 4 or 3 of them for lengths 2, 3 and 4. For E2
    // 82 AC the value goes from 2 to 0x82 to 0x20AC, six bits at a time.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= available) {
            return k;
        }
        const unsigned char b = p[k];
        if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) {
            return k;
        }
        value = (value << 6) | (b & 0x3F);
    }
    cp = value;
    return length;
}

namespace {

// One UTF-8 character that starts with the byte s[i] >= 0x80, into `o`;
// returns the index after it. A malformed sequence gives one U+FFFD.
std::size_t DecodeUtf8Char(const unsigned char* s, std::size_t n, std::size_t i, char16_t*& o,
                           std::size_t& invalid) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8Sequence(s + i, n - i, cp);
    if (cp == kInvalidUtf8) {
        *o++ = 0xFFFD;
        ++invalid;
    } else {
        // A pair of units comes only from a four-byte sequence, so the output never has more units
        // than the input has bytes.
        o += EncodeUtf16(cp, o);
    }
    return i + length;
}

// One loop for every format: CR and LF are the same bytes in each encoding,
// so the line ends are settled here and only the other bytes differ.
template <Encoding kEncoding>
std::size_t DecodeAs(std::string_view bytes, bool crLfBreaks, bool loneCrBreaks, char16_t* out,
                     std::size_t& invalid) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    char16_t* o = out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b == '\r') {
            // Without crLfBreaks a CR LF is not joined: with loneCrBreaks alone, CR gives one line
            // feed and the LF after it, taken by the ASCII branch, gives a second.
            if (crLfBreaks && i + 1 < n && s[i + 1] == '\n') {
                *o++ = u'\n';
                i += 2;
            } else {
                *o++ = loneCrBreaks ? u'\n' : u'\r';
                ++i;
            }
        } else if (b < 0x80) {
            *o++ = b;
            ++i;
        } else if constexpr (kEncoding == Encoding::Cp1251) {
            *o++ = Cp1251ToUnicode(b);
            ++i;
        } else if constexpr (kEncoding == Encoding::Cp866) {
            *o++ = Cp1251ToUnicode(Cp866ToCp1251(b));
            ++i;
        } else {
            i = DecodeUtf8Char(s, n, i, o, invalid);
        }
    }
    return static_cast<std::size_t>(o - out);
}

constexpr std::size_t kLacking = static_cast<std::size_t>(-1);

// Code page 1251 bytes into 866 in place: each character 866 has, else
// `substitute`; returns how many were substituted. The look-alikes that 866's
// box drawing reads as are not read back into it.
std::size_t ToCp866(std::string& bytes, char substitute) {
    // Built once, on the first call, by inverting Cp866ToCp1251. Entries left at -1 are the 1251
    // bytes that 866 lacks.
    static const std::array<std::int16_t, 256> kFrom1251 = [] {
        std::array<std::int16_t, 256> table{};
        table.fill(-1);
        for (unsigned b = 0; b < 0x80; ++b) {
            table[b] = static_cast<std::int16_t>(b);
        }
        for (unsigned b = 0x80; b < 0x100; ++b) {
            const unsigned char in1251 = Cp866ToCp1251(static_cast<unsigned char>(b));
            // Bytes of 866 that read as plain ASCII are left out, or they would overwrite the
            // identity entries set above.
            if (in1251 >= 0x80) {
                table[in1251] = static_cast<std::int16_t>(b);
            }
        }
        return table;
    }();
    std::size_t replaced = 0;
    for (char& c : bytes) {
        const std::int16_t b = kFrom1251[static_cast<unsigned char>(c)];
        if (b < 0) {
            c = substitute;
            ++replaced;
        } else {
            c = static_cast<char>(b);
        }
    }
    return replaced;
}

// Returns the number of substitutes, or kLacking when kStop and a character
// that 1251 lacks was met.
template <bool kStop>
std::size_t EncodeCp1251Lines(std::u16string_view text, LineEnd lineEnd, std::string& out,
                              char substitute) {
    const bool crLf = lineEnd == LineEnd::CrLf;
    const bool cr = lineEnd == LineEnd::Cr;
    std::size_t lines = 0;
    // Only CR LF makes the text longer, by one byte per line; a lone CR takes the place of the LF.
    // The size is an upper bound and is trimmed at the end.
    if (crLf) {
        for (char16_t c : text) {
            lines += c == u'\n';
        }
    }
    out.resize(text.size() + lines);
    char* o = out.data();
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const int b = UnicodeToCp1251(c);
        if (b < 0) {
            if constexpr (kStop) {
                // The output is left half written here, so callers must not use it after a
                // failure.
                return kLacking;
            }
            ++replaced;
            *o++ = substitute;
            // A surrogate pair is one character, so it takes one substitute and counts once: a
            // letter, an emoji and a letter become three bytes.
            if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                ++i;
            }
            continue;
        }
        if (c == u'\n' && (crLf || cr)) {
            *o++ = '\r';
            if (cr) {
                continue;
            }
        }
        *o++ = static_cast<char>(b);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return replaced;
}

// UTF-8 spells every character; only a lone surrogate has no spelling, and
// becomes U+FFFD.
void EncodeUtf8Lines(std::u16string_view text, LineEnd lineEnd, bool bom, std::string& out) {
    out.clear();
    if (bom) {
        out = "\xEF\xBB\xBF";
    }
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = 0;
        // DecodeUtf16 tells how many units it used; one is taken off because the loop adds it
        // back.
        i += DecodeUtf16(text.data() + i, text.size() - i, cp) - 1;
        if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            if (cp == u'\n' && lineEnd != LineEnd::Lf) {
                out.push_back('\r');
                if (lineEnd == LineEnd::Cr) {
                    continue;
                }
            }
            out.push_back(static_cast<char>(cp));
        } else {
            unsigned char sequence[4];
            // Both arguments are evaluated before append runs, so the sequence is already filled
            // when its bytes are copied.
            out.append(reinterpret_cast<const char*>(sequence), EncodeUtf8Sequence(cp, sequence));
        }
    }
}

// Works on 1251 bytes. The main alphabet lies 0x20 apart, as ASCII does, so 0xC6 becomes 0xE6; the
// other Cyrillic letters follow no single offset and are listed one by one. Bytes without a
// lower-case partner come back unchanged.
unsigned char LowerByte(unsigned char b) {
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) {
        return static_cast<unsigned char>(b + 0x20);
    }
    switch (b) {
        case 0x80:
            return 0x90;  // Ђ
        case 0x81:
            return 0x83;  // Ѓ
        case 0x8A:
            return 0x9A;  // Љ
        case 0x8C:
            return 0x9C;  // Њ
        case 0x8D:
            return 0x9D;  // Ќ
        case 0x8E:
            return 0x9E;  // Ћ
        case 0x8F:
            return 0x9F;  // Џ
        case 0xA1:
            return 0xA2;  // Ў
        case 0xA3:
            return 0xBC;  // Ј
        case 0xA5:
            return 0xB4;  // Ґ
        case 0xA8:
            return 0xB8;  // Ё
        case 0xAA:
            return 0xBA;  // Є
        case 0xAF:
            return 0xBF;  // Ї
        case 0xB2:
            return 0xB3;  // І
        case 0xBD:
            return 0xBE;  // Ѕ
        default:
            return b;
    }
}

}  // namespace

// The buffer must hold bytes.size() units, and the number written is returned. With
// LineBreaks::Any, CR LF, CR and LF each give one line feed; otherwise the format decides which
// CRs count, while a LF comes through as it is.
std::size_t DecodeText(std::string_view bytes, TextFormat format, LineBreaks breaks,
                       char16_t* out) {
    const bool any = breaks == LineBreaks::Any;
    const bool crLf = any || format.lineEnd == LineEnd::CrLf;
    const bool cr = any || format.lineEnd == LineEnd::Cr;
    std::size_t invalid = 0;
    switch (format.encoding) {
        case Encoding::Cp1251:
            return DecodeAs<Encoding::Cp1251>(bytes, crLf, cr, out, invalid);
        case Encoding::Cp866:
            return DecodeAs<Encoding::Cp866>(bytes, crLf, cr, out, invalid);
        case Encoding::Utf8:
            // The mark is dropped only when the format declares one. Otherwise it is decoded like
            // other text and stays as U+FEFF.
            if (format.bom && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
                bytes.remove_prefix(3);
            }
            return DecodeAs<Encoding::Utf8>(bytes, crLf, cr, out, invalid);
    }
    return 0;
}

std::u16string DecodeText(std::string_view bytes, TextFormat format, LineBreaks breaks) {
    std::u16string text(bytes.size(), u'\0');
    text.resize(DecodeText(bytes, format, breaks, text.data()));
    return text;
}

// Returns how many characters were replaced. UTF-8 gives 0 even when a lone surrogate has turned
// into U+FFFD.
std::size_t EncodeText(std::u16string_view text, TextFormat format, std::string& out,
                       char substitute) {
    switch (format.encoding) {
        case Encoding::Cp1251:
            return EncodeCp1251Lines<false>(text, format.lineEnd, out, substitute);
        case Encoding::Cp866: {
            const std::size_t replaced =
                EncodeCp1251Lines<false>(text, format.lineEnd, out, substitute);
            // An ASCII substitute from the first pass goes through the 866 table unchanged, so it
            // is not counted twice.
            return replaced + ToCp866(out, substitute);
        }
        case Encoding::Utf8:
            EncodeUtf8Lines(text, format.lineEnd, format.bom, out);
            return 0;
    }
    return 0;
}

// On false the output may already have been overwritten. For 866 a character must exist in 1251 as
// well, because the text passes through it.
bool EncodeTextExactly(std::u16string_view text, TextFormat format, std::string& out) {
    switch (format.encoding) {
        case Encoding::Cp1251:
            return EncodeCp1251Lines<true>(text, format.lineEnd, out, '?') != kLacking;
        case Encoding::Cp866:
            return EncodeCp1251Lines<true>(text, format.lineEnd, out, '?') != kLacking &&
                   ToCp866(out, '?') == 0;
        case Encoding::Utf8:
            EncodeUtf8Lines(text, format.lineEnd, format.bom, out);
            return true;
    }
    return false;
}

std::size_t DecodeDocument(std::string_view bytes, char16_t* out) {
    return DecodeText(bytes, kDocumentFormat, LineBreaks::Any, out);
}

std::size_t EncodeDocument(std::u16string_view text, std::string& out) {
    return EncodeText(text, kDocumentFormat, out);
}

std::size_t DecodeDocument(std::string_view bytes, TextFormat format, char16_t* out) {
    return DecodeText(bytes, format, LineBreaks::Any, out);
}

std::size_t EncodeDocument(std::u16string_view text, TextFormat format, std::string& out) {
    return EncodeText(text, format, out);
}

// Empty input is valid. multiByte is set only when the result is true, and tells real UTF-8 from
// plain ASCII, which is valid as well.
bool IsValidUtf8(std::string_view bytes, bool* multiByte) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    bool wide = false;
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs, eight bytes at a time where they are aligned for it.
        while (i + 8 <= n) {
            std::uint64_t word;
            // memcpy reads the word at any offset without breaking alignment or aliasing rules.
            // The mask then tests the top bit of all eight bytes at once, so byte order does not
            // matter.
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            i += 8;
        }
        if (i >= n) {
            break;
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        char16_t unit[2];
        char16_t* o = unit;
        std::size_t invalid = 0;
        i = DecodeUtf8Char(s, n, i, o, invalid);
        if (invalid != 0) {
            return false;
        }
        wide = true;
    }
    if (multiByte != nullptr) {
        *multiByte = wide;
    }
    return true;
}

namespace {

// The file's only kind of line end, CR LF when it has several, `none` when
// it has none.
LineEnd DetectLineEnd(std::string_view bytes, LineEnd none) {
    bool crLf = false;
    bool lf = false;
    bool cr = false;
    const std::size_t n = bytes.size();
    // When nothing more is found the index becomes npos, which is not below n, and the loop ends.
    for (std::size_t i = bytes.find_first_of("\r\n"); i < n; i = bytes.find_first_of("\r\n", i)) {
        if (bytes[i] == '\n') {
            lf = true;
            ++i;
        } else if (i + 1 < n && bytes[i + 1] == '\n') {
            crLf = true;
            i += 2;
        } else {
            cr = true;
            ++i;
        }
        // A second kind settles the answer, so a mixed file is not scanned to its end.
        if (int{crLf} + int{lf} + int{cr} > 1) {
            return LineEnd::CrLf;
        }
    }
    return crLf ? LineEnd::CrLf : lf ? LineEnd::Lf : cr ? LineEnd::Cr : none;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

TextFormat Utf8DocumentFormat(std::string_view bytes) {
    const bool bom = bytes.substr(0, 3) == kBom;
    return {Encoding::Utf8, DetectLineEnd(bytes, LineEnd::Lf), bom};
}

// A byte order mark decides at once, even if the bytes after it are malformed. Without one, the
// file needs a valid multi-byte character to count as UTF-8; plain ASCII is taken as 1251.
// Cyrillic in 1251 seldom passes: CF F0 fails because F0 cannot continue CF.
TextFormat DetectDocumentFormat(std::string_view bytes) {
    bool multiByte = false;
    if (bytes.substr(0, 3) == kBom || (IsValidUtf8(bytes, &multiByte) && multiByte)) {
        return Utf8DocumentFormat(bytes);
    }
    return {Encoding::Cp1251, DetectLineEnd(bytes, LineEnd::CrLf)};
}

// Tries 1251 first and falls back to UTF-8 when a character does not fit. The second call replaces
// whatever the failed attempt left in the output.
Encoding EncodeTempFile(std::u16string_view text, std::string& out) {
    if (EncodeTextExactly(text, TempFileFormat(Encoding::Cp1251), out)) {
        return Encoding::Cp1251;
    }
    EncodeText(text, TempFileFormat(Encoding::Utf8), out);
    return Encoding::Utf8;
}

std::size_t DecodeTempFile(std::string_view bytes, Encoding encoding, char16_t* out) {
    return DecodeText(bytes, TempFileFormat(encoding), LineBreaks::Exact, out);
}

std::size_t DecodeDosText(std::string_view bytes, char16_t* out) {
    // The string from TextModeRead lives until the end of this statement, long enough for the
    // decoding.
    return DecodeText(TextModeRead(bytes), {Encoding::Cp866, LineEnd::Lf}, LineBreaks::Exact, out);
}

// Goes by way of the 1251 byte: Ё is 0xA8, becomes 0xB8 and returns as ё. A character outside the
// code page is returned unchanged.
char16_t LowerCp1251(char16_t ch) {
    const int byte = UnicodeToCp1251(ch);
    return byte < 0 ? ch : Cp1251ToUnicode(LowerByte(static_cast<unsigned char>(byte)));
}

std::u16string DecodeCp1251(std::string_view bytes) {
    return DecodeText(bytes, {Encoding::Cp1251, LineEnd::Lf}, LineBreaks::Exact);
}

// The output is filled either way; false means that at least one character in it is a substitute.
bool EncodeCp1251(std::u16string_view text, std::string& out, char substitute) {
    return EncodeText(text, {Encoding::Cp1251, LineEnd::Lf}, out, substitute) == 0;
}

std::u16string DecodeCp866(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = Cp1251ToUnicode(Cp866ToCp1251(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

// This format treats no CR as a line break and declares no byte order mark, so both stay in the
// text.
std::u16string DecodeUtf8(std::string_view bytes) {
    return DecodeText(bytes, {Encoding::Utf8, LineEnd::Lf}, LineBreaks::Exact);
}

// Adds to the caller's count and does not reset it, so it must be initialised first; several calls
// can share one total.
std::u16string DecodeUtf8(std::string_view bytes, std::size_t& invalid) {
    std::u16string text(bytes.size(), u'\0');
    text.resize(DecodeAs<Encoding::Utf8>(bytes, false, false, text.data(), invalid));
    return text;
}

std::string EncodeUtf8(std::u16string_view text) {
    std::string out;
    EncodeUtf8Lines(text, LineEnd::Lf, false, out);
    return out;
}

// Matches whole names only, ignoring ASCII case: "UTF-8" is found, "utf 8" gives nullopt.
std::optional<Encoding> EncodingFromName(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        Encoding encoding;
    } kNames[] = {
        {"utf-8", Encoding::Utf8},    {"utf8", Encoding::Utf8},
        {"cp1251", Encoding::Cp1251}, {"windows-1251", Encoding::Cp1251},
        {"cp866", Encoding::Cp866},   {"ibm866", Encoding::Cp866},
    };
    // Only ASCII letters fold: no locale's rules, and no other byte of a
    // UTF-8 name can pass for one of these.
    const auto same = [](std::string_view given, std::string_view known) {
        if (given.size() != known.size()) {
            return false;
        }
        for (std::size_t i = 0; i < given.size(); ++i) {
            const char c = given[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != known[i]) {
                return false;
            }
        }
        return true;
    };
    for (const auto& entry : kNames) {
        if (same(name, entry.name)) {
            return entry.encoding;
        }
    }
    return std::nullopt;
}

}  // namespace vedomix

// Every conversion between the bytes of a file and the editor's text, whose
// lines end in "\n": documents, the temporary files of a translation, the DOS
// import, and the plain code-page and UTF-8 codecs of the batch filter.
//
// A file's format is an encoding and a line-end style. Decoding turns the
// style's line end into "\n" (or, for documents, every kind of line end) and
// encoding turns "\n" into it. A new encoding is one more enumerator, one
// more case in each of textfile.cpp's switches and in PieceBytesOf
// (rule.cpp, where a piece of its bytes may end); a user reaches it once
// EncodingFromName names it and the window offers it as a file type.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vedomix {

// Code page 866 (DOS) reads through the letters of code page 1251, as the
// window's DOS import does; written, it keeps only the characters it shares
// with 1251.
enum class Encoding { Cp1251, Utf8, Cp866 };

// The encoding a user names, for the filter's --encoding, --from and --to and
// the library's bindings: "utf-8" or "utf8", "cp1251" or "windows-1251",
// "cp866" or "ibm866", in any case of ASCII letters; none for another name.
std::optional<Encoding> EncodingFromName(std::string_view name);
// The names EncodingFromName takes, as a message offers them.
inline constexpr std::string_view kEncodingNamesHint = "utf-8, cp1251 or cp866";

enum class LineEnd {
    CrLf,
    Lf,  // "\n" as it is: the line ends pass through untouched
    Cr,  // old Mac files
};

struct TextFormat {
    Encoding encoding = Encoding::Cp1251;
    LineEnd lineEnd = LineEnd::CrLf;
    // UTF-8 only: the file starts with a byte-order mark (EF BB BF), which
    // decoding skips and encoding writes.
    bool bom = false;

    friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// How a reader takes line ends. Exact: only the format's own line end becomes
// "\n"; any other CR stays a character, so that encoding and decoding give the
// text back unchanged. Any: CR LF, LF and a lone CR each become "\n".
enum class LineBreaks { Exact, Any };

// Decodes `bytes` into `out`, which must have room for bytes.size() units,
// and returns the number of units written. Every byte of code page 1251 is a
// character; a malformed UTF-8 sequence becomes one U+FFFD.
std::size_t DecodeText(std::string_view bytes, TextFormat format, LineBreaks breaks, char16_t* out);
std::u16string DecodeText(std::string_view bytes, TextFormat format, LineBreaks breaks);

// Encodes `text` into `out`, each "\n" as the format's line end. A character
// the encoding lacks (a surrogate pair counts as one) becomes `substitute`;
// returns how many were replaced.
std::size_t EncodeText(std::u16string_view text, TextFormat format, std::string& out,
                       char substitute = '?');

// Encodes `text` only when the encoding holds all of it: returns false at the
// first character it lacks, leaving `out` unspecified.
bool EncodeTextExactly(std::u16string_view text, TextFormat format, std::string& out);

// Documents. A new document is code page 1251 with CR LF; an opened one
// keeps the format it was read in, so that Save writes it back the same way.
// Opening takes CR LF, LF and a lone CR each as a line break; saving writes
// the format's line end and returns the number of characters written as "?"
// (the save asks before it loses them).
inline constexpr TextFormat kDocumentFormat{Encoding::Cp1251, LineEnd::CrLf};
std::size_t DecodeDocument(std::string_view bytes, char16_t* out);
std::size_t EncodeDocument(std::u16string_view text, std::string& out);
std::size_t DecodeDocument(std::string_view bytes, TextFormat format, char16_t* out);
std::size_t EncodeDocument(std::u16string_view text, TextFormat format, std::string& out);

// The format of a document file opened as a Windows text: UTF-8 when the
// file starts with a byte-order mark, or is valid UTF-8 with at least one
// multi-byte sequence (Russian text in code page 1251 practically never is);
// code page 1251 otherwise. The line end is the file's only kind; a file with
// several kinds counts as CR LF, one with none takes CR LF for 1251 and LF
// (the Linux custom) for UTF-8.
TextFormat DetectDocumentFormat(std::string_view bytes);
// The same for a file that is to be read as UTF-8 whatever it holds.
TextFormat Utf8DocumentFormat(std::string_view bytes);
// Save As with the UTF-8 file type.
inline constexpr TextFormat kUtf8DocumentFormat{Encoding::Utf8, LineEnd::Lf};

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF); `multiByte` tells whether any character took
// more than one byte.
bool IsValidUtf8(std::string_view bytes, bool* multiByte = nullptr);

// The temporary files of a translation: code page 1251 with CR LF, or UTF-8
// with CR LF for a text that 1251 cannot hold, so that no character is lost.
// A lone CR in the text stays a CR through both files.
Encoding EncodeTempFile(std::u16string_view text, std::string& out);
std::size_t DecodeTempFile(std::string_view bytes, Encoding encoding, char16_t* out);
inline constexpr TextFormat TempFileFormat(Encoding encoding) { return {encoding, LineEnd::CrLf}; }

// The DOS import: code page 866 read in text mode (every CR dropped, the data
// end at the first Ctrl-Z), converted through code page 1251, so CR LF and LF
// both arrive as "\n" and a lone CR is gone. Writes at most bytes.size() units.
std::size_t DecodeDosText(std::string_view bytes, char16_t* out);

// Lower case by the rules of code page 1251: a capital of 1251 becomes its
// small letter; every other character, those 1251 lacks included, stays.
char16_t LowerCp1251(char16_t ch);

// One UTF-8 sequence: the code point of p[0..length), where `available`
// bytes may be read at p, and the length. A malformed sequence gives
// kInvalidUtf8 and is its maximal subpart: the longest start of a well-formed
// sequence there, or the one byte that starts none. Every reader of UTF-8 in
// the program decodes through this, so each counts one U+FFFD per subpart.
inline constexpr char32_t kInvalidUtf8 = 0x110000;
std::size_t DecodeUtf8Sequence(const unsigned char* p, std::size_t available, char32_t& cp);
// The length a lead byte announces, 0 for a byte that starts no sequence.
std::size_t Utf8SequenceLength(unsigned char lead);

// Writes the UTF-8 sequence of code point cp (below 0x110000) at `at`, which
// must hold four bytes; returns its length.
inline std::size_t EncodeUtf8Sequence(char32_t cp, unsigned char* at) {
    if (cp < 0x80) {
        at[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        at[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        at[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        at[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        at[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        at[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    at[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    at[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    at[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    at[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// UTF-16: the one place that knows surrogate pairs. DecodeUtf16 gives the
// code point at p (a pair counts as one; a lone surrogate stands for
// itself) and its length in units; EncodeUtf16 writes one or two units at
// `at` and returns how many.
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }
inline std::size_t DecodeUtf16(const char16_t* p, std::size_t available, char32_t& cp) {
    if (IsHighSurrogate(p[0]) && available > 1 && IsLowSurrogate(p[1])) {
        cp = 0x10000 + ((static_cast<char32_t>(p[0]) - 0xD800) << 10) + (p[1] - 0xDC00);
        return 2;
    }
    cp = p[0];
    return 1;
}
inline std::size_t EncodeUtf16(char32_t cp, char16_t* at) {
    if (cp < 0x10000) {
        at[0] = static_cast<char16_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    at[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    at[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

// The plain codecs, line ends untouched.
std::u16string DecodeCp1251(std::string_view bytes);
// Returns whether no character was substituted.
bool EncodeCp1251(std::u16string_view text, std::string& out, char substitute = '?');
// Code page 866 read through the letters of code page 1251, every other byte
// (line ends, Ctrl-Z) kept: the batch filter's --from=cp866.
std::u16string DecodeCp866(std::string_view bytes);
std::u16string DecodeUtf8(std::string_view bytes);
// Adds the number of malformed sequences (each one U+FFFD) to `invalid`.
std::u16string DecodeUtf8(std::string_view bytes, std::size_t& invalid);
std::string EncodeUtf8(std::u16string_view text);

}  // namespace vedomix

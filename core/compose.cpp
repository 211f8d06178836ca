#include "core/compose.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vedomix {
namespace {

struct Composition {
    char16_t base, mark, letter;
};

// Every canonical composition of a Cyrillic letter with a combining mark, by
// base and mark. The marks all lie in U+0300..U+030F (UTF-8 CC 80..CC 8F).
constexpr Composition kCompositions[] = {
    {0x0406, 0x0308, 0x0407}, {0x0410, 0x0306, 0x04D0}, {0x0410, 0x0308, 0x04D2},
    {0x0413, 0x0301, 0x0403}, {0x0415, 0x0300, 0x0400}, {0x0415, 0x0306, 0x04D6},
    {0x0415, 0x0308, 0x0401}, {0x0416, 0x0306, 0x04C1}, {0x0416, 0x0308, 0x04DC},
    {0x0417, 0x0308, 0x04DE}, {0x0418, 0x0300, 0x040D}, {0x0418, 0x0304, 0x04E2},
    {0x0418, 0x0306, 0x0419}, {0x0418, 0x0308, 0x04E4}, {0x041A, 0x0301, 0x040C},
    {0x041E, 0x0308, 0x04E6}, {0x0423, 0x0304, 0x04EE}, {0x0423, 0x0306, 0x040E},
    {0x0423, 0x0308, 0x04F0}, {0x0423, 0x030B, 0x04F2}, {0x0427, 0x0308, 0x04F4},
    {0x042B, 0x0308, 0x04F8}, {0x042D, 0x0308, 0x04EC}, {0x0430, 0x0306, 0x04D1},
    {0x0430, 0x0308, 0x04D3}, {0x0433, 0x0301, 0x0453}, {0x0435, 0x0300, 0x0450},
    {0x0435, 0x0306, 0x04D7}, {0x0435, 0x0308, 0x0451}, {0x0436, 0x0306, 0x04C2},
    {0x0436, 0x0308, 0x04DD}, {0x0437, 0x0308, 0x04DF}, {0x0438, 0x0300, 0x045D},
    {0x0438, 0x0304, 0x04E3}, {0x0438, 0x0306, 0x0439}, {0x0438, 0x0308, 0x04E5},
    {0x043A, 0x0301, 0x045C}, {0x043E, 0x0308, 0x04E7}, {0x0443, 0x0304, 0x04EF},
    {0x0443, 0x0306, 0x045E}, {0x0443, 0x0308, 0x04F1}, {0x0443, 0x030B, 0x04F3},
    {0x0447, 0x0308, 0x04F5}, {0x044B, 0x0308, 0x04F9}, {0x044D, 0x0308, 0x04ED},
    {0x0456, 0x0308, 0x0457}, {0x0474, 0x030F, 0x0476}, {0x0475, 0x030F, 0x0477},
    {0x04D8, 0x0308, 0x04DA}, {0x04D9, 0x0308, 0x04DB}, {0x04E8, 0x0308, 0x04EA},
    {0x04E9, 0x0308, 0x04EB},
};

bool IsMark(char32_t c) { return c >= 0x300 && c <= 0x30F; }

// A two-byte sequence's code point, or 0 when bytes[0..2) is not one.
char32_t TwoByte(const unsigned char* bytes) {
    if ((bytes[0] & 0xE0) != 0xC0 || bytes[0] < 0xC2 || (bytes[1] & 0xC0) != 0x80) {
        return 0;
    }
    return (static_cast<char32_t>(bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
}

// Whether a mark at bytes[at] composes with the letter just before it.
bool ComposesAt(const unsigned char* bytes, std::size_t at, std::size_t n) {
    if (at < 2 || at + 1 >= n || bytes[at] != 0xCC || bytes[at + 1] > 0x8F) {
        return false;
    }
    const char32_t base = TwoByte(bytes + at - 2);
    return base != 0 && ComposeCyrillic(base, TwoByte(bytes + at)) != 0;
}

}  // namespace

char32_t ComposeCyrillic(char32_t base, char32_t mark) {
    if (!IsMark(mark) || base < 0x406 || base > 0x4E9) {
        return 0;
    }
    const auto* found =
        std::find_if(std::begin(kCompositions), std::end(kCompositions),
                     [&](const Composition& c) { return c.base == base && c.mark == mark; });
    return found == std::end(kCompositions) ? 0 : found->letter;
}

bool TakesCyrillicMark(char32_t c) {
    return std::any_of(std::begin(kCompositions), std::end(kCompositions),
                       [&](const Composition& k) { return k.base == c; });
}

std::size_t FindDecomposedCyrillic(const unsigned char* utf8, std::size_t n) {
    // No byte CC in ordinary text: memchr does the looking.
    for (std::size_t at = 0; at < n;) {
        const void* hit = std::memchr(utf8 + at, 0xCC, n - at);
        if (hit == nullptr) {
            return n;
        }
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - utf8);
        if (ComposesAt(utf8, at, n)) {
            return at - 2;
        }
        ++at;
    }
    return n;
}

std::size_t FindDecomposedCyrillic(const char16_t* text, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        if ((text[i] & 0xFFF0) == 0x0300 && ComposeCyrillic(text[i - 1], text[i]) != 0) {
            return i - 1;
        }
    }
    return n;
}

std::string ComposeCyrillicUtf8(const unsigned char* utf8, std::size_t n) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        if (ComposesAt(utf8, i + 2, n)) {
            const char32_t letter = ComposeCyrillic(TwoByte(utf8 + i), TwoByte(utf8 + i + 2));
            out.push_back(static_cast<char>(0xC0 | (letter >> 6)));
            out.push_back(static_cast<char>(0x80 | (letter & 0x3F)));
            i += 4;
            continue;
        }
        out.push_back(static_cast<char>(utf8[i]));
        ++i;
    }
    return out;
}

std::u16string ComposeCyrillic(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t letter =
            i + 1 < text.size() ? ComposeCyrillic(text[i], text[i + 1]) : char32_t{0};
        if (letter != 0) {
            out.push_back(static_cast<char16_t>(letter));
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::size_t KeepMarkWithLetter(const unsigned char* utf8, std::size_t at, std::size_t n) {
    return ComposesAt(utf8, at, n) ? at + 2 : at;
}

}  // namespace vedomix

/*
 * Turns a correspondence table into the text of a table file that ReadTableData can read back.
 * Each entry is checked before it is written, since the reader gives some characters a meaning of
 * their own. The text is built in a local string and handed over only when every entry has passed,
 * so a refusal leaves the caller's output as it was.
 */
#include <string>

#include "core/tablefile.h"

namespace vedomix {
namespace {

// Comment lines in code page 1251.
constexpr std::string_view kCapitals =
    "; \xcf\xf0\xee\xef\xe8\xf1\xed\xfb\xe5 \xe1\xf3\xea\xe2\xfb";
constexpr std::string_view kSmall = "; \xd1\xf2\xf0\xee\xf7\xed\xfb\xe5 \xe1\xf3\xea\xe2\xfb";

}  // namespace

bool WritableEntryText(std::string_view text) {
    // The length 5 is given by hand and must match the characters listed, or the search would miss
    // some or run past them.
    return text.find_first_of(std::string_view("&?\r\n\x1a", 5)) == std::string_view::npos;
}

bool MakeTableData(const AssignmentTable& table, std::string_view title, std::string& out,
                   int* bad) {
    std::string data = "; ";
    for (const char c : title) {
        data += c == '\n' || c == '\r' || c == '\x1a' ? ' ' : c;
    }
    data += "\r\n;\r\n";
    for (int index = 0; index < kEntryCount; ++index) {
        if (index == 2) {
            data.append(kCapitals).append("\r\n");
        } else if (index == 34) {
            data.append(kSmall).append("\r\n");
        }
        const std::string_view text = ReplacementText(table[static_cast<std::size_t>(index)]);
        if (!WritableEntryText(text)) {
            if (bad != nullptr) {
                *bad = index;
            }
            return false;
        }
        data += static_cast<char>(LetterByte(index));
        data += ' ';
        if (text.empty()) {
            data += '?';  // a byte 0: the entry's text ends before it
        }
        for (const char c : text) {
            // A bare space would end the token when the file is read, so "a b" is written as
            // "a&b".
            data += c == ' ' ? '&' : c;
        }
        data += "\r\n";
    }
    out = std::move(data);
    return true;
}

}  // namespace vedomix

#include "core/tablefile.h"

#include <cstddef>
#include <string>

#include "core/fileio.h"

namespace vedomix {
namespace {

char StoredByte(char c) {
    if (c == '&') {
        return ' ';
    }
    if (c == '?') {
        return '\0';
    }
    return c;
}

}  // namespace

void ReadTableData(std::string_view raw, AssignmentTable& table) {
    // Read in text mode, as the window always read its tables.
    const std::string text = TextModeRead(raw);
    std::size_t at = 0;
    const auto next = [&](char& byte) {
        if (at >= text.size()) {
            return false;
        }
        byte = text[at++];
        return true;
    };
    int e = 0;  // number of the next token
    char c = 0;
    while (e < kEntryCount && next(c)) {
        if (c == ';') {
            while (next(c) && c != '\n') {
            }
            continue;
        }
        if (c == '\n') {
            continue;
        }
        // A table line: its first byte is dropped, tokens follow.
        bool more = true;
        for (;;) {
            do {
                more = next(c);
            } while (more && c == ' ');
            int i = 1;
            while (more && c != ' ' && c != '\n') {
                if (i <= 3 && e < kEntryCount) {
                    Replacement& entry = table[static_cast<std::size_t>(e)];
                    entry.text[static_cast<std::size_t>(i - 1)] = StoredByte(c);
                    entry.length = static_cast<std::uint8_t>(i);
                }
                more = next(c);
                if (i <= 3) {
                    ++i;
                }
            }
            ++e;  // an empty token takes its number too
            if (!more || c == '\n' || e >= kEntryCount) {
                break;
            }
        }
        if (!more) {
            break;
        }
    }
}

void ReadTableFile(const std::string& fsPath, AssignmentTable& table) {
    ReadTableData(ReadFile(fsPath, kMaxTableFileSize), table);
}

}  // namespace vedomix

// Helpers the tests use on tables and texts that the program itself has no
// use for.
#pragma once

#include <cstddef>

#include "core/assignment_table.h"

namespace vedomix {

// Whether two tables give every letter the same text (what lies beyond an
// entry's length aside).
constexpr bool SameEffectiveTexts(const AssignmentTable& a, const AssignmentTable& b) {
    for (int i = 0; i < kEntryCount; ++i) {
        if (ReplacementText(a[i]) != ReplacementText(b[i])) {
            return false;
        }
    }
    return true;
}

// A place where a text may be cut for translating it in pieces: just after
// the last ASCII character that is neither a letter, a digit, an apostrophe
// nor a hyphen, so no word and no context is split. Works on UTF-8 and on
// UTF-16 alike; returns 0 when there is none.
template <class Unit>
std::size_t SafeCut(const Unit* text, std::size_t n) {
    for (std::size_t i = n; i > 0; --i) {
        const auto c = static_cast<unsigned>(text[i - 1]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (c < 0x80 && !letter && !(c >= '0' && c <= '9') && c != '\'' && c != '-') {
            return i;
        }
    }
    return 0;
}

}  // namespace vedomix

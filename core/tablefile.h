// Table files: user-written text in code page 1251 that fills the entries of
// a correspondence table in letter-index order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/assignment_table.h"

namespace vedomix {

// Reads the bytes of a table file into `table`. The bytes are taken as a
// text-mode stream: every CR is dropped and a Ctrl-Z ends the data. Every byte
// sequence is a valid table file; entries that no token reaches keep what
// they held.
void ReadTableData(std::string_view raw, AssignmentTable& table);

// A table file holds 66 short tokens; anything near this size is not one, and
// reading it whole would only cost memory.
inline constexpr std::size_t kMaxTableFileSize = 1024 * 1024;

// Reads the table file at `fsPath` (file-system encoding) into `table`.
// Throws FileError, changing nothing, when the file cannot be read (missing,
// no permission, not a regular file, larger than kMaxTableFileSize).
void ReadTableFile(const std::string& fsPath, AssignmentTable& table);

// Whether an entry's text can stand in a table file: "&" and "?" stand for
// a space and a byte 0 there, and CR, LF and Ctrl-Z end a line or the data.
bool WritableEntryText(std::string_view text);

// The bytes of a table file that gives every entry of `table` its effective
// text when read: a comment line with `title` (code page 1251; its line
// breaks become spaces) first, then one line per letter, the letter, a space
// and its text ("?" for an empty one, "&" for each space). Returns false,
// writing nothing, when an entry's text is not WritableEntryText; `bad` then
// holds its index.
bool MakeTableData(const AssignmentTable& table, std::string_view title, std::string& out,
                   int* bad = nullptr);

}  // namespace vedomix

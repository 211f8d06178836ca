// Whole-file reading and writing, and the text-mode conversions of DOS-style
// streams. Paths are in the file system's own encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vedomix {

// The file's bytes, or nothing when it cannot be opened or read (a folder too).
std::optional<std::string> ReadWholeFile(const std::string& path);

// True when a regular file (or a link to one) of that name exists.
bool RegularFileExists(const std::string& path);

// Writes a new file beside `path` and renames it over, so a failed write
// leaves any earlier file intact. Returns false on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view data);

// Text-mode reading: drops every CR and ends the data at the first Ctrl-Z.
std::string TextModeRead(std::string_view raw);

// Text-mode writing: every LF goes out as CR LF.
std::string TextModeWrite(std::string_view data);

}  // namespace vedomix

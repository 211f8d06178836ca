// The list of recently opened documents: newest first, at most ten, kept in
// $XDG_STATE_HOME/vedomix/recent-files, one path a line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vedomix {

inline constexpr std::size_t kRecentFilesKept = 10;

// The list's file.
std::string RecentFilesPath();

// The paths the file holds (empty lines and relative paths skipped, each
// path once, at most kRecentFilesKept); an empty list when it cannot be read.
std::vector<std::string> ParseRecentFiles(std::string_view data);
std::vector<std::string> ReadRecentFiles(const std::string& file);
// Puts `path` first, drops an earlier place of it and what goes past the
// limit. A path that cannot stand on a line (it holds a line feed) or is
// not absolute is left out.
void AddRecentFile(std::vector<std::string>& list, const std::string& path);
void RemoveRecentFile(std::vector<std::string>& list, const std::string& path);
// Writes the list (its folder made when missing); false when it could not.
bool WriteRecentFiles(const std::string& file, const std::vector<std::string>& list);

}  // namespace vedomix

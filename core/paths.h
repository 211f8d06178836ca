// Where a Linux desktop keeps this user's files and the installed ones (the
// XDG base directories), and the table files that are found there by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vedomix {

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::string ConfigHome();
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::string DataHome();
// $XDG_STATE_HOME, or ~/.local/state when it is unset or not absolute.
std::string StateHome();
// $XDG_DATA_DIRS (absolute entries only), or /usr/local/share and /usr/share.
std::vector<std::string> DataDirs();

// The program's data folder of the tree it was installed or unpacked into
// (share/vedomix beside its bin folder), else the one the build installs to.
std::string InstalledDataDir();

// The folders that hold table files by name, in the order they are searched:
// the user's own ($XDG_DATA_HOME/vedomix/tables), the installed one, then
// vedomix/tables in each XDG data folder. Each folder appears once.
std::vector<std::string> TableDirs();

// The table file that a bare name stands for: NAME.vtb (or NAME, when it
// already ends in .vtb) in the first of TableDirs() that holds a regular file
// of that name. Nothing for a name that is empty, holds a "/" or is not found.
std::optional<std::string> FindTableFile(std::string_view name);

// The names (without .vtb) of every table file in TableDirs(), sorted, each
// once: the first folder's file wins, as in FindTableFile.
std::vector<std::string> TableFileNames();

// Creates the folder and any missing parents, owner-only. True when it exists
// as a folder afterwards.
bool MakeFolders(const std::string& path);

// The program's own folders of this user: $XDG_CONFIG_HOME/vedomix for the
// settings, $XDG_DATA_HOME/vedomix/tables for the user's tables.
std::string UserConfigFolder();
std::string UserTablesFolder();

// Whether the program may read and write its files in the folder: it is
// missing, or it is a folder of this user's own and not a symbolic link. A
// link to another user's folder, or a folder another user made in a shared
// place, would hand that user our settings and us theirs and their tables.
bool FolderMayBeUsed(const std::string& path);

// Like MakeFolders, and true only when the folder is then one that
// FolderMayBeUsed allows.
bool MakeOwnFolder(const std::string& path);

}  // namespace vedomix

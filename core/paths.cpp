/*
 * Works out the folders for settings, data and state from the environment, and finds table files
 * by name in the folders that may hold them. Base folders come from the XDG variables or the home
 * folder, and the table search list is built from them afresh on each call. The order of that list
 * is the precedence: the user's folder, then the installed one, then the system's. The environment
 * and the disk are the only state, so a change in either shows at the next call.
 */
#include "core/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "core/fileio.h"

#ifndef VEDOMIX_DATA_DIR
#define VEDOMIX_DATA_DIR "/usr/share/vedomix"
#endif

namespace vedomix {
namespace {

constexpr std::string_view kTableSuffix = ".vtb";

// A relative HOME is passed over for the password entry of the effective user, so the result does
// not hang on the current folder.
std::string Home() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "/";
}

// The variable's value when it is an absolute path (the base directory rules
// ignore relative ones), else the fallback below the home folder.
std::string BaseDir(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    return Home() + fallback;
}

// Follows symbolic links, unlike FolderMayBeUsed: a link to a folder counts as one.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string ConfigHome() { return BaseDir("XDG_CONFIG_HOME", "/.config"); }

std::string DataHome() { return BaseDir("XDG_DATA_HOME", "/.local/share"); }

std::string StateHome() { return BaseDir("XDG_STATE_HOME", "/.local/state"); }

// Empty and relative entries are dropped: "/a::b:/c" gives /a and /c. The defaults step in when
// nothing is left, not only when the variable is unset.
std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs;
    if (const char* value = std::getenv("XDG_DATA_DIRS"); value != nullptr) {
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            if (!dir.empty() && dir[0] == '/') {
                dirs.emplace_back(dir);
            }
            // Without the npos test, npos + 1 would wrap to 0 and the loop would never end.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (dirs.empty()) {
        dirs = {"/usr/local/share", "/usr/share"};
    }
    return dirs;
}

// Goes up two levels from the running program, so /opt/v/bin/x gives /opt/v/share/vedomix. That
// counts only if it holds a tables folder; otherwise the built-in path is used.
std::string InstalledDataDir() {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<std::size_t>(n));
        dir = dir.substr(0, dir.rfind('/'));  // .../bin
        dir = dir.substr(0, dir.rfind('/')) + "/share/vedomix";
        if (IsFolder(dir + "/tables")) {
            return dir;
        }
    }
    return VEDOMIX_DATA_DIR;
}

std::string UserConfigFolder() { return ConfigHome() + "/vedomix"; }

std::string UserTablesFolder() { return DataHome() + "/vedomix/tables"; }

// lstat keeps a symbolic link from passing as the folder it points to. A missing path passes,
// since it can still be made; any other error refuses.
bool FolderMayBeUsed(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool MakeOwnFolder(const std::string& path) { return MakeFolders(path) && FolderMayBeUsed(path); }

std::vector<std::string> TableDirs() {
    std::vector<std::string> dirs;
    // The user's own folder only as the user's own, from vedomix down.
    const std::string user = UserTablesFolder();
    // Checks the parent too, as lstat looks only at the last part of a path.
    if (FolderMayBeUsed(user.substr(0, user.rfind('/'))) && FolderMayBeUsed(user)) {
        dirs.push_back(user);
    }
    dirs.push_back(InstalledDataDir() + "/tables");
    for (const std::string& data : DataDirs()) {
        dirs.push_back(data + "/vedomix/tables");
    }
    std::vector<std::string> unique;
    for (std::string& dir : dirs) {
        while (dir.size() > 1 && dir.back() == '/') {
            dir.pop_back();
        }
        // Keeps the first of equal paths, so precedence holds; a set would sort them.
        if (std::find(unique.begin(), unique.end(), dir) == unique.end()) {
            unique.push_back(std::move(dir));
        }
    }
    return unique;
}

std::optional<std::string> FindTableFile(std::string_view name) {
    // The name must be one path component; a NUL would cut the path short in system calls.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != name.npos ||
        name == "." || name == "..") {
        return std::nullopt;
    }
    std::string file(name);
    if (!EndsWith(file, kTableSuffix)) {
        file += kTableSuffix;
    }
    for (const std::string& dir : TableDirs()) {
        const std::string path = dir + "/" + file;
        if (RegularFileExists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

std::vector<std::string> TableFileNames() {
    std::set<std::string> names;
    for (const std::string& dir : TableDirs()) {
        DIR* folder = ::opendir(dir.c_str());
        if (folder == nullptr) {
            continue;
        }
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view file = entry->d_name;
            // A file called just ".vtb" has no name left to list.
            if (file.size() > kTableSuffix.size() && EndsWith(file, kTableSuffix) &&
                RegularFileExists(dir + "/" + std::string(file))) {
                names.emplace(file.substr(0, file.size() - kTableSuffix.size()));
            }
        }
        ::closedir(folder);
    }
    return {names.begin(), names.end()};
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (IsFolder(path)) {
        return true;
    }
    const std::size_t slash = path.find_last_of('/');
    // Parents are made first, by recursion; slash > 0 stops it at the root.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
        return false;
    }
    // EEXIST is accepted because another process may have made it meanwhile; IsFolder then rules
    // out a plain file.
    return (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && IsFolder(path);
}

}  // namespace vedomix

#include "core/recentfiles.h"

#include <algorithm>

#include "core/fileio.h"
#include "core/paths.h"

namespace vedomix {
namespace {

bool Keepable(std::string_view path) {
    return !path.empty() && path[0] == '/' && path.find('\n') == std::string_view::npos &&
           path.find('\0') == std::string_view::npos;
}

}  // namespace

std::string RecentFilesPath() { return StateHome() + "/vedomix/recent-files"; }

std::vector<std::string> ParseRecentFiles(std::string_view data) {
    std::vector<std::string> list;
    while (!data.empty() && list.size() < kRecentFilesKept) {
        const std::size_t end = data.find('\n');
        const std::string line(data.substr(0, end));
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        if (Keepable(line) && std::find(list.begin(), list.end(), line) == list.end()) {
            list.push_back(line);
        }
    }
    return list;
}

std::vector<std::string> ReadRecentFiles(const std::string& file) {
    try {
        return ParseRecentFiles(ReadFile(file, 64 * 1024));
    } catch (...) {
        return {};  // no list yet, or one that cannot be read: start a new one
    }
}

void AddRecentFile(std::vector<std::string>& list, const std::string& path) {
    if (!Keepable(path)) {
        return;
    }
    RemoveRecentFile(list, path);
    list.insert(list.begin(), path);
    if (list.size() > kRecentFilesKept) {
        list.resize(kRecentFilesKept);
    }
}

void RemoveRecentFile(std::vector<std::string>& list, const std::string& path) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

bool WriteRecentFiles(const std::string& file, const std::vector<std::string>& list) {
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(file.substr(0, slash))) {
        return false;
    }
    std::string data;
    for (const std::string& path : list) {
        data += path;
        data += '\n';
    }
    return WriteFileAtomically(file, data, ExistingFile::kOwnRegularOnly);
}

}  // namespace vedomix

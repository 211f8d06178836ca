// The XDG folders and the table files found there by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/settings.h"

using namespace vedomix;
namespace fs = std::filesystem;

namespace {

// A private HOME with XDG folders of its own; the environment is put back.
class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vedomix-paths-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", dir_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("XDG_DATA_DIRS", (dir_ / "sys1").c_str(), 1);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                ::setenv(kVariables[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kVariables[i]);
            }
        }
        fs::remove_all(dir_);
    }
    std::string Table(const fs::path& folder, const std::string& file) {
        fs::create_directories(dir_ / folder);
        std::ofstream(dir_ / folder / file) << "x\n";
        return (dir_ / folder / file).string();
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                 "XDG_DATA_DIRS"};
    fs::path dir_;
    std::vector<std::optional<std::string>> saved_;
};

// The program's folders of another user, reached through a link or made by
// that user where ours would be: nothing is read from them, nothing written
// into them. `how` is "link" or "owner".
void ExpectForeignFoldersUnused(const fs::path& home, const std::string& how) {
    SCOPED_TRACE(how);
    const fs::path theirs = home / "theirs";
    fs::create_directories(theirs / "config");
    fs::create_directories(theirs / "data/tables");
    std::ofstream(theirs / "config/vedomix.cfg") << "\001Pycckue bykBbI";
    std::ofstream(theirs / "config/options.cfg") << "whole-word-capitals=1\n";
    std::ofstream(theirs / "data/tables/planted.vtb") << "x\n";
    fs::create_directories(home / ".config");
    fs::create_directories(home / ".local/share");
    const fs::path config = home / ".config/vedomix";
    const fs::path data = home / ".local/share/vedomix";
    if (how == "link") {
        fs::create_directory_symlink(theirs / "config", config);
        fs::create_directory_symlink(theirs / "data", data);
    } else {
        fs::rename(theirs / "config", config);
        fs::rename(theirs / "data", data);
        for (const fs::path& p : {config, config / "vedomix.cfg", config / "options.cfg", data,
                                  data / "tables", data / "tables/planted.vtb"}) {
            ASSERT_EQ(::lchown(p.c_str(), 65534, 65534), 0) << p;
        }
    }
    const fs::path settings =
        how == "link" ? theirs / "config/vedomix.cfg" : config / "vedomix.cfg";

    EXPECT_FALSE(FolderMayBeUsed(config.string()));
    EXPECT_EQ(ReadUserSettings(), std::nullopt);
    EXPECT_FALSE(ReadUserExtraSettings().wholeWordCapitals);
    EXPECT_FALSE(WriteUserSettings(0, "Default Assignment"));
    EXPECT_FALSE(WriteUserExtraSettings(ExtraSettings{}));
    std::ifstream in(settings, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\001Pycckue bykBbI");
    EXPECT_EQ(FindTableFile("planted"), std::nullopt);
    const std::vector<std::string> names = TableFileNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "planted"), 0);

    // A link only one level down, to the tables, counts the same.
    if (how == "link") {
        fs::remove(data);
        fs::create_directories(data);
        fs::create_directory_symlink(theirs / "data/tables", data / "tables");
        EXPECT_EQ(FindTableFile("planted"), std::nullopt);
    }
}

TEST_F(Paths, BaseFoldersFollowTheRules) {
    EXPECT_EQ(ConfigHome(), dir_.string() + "/.config");
    EXPECT_EQ(DataHome(), dir_.string() + "/.local/share");
    ::setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    EXPECT_EQ(ConfigHome(), "/elsewhere/config");
    EXPECT_EQ(DataHome(), dir_.string() + "/.local/share");
    ::setenv("XDG_DATA_DIRS", "/a:relative::/b/", 1);
    EXPECT_EQ(DataDirs(), (std::vector<std::string>{"/a", "/b/"}));
    ::setenv("XDG_DATA_DIRS", "", 1);
    EXPECT_EQ(DataDirs(), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}

TEST_F(Paths, TablesByName) {
    ::setenv("XDG_DATA_DIRS", (dir_.string() + "/sys1:" + dir_.string() + "/sys2").c_str(), 1);
    const std::string mine = Table(".local/share/vedomix/tables", "both.vtb");
    Table("sys1/vedomix/tables", "both.vtb");
    const std::string system = Table("sys2/vedomix/tables", "only-system.vtb");
    Table("sys2/vedomix/tables", "not-a-table.txt");
    fs::create_directories(dir_ / "sys2/vedomix/tables/folder.vtb");

    EXPECT_EQ(FindTableFile("both"), mine);  // the user's own comes first
    EXPECT_EQ(FindTableFile("both.vtb"), mine);
    EXPECT_EQ(FindTableFile("only-system"), system);
    for (const char* missing :
         {"", "none", "not-a-table", "folder", "../tables/both", "/both", ".", ".."}) {
        EXPECT_EQ(FindTableFile(missing), std::nullopt) << missing;
    }
    const std::vector<std::string> names = TableFileNames();
    for (const char* name : {"both", "only-system"}) {
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "folder"), 0);
}

TEST_F(Paths, ProgramFoldersOfAnotherUserAreNotUsed) {
    // A folder of our own is used, and one that is missing is made.
    EXPECT_TRUE(FolderMayBeUsed(UserConfigFolder()));
    ASSERT_TRUE(WriteUserSettings(1, "Default Assignment"));
    EXPECT_TRUE(FolderMayBeUsed(UserConfigFolder()));
    ASSERT_TRUE(ReadUserSettings().has_value());
    fs::remove_all(dir_ / ".config");

    ExpectForeignFoldersUnused(dir_, "link");
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the folders to another user";
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ExpectForeignFoldersUnused(dir_, "owner");
}

TEST_F(Paths, MakeFoldersOwnerOnly) {
    const fs::path deep = dir_ / "a/b/c";
    ASSERT_TRUE(MakeFolders(deep.string()));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(fs::status(deep).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ofstream(dir_ / "file") << "x";
    EXPECT_FALSE(MakeFolders((dir_ / "file/sub").string()));
}

}  // namespace

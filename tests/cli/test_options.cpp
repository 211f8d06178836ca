// The filter's options table against its man page and its bash, zsh and fish
// completions: an option added to the table and not to one of them (or one
// left in them after it went from the table) fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/options.h"

namespace {

using vedomix::filter::kOptions;

std::string ReadSource(const std::string& path) {
    std::ifstream file(std::string(VEDOMIX_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every match of `pattern`'s first group in text.
std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        found.insert((*it)[1].str());
    }
    return found;
}

// The text without its comment lines, which may name options in passing.
std::string WithoutComments(const std::string& text) {
    return std::regex_replace(text, std::regex(R"((^|\n)[ \t]*#[^\n]*)"), "$1");
}

std::set<std::string> LongNames() {
    std::set<std::string> names;
    for (const auto& option : kOptions) {
        names.insert(option.longName);
    }
    return names;
}

std::set<std::string> ShortNames() {
    std::set<std::string> names;
    for (const auto& option : kOptions) {
        if (option.shortName != '\0') {
            names.insert(std::string(1, option.shortName));
        }
    }
    return names;
}

TEST(FilterOptions, ManPageListsEveryOptionAndNoOther) {
    const std::string page = ReadSource("docs/man/vedomix-translit.1");
    const std::size_t from = page.find("\n.SH OPTIONS");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = page.find("\n.SH ", from + 1);
    const std::string options = page.substr(from, to - from);
    // The item lines: each follows a .TP.
    const std::regex itemLine(R"(\n\.TP\n([^\n]*))");
    std::string items;
    for (auto it = std::sregex_iterator(options.begin(), options.end(), itemLine);
         it != std::sregex_iterator(); ++it) {
        items += (*it)[1].str() + "\n";
    }
    EXPECT_EQ(Matches(items, R"(\\-\\-([a-z][a-z0-9\\-]*))"), [] {
        std::set<std::string> names;
        for (const auto& option : kOptions) {
            std::string name = option.longName;
            // The page writes each dash as "\-".
            for (std::size_t at = name.find('-'); at != std::string::npos;
                 at = name.find('-', at + 2)) {
                name.insert(at, 1, '\\');
            }
            names.insert(name);
        }
        return names;
    }());
    EXPECT_EQ(Matches(items, R"((?:^|[ "])\\-([a-zA-Z])\b)"), ShortNames());
}

TEST(FilterOptions, CompletionsOfferEveryOptionAndNoOther) {
    const std::regex longOption(R"((?:^|[^\w-])--([a-z][a-z0-9-]*))");
    const struct {
        const char* path;
        std::string shortPattern;  // "" when the completion offers long names only
    } files[] = {
        {"docs/completion/vedomix-translit", ""},
        {"docs/completion/_vedomix-translit", R"(\{-([a-zA-Z])\+?,--)"},
        {"docs/completion/vedomix-translit.fish",
         R"(\ncomplete -c vedomix-translit -s ([a-zA-Z]) )"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        const std::string text = WithoutComments(ReadSource(file.path));
        if (std::string(file.path).ends_with(".fish")) {
            EXPECT_EQ(
                Matches(text,
                        R"(\ncomplete -c vedomix-translit (?:-s [a-zA-Z] )?-l ([a-z][a-z0-9-]*))"),
                LongNames());
        } else {
            std::set<std::string> found;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), longOption);
                 it != std::sregex_iterator(); ++it) {
                found.insert((*it)[1].str());
            }
            EXPECT_EQ(found, LongNames());
        }
        if (!file.shortPattern.empty()) {
            EXPECT_EQ(Matches(text, file.shortPattern), ShortNames());
        }
    }
}

// The options that take a value are offered with "=" (bash, zsh) or as
// needing one (fish).
TEST(FilterOptions, CompletionsKnowWhichOptionsTakeAValue) {
    const std::string bash = ReadSource("docs/completion/vedomix-translit");
    const std::string zsh = ReadSource("docs/completion/_vedomix-translit");
    const std::string fish = ReadSource("docs/completion/vedomix-translit.fish");
    for (const auto& option : kOptions) {
        SCOPED_TRACE(option.longName);
        const std::string name = std::string("--") + option.longName;
        const bool value = option.value != nullptr;
        EXPECT_EQ(bash.find(name + "=") != std::string::npos, value);
        EXPECT_EQ(zsh.find(name + "=") != std::string::npos, value);
        const std::regex fishLine("\n[^\n]* -l " + std::string(option.longName) +
                                  " [^\n]*-[rx] [^\n]*");
        EXPECT_EQ(std::regex_search(fish, fishLine), value);
    }
}

}  // namespace

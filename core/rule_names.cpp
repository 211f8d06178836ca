#include "core/rule_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "core/fileio.h"
#include "core/paths.h"
#include "core/tablefile.h"
#include "core/textfile.h"
#include "core/translit.h"

namespace vedomix {
namespace {

// The first comment line of a table file, without its ";", as UTF-8; none
// when the file cannot be a table file.
std::string TableFileTitle(const std::string& path) {
    std::string title;
    try {
        const std::string start = ReadFileStart(path, 512, kMaxTableFileSize);
        if (!start.empty() && start[0] == ';') {
            title = start.substr(1, start.find_first_of("\r\n") - 1);
        }
    } catch (const std::exception&) {
        return {};
    }
    title.erase(0, title.find_first_not_of(' '));
    return EncodeUtf8(DecodeCp1251(title));
}

}  // namespace

void LoadRule(const std::string& requested, TranslitRule& rule) {
    rule.system = nullptr;
    if (const AssignmentTable* builtIn = BuiltInTable(requested)) {
        CopyTable(rule.table, *builtIn);
        return;
    }
    std::string name = requested;
    if (name.find('/') == std::string::npos) {
        if (const SystemData* system = FindSystem(name)) {
            rule.system = system;
            return;
        }
        if (std::optional<std::string> found = FindTableFile(name)) {
            name = std::move(*found);
        } else if (struct stat st{}; ::stat(name.c_str(), &st) == 0 && st.st_uid != ::getuid()) {
            throw ForeignTableFile(name);
        }
    }
    rule.table = AssignmentTable{};  // the window's table starts empty, so this one does too
    ReadTableFile(name, rule.table);
}

std::vector<RuleListEntry> RuleList() {
    std::vector<RuleListEntry> rules;
    rules.push_back({std::string(kDefaultAssignmentName), "built in: phonetic, Ж J, Щ Sch, Я Ya",
                     RuleKind::BuiltInTable, ReverseKind::None});
    rules.push_back({std::string(kLookalikeAssignmentName),
                     "built in: look-alike signs, Ж >|<, Я 9I", RuleKind::BuiltInTable,
                     ReverseKind::None});
    for (const std::string& name : TableFileNames()) {
        const std::optional<std::string> path = FindTableFile(name);
        const std::string title = path ? TableFileTitle(*path) : std::string();
        rules.push_back({name, path.value_or(std::string()) + (title.empty() ? "" : ": " + title),
                         RuleKind::TableFile, ReverseKind::None});
    }
    for (const SystemData& system : Systems()) {
        rules.push_back({std::string(system.name), std::string(system.description),
                         RuleKind::System, Transliterator(system).reverse()});
    }
    return rules;
}

}  // namespace vedomix

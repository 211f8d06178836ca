// The rules a user names (the filter's -t, the library's open call) and the
// list of them with what each is, kept in one place so every front end finds
// the same rule by the same name and lists the same rules.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/assignment_table.h"
#include "core/rule.h"
#include "core/system.h"

namespace vedomix {

// A table file named without a "/" that lies in the current folder but
// belongs to someone else: in a shared folder such as /tmp anyone may have
// left a file of that name, so it is read only when given as "./NAME".
class ForeignTableFile : public std::runtime_error {
public:
    explicit ForeignTableFile(const std::string& path)
        : std::runtime_error("the table file belongs to another user"), path_(path) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The rule `name` names: a built-in table, a system, a table of the table
// folders, then a file (the user's own, unless the name has a "/"). Fills
// rule.table or rule.system. Throws FileError when the table file cannot be
// read (ENOENT when there is no rule of that name), ForeignTableFile as said.
void LoadRule(const std::string& name, TranslitRule& rule);

enum class RuleKind { BuiltInTable, TableFile, System };

struct RuleListEntry {
    std::string name;
    std::string description;  // UTF-8
    RuleKind kind;
    ReverseKind reverse;
};

// Every table and system, in the order --list shows them. Only the start of
// each table file is read (bash completion lists on every Tab).
std::vector<RuleListEntry> RuleList();

}  // namespace vedomix

// Table names and table-file paths. A table name (AssignmentName) is text of
// code page 1251, as the settings file keeps it; a path is file-system text.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vedomix {

// The table name for a path: its code-page-1251 bytes, or nothing when code
// page 1251 cannot spell the path or it is longer than 255 bytes.
std::optional<std::string> TableNameFromPath(const QString& path);

// Why TableNameFromPath refuses `path`, as a message for the user; empty when
// it does not.
QString TableNameRefusal(const QString& path);

// The path that a table name stands for.
QString PathFromTableName(std::string_view name);

}  // namespace vedomix

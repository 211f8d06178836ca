// The table-file reader's entry point.
#include <QFile>

#include <optional>
#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "core/fileio.h"
#include "core/tablefile.h"
#include "ui/assignment.h"
#include "ui/mainpage.h"
#include "ui/tablenames.h"

namespace vedomix {

void TfmAssignment::ReadTableFromFile(const QString& path, AssignmentTable& table) {
    const std::optional<std::string> name = TableNameFromPath(path);
    if (!name) {
        throw std::runtime_error(TableNameRefusal(path).toStdString());
    }
    // Read first, so that a file that cannot be read leaves the name and the
    // table as they were.
    const std::optional<std::string> raw = ReadWholeFile(QFile::encodeName(path).toStdString());
    if (!raw) {
        throw FileError::CannotOpen(path.toStdString());
    }
    if (fmMainPage != nullptr) {
        fmMainPage->AssignmentName = *name;
    }
    ReadTableData(*raw, table);
}

}  // namespace vedomix

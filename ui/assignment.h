// The correspondence-table dialog.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "core/assignment_table.h"

namespace vedomix {

class TfmAssignment : public QDialog {
    Q_OBJECT

public:
    explicit TfmAssignment(QWidget* parent = nullptr);
    ~TfmAssignment() override;

    // Reads a table file into `table` and makes its path the main window's
    // AssignmentName. Uses no dialog instance, so it also serves at start-up.
    // Throws (and changes nothing) when the file cannot be read or its path
    // cannot be kept as a table name.
    static void ReadTableFromFile(const QString& path, AssignmentTable& table);
};

extern TfmAssignment* fmAssignment;

}  // namespace vedomix

// The table-file reader's entry point.
#include "ui/assignment.h"

namespace vedomix {

void TfmAssignment::ReadTableFromFile(const QString& /*path*/, AssignmentTable& /*table*/) {}

}  // namespace vedomix

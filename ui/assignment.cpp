#include "ui/assignment.h"

namespace vedomix {

TfmAssignment* fmAssignment = nullptr;

TfmAssignment::TfmAssignment(QWidget* parent) : QDialog(parent) {}
TfmAssignment::~TfmAssignment() = default;

}  // namespace vedomix

// The settings file "vedomix.cfg".
#include "ui/mainpage.h"

namespace vedomix {

void TfmMainPage::LoadSettings() {
    UseTempFiles = 1;
    CopyTable(Assignment, DefaultTable);
    AssignmentName = std::string(kDefaultAssignmentName);
}

void TfmMainPage::SaveSettings() {}

}  // namespace vedomix

// The commands that open the program's own dialogs.
#include "ui/mainpage.h"

namespace vedomix {

void TfmMainPage::sbAssignmentClick() {}
void TfmMainPage::sbOptionsClick() {}
void TfmMainPage::miAboutClick() {}

}  // namespace vedomix

// Edit and view commands.
#include "ui/mainpage.h"

namespace vedomix {

void TfmMainPage::pmEditPopup() {}
void TfmMainPage::miUndoClick() {}
void TfmMainPage::miCutClick() {}
void TfmMainPage::miCopyClick() {}
void TfmMainPage::miPasteClick() {}
void TfmMainPage::miDeleteClick() {}
void TfmMainPage::miSelectAllClick() {}
void TfmMainPage::miWrapClick() {}
void TfmMainPage::miFontClick() {}
void TfmMainPage::sbRusCharSetClick() {}
void TfmMainPage::miVisibleClick() {}

}  // namespace vedomix

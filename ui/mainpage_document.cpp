// New, Open, Save, Save As, Print and the save-changes question.
#include "ui/mainpage.h"

namespace vedomix {

void TfmMainPage::ConfirmSaveChanges() {}
void TfmMainPage::New1Click() {}
void TfmMainPage::Open1Click() {}
void TfmMainPage::Save1Click() {}
void TfmMainPage::SaveAs1Click() {}
void TfmMainPage::Print1Click() {}

}  // namespace vedomix

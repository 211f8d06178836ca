// Background mode: the notification-area icon and the clipboard translation.
#include "platform/notifyicon.h"
#include "platform/traymessage.h"
#include "ui/mainpage.h"

namespace vedomix {

void TfmMainPage::UpdateTrayIcon(unsigned action) {
    platform::NotifyIconData request;
    request.window = this;
    request.id = TrayIconId;
    request.flags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
    request.callbackMessage = TrayCallbackMessage;
    request.icon = windowIcon();
    request.tip = TitlePrefix.left(18);
    if (action == platform::NIM_MODIFY) {
        if (TrayToggle) {
            request.callbackMessage = platform::WM_USER;
        }
        TrayToggle = !TrayToggle;
    }
    if (trayIcon_) {
        trayIcon_->Shell_NotifyIcon(action, request);
    }
}

void TfmMainPage::TrayIconMessage(unsigned /*mouseMessage*/) {}
void TfmMainPage::sbTaskBarClick() {}
void TfmMainPage::miMaximizeClick() {}
void TfmMainPage::pmTaskBarPopup() {}
void TfmMainPage::TranslateClipboard(bool /*toClipboard*/) {}
void TfmMainPage::miTranslateClpbrdToEditClick() { TranslateClipboard(false); }
void TfmMainPage::miTranslateClpbrdToClpbrdClick() { TranslateClipboard(true); }

}  // namespace vedomix

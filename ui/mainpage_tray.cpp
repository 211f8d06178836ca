// Background mode: the notification-area icon and the clipboard translation.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/cursor.h"
#include "platform/messagebox.h"
#include "platform/notifyicon.h"
#include "platform/traymessage.h"
#include "ui/clipboard.h"
#include "ui/command.h"
#include "ui/mainpage.h"
#include "ui/window_helpers.h"

namespace vedomix {
namespace {

void ShowMainWindow(TfmMainPage* page) {
    page->setWindowState(page->windowState() & ~Qt::WindowMinimized);
    page->show();
    page->raise();
    page->activateWindow();
}

}  // namespace

void TfmMainPage::UpdateTrayIcon(unsigned action) {
    platform::NotifyIconData request;
    request.window = this;
    request.id = TrayIconId;
    request.flags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
    request.callbackMessage = TrayCallbackMessage;
    request.icon = windowIcon();
    request.tip = TitlePrefix.left(18);
    // Only a modify call suspends or restores: the first of a pair registers a
    // message this window ignores, the second its own again.
    if (action == platform::NIM_MODIFY) {
        if (TrayToggle) {
            request.callbackMessage = platform::WM_USER;
        }
        TrayToggle = !TrayToggle;
    }
    if (trayIcon_) {
        trayIcon_->Shell_NotifyIcon(action, request);  // a refusal changes nothing
        // While suspended the menu shows nothing that would act: a host that
        // draws it itself greys every item.
        trayIcon_->SetMenuEnabled(!TrayIconSuspended());
    }
}

void TfmMainPage::TrayIconMessage(unsigned mouseMessage) {
    switch (mouseMessage) {
        case platform::WM_LBUTTONDBLCLK:
            miMaximizeClick();
            break;
        case platform::WM_RBUTTONUP: {
            QPoint at;
            if (platform::GetCursorPos(at)) {
                platform::SetForegroundWindow(this);
                pmTaskBar->popup(at);  // runs pmTaskBarPopup before it shows
            } else {
                ShowMainWindow(this);
            }
            break;
        }
        case platform::WM_MBUTTONUP:
            TranslateClipboard(true);
            break;
        default:
            break;  // presses, movement, a single left click
    }
}

bool TfmMainPage::TrayIconSuspended() const {
    return trayIcon_ && trayIcon_->exists() && trayIcon_->callbackMessage() != TrayCallbackMessage;
}

void TfmMainPage::TrayHostLost() {
    // Hidden with no icon the window could not be reached again, even while
    // one of its dialogs is open from the tray.
    if (trayIcon_ && trayIcon_->exists()) {
        miMaximizeClick();
    }
}

void TfmMainPage::sbTaskBarClick() {
    UpdateTrayIcon(platform::NIM_ADD);
    // Hidden without an icon the window could never be reached again, and its
    // text would be lost with it.
    if (!trayIcon_ || !trayIcon_->exists()) {
        platform::MessageBox(
            this,
            QStringLiteral("Фоновый режим недоступен: на рабочем столе нет области "
                           "уведомлений, куда можно поместить значок программы.\n\n"
                           "Буфер обмена можно переводить и без значка: назначьте в "
                           "настройках клавиатуры рабочего стола сочетание клавиш команде "
                           "«vedomix --translate-clipboard»."),
            kAppTitle, platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    hide();
}

void TfmMainPage::miMaximizeClick() {
    ShowMainWindow(this);
    UpdateTrayIcon(platform::NIM_DELETE);
}

void TfmMainPage::pmTaskBarPopup() {
    if (TrayIconSuspended()) {
        return;  // every item stays greyed until the dialog closes
    }
    const bool hasText = ClipboardOffersText();
    miTranslateClpbrdToEdit->setEnabled(hasText);
    miTranslateClpbrdToClpbrd->setEnabled(hasText);
    miTranslateClpbrdReverse->setEnabled(hasText);
}

void TfmMainPage::TrayWarning(const QString& text) {
    // Shown from the tray, the box suspends the icon like a dialog.
    const bool suspend = isHidden() && trayIcon_ && trayIcon_->exists();
    if (suspend) {
        UpdateTrayIcon(platform::NIM_MODIFY);
    }
    platform::SetForegroundWindow(this);
    platform::MessageBox(this, text, kAppTitle, platform::MB_TOPMOST | platform::MB_ICONWARNING);
    if (suspend) {
        UpdateTrayIcon(platform::NIM_MODIFY);
    }
}

void TfmMainPage::TranslateClipboard(bool toClipboard) {
    // The clipboard is read and written the way this session allows (on
    // Wayland, through wl-clipboard): Paste and Copy of a hidden window would
    // reach nothing there.
    const ClipboardRoute route = WindowClipboardRoute();
    const ClipboardRead read = ReadClipboardText(route, ClipboardSource::Clipboard);
    if (!read.text) {
        TrayWarning(read.failure ? WindowFailureText(*read.failure)
                                 : QStringLiteral("В буфере обмена нет текста."));
        return;
    }
    // A modified text is the user's work: the save question comes first, and
    // Cancel leaves the text and the clipboard as they are.
    ConfirmSaveChangesBracketed();
    reOutput->clear();
    UseDefaultCharFormat();
    EndTranslationPair();
    MarkSaved();
    QTextCursor cursor = reOutput->textCursor();
    cursor.insertText(*read.text);
    reOutput->setTextCursor(cursor);
    if (!toClipboard) {
        miMaximizeClick();
    }
    sbTranslateClick();
    if (toClipboard) {
        const std::optional<ClipboardFailure> failure = WriteClipboardText(route, EditorText());
        MoveCaretToStart(reOutput);
        // What is left in the editor is a copy of the clipboard, not the
        // user's work: the next translation needs no question.
        MarkSaved();
        if (failure) {
            TrayWarning(WindowFailureText(*failure));
        }
    }
}

void TfmMainPage::miTranslateClpbrdToEditClick() { TranslateClipboard(false); }
void TfmMainPage::miTranslateClpbrdToClpbrdClick() { TranslateClipboard(true); }

}  // namespace vedomix

#include "ui/window_helpers.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>

namespace vedomix {

void CentreOnScreen(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void MoveCaretToStart(QPlainTextEdit* editor) {
    QTextCursor caret = editor->textCursor();
    caret.setPosition(0);
    editor->setTextCursor(caret);
}

QFont SetUpDialog(QDialog* dialog) {
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font = QApplication::font();
    font.setPointSize(8);
    dialog->setFont(font);
    return font;
}

BusyCursor::BusyCursor(qsizetype characters) : shown_(characters >= kCharacters) {
    if (shown_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

BusyCursor::~BusyCursor() {
    if (shown_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace vedomix

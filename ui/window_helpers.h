// Small pieces that the windows share.
#pragma once

#include <QFont>
#include <QtGlobal>

class QDialog;
class QPlainTextEdit;
class QWidget;

namespace vedomix {

// Centres a window on the screen: the main window as it starts, and dialogs
// of their own whether the main window is shown or hidden behind the tray icon.
void CentreOnScreen(QWidget* window);

// Puts the caret at the start of the text, with nothing selected.
void MoveCaretToStart(QPlainTextEdit* editor);

// The frame of the program's dialogs (title, system menu, close button, no
// help button) and their 8-point font, which it returns for their widgets.
QFont SetUpDialog(QDialog* dialog);

// The wait cursor over the program's windows while work on a big text keeps
// the window from answering: loading, saving, translating, an undo or
// replace all on some million characters takes seconds. Small texts go
// without it, so the pointer does not flicker at every edit. The work must
// not ask a question while it shows.
class BusyCursor {
public:
    explicit BusyCursor(qsizetype characters);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Texts from this size on show it: about a tenth of a second of work.
    static constexpr qsizetype kCharacters = 1'000'000;

private:
    bool shown_;
};

}  // namespace vedomix

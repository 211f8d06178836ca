// The status line under the editor: where the caret is, the document's
// encoding and line ends, and whether it is modified. A click on the
// encoding offers to read the file again or save it in another encoding.
#pragma once

#include <QStatusBar>

#include "core/textfile.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace vedomix {

class TStatusLine : public QStatusBar {
    Q_OBJECT

public:
    TStatusLine(QPlainTextEdit* editor, QWidget* parent);

    QLabel* lbCaret = nullptr;  // "Стр 3, стлб 7"
    QToolButton* bbEncoding = nullptr;
    QLabel* lbLineEnds = nullptr;  // "CR LF", "LF", "CR"
    QLabel* lbModified = nullptr;  // "Изменён" or empty
    QMenu* pmEncoding = nullptr;

    void ShowDocument(const TextFormat& format, bool binary, bool modified, bool hasFile);
    void ShowCaret();
    void ShowModified(bool modified);

    // The names shown for an encoding and a line end.
    static QString EncodingName(const TextFormat& format, bool binary);
    static QString LineEndName(LineEnd lineEnd);

signals:
    void reopenRequested(vedomix::Encoding encoding, bool dos);
    void saveRequested(vedomix::Encoding encoding);

private:
    QPlainTextEdit* editor_;
    QAction* reopenTitle_ = nullptr;
    QList<QAction*> reopen_;
};

}  // namespace vedomix

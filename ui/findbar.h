// The find bar at the bottom of the main window: Ctrl+F finds, Ctrl+H also
// replaces. The matching itself is core's TextFinder.
#pragma once

#include <QFrame>
#include <QString>

#include "core/findtext.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace vedomix {

class TFindBar : public QFrame {
    Q_OBJECT

public:
    TFindBar(QPlainTextEdit* editor, QWidget* parent);

    QLineEdit* edFind = nullptr;
    QLineEdit* edReplace = nullptr;
    QLabel* lbReplace = nullptr;
    QCheckBox* cbMatchCase = nullptr;
    QCheckBox* cbWholeWords = nullptr;
    QCheckBox* cbYoAsYe = nullptr;
    QCheckBox* cbWrap = nullptr;
    QToolButton* bbFindNext = nullptr;
    QToolButton* bbFindPrevious = nullptr;
    QToolButton* bbReplace = nullptr;
    QToolButton* bbReplaceAll = nullptr;
    QToolButton* bbCloseFind = nullptr;
    // "3 из 12", "Не найдено", or empty while nothing is sought.
    QLabel* lbMatches = nullptr;

    // Shows the bar (with the replace row when `replace`), takes the
    // selection of one line as the text to find, and puts the focus there.
    void Open(bool replace);
    void Close();
    // Selects the next (previous) match from the caret; at the end of the
    // text it goes on from the other end when "wrap" is on. False when there
    // is none.
    bool FindNext();
    bool FindPrevious();
    // Replaces the selection when it is a match, then selects the next one.
    void ReplaceOne();
    // Replaces every match in one step that a single Undo takes back;
    // returns how many.
    std::size_t ReplaceAll();

    FindOptions Options() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The editor's text, its paragraph breaks as U+2029, kept until it changes.
    const QString& Text();
    bool SelectionIsMatch(const TextFinder& finder);
    // The next match after the selection, or the one before it, wrapping round
    // when the box asks for it.
    bool Find(bool backward);
    void Select(std::size_t at, std::size_t length);
    void UpdateCount();
    void ShowPlace(const TextFinder& finder, std::size_t at);

    QPlainTextEdit* editor_;
    QString text_;
    class QTimer* recount_ = nullptr;
    bool textValid_ = false;
};

}  // namespace vedomix

// The words of an informal reading that could well have been another, marked
// in the editor: the caret on one and a command give its next reading, as an
// input method offers its candidates. Each change is an ordinary edit, one
// step of the editor's undo.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTextCursor>

#include <vector>

#include "ui/informal_reading.h"

class QPlainTextEdit;
class QTextDocument;

namespace vedomix {

class TInformalMarks : public QObject {
    Q_OBJECT

public:
    explicit TInformalMarks(QPlainTextEdit* editor);

    // Marks the words, by their places in the editor's text as it is now.
    void Set(const QList<InformalChoice>& choices);

    // The readings of the marked word at the position (inside it or just
    // after it), the one the text holds first; empty when none is marked
    // there.
    QStringList ReadingsAt(int position) const;
    // Puts the marked word's next reading in its place, with the caret after
    // it; false when no marked word is at the position.
    bool CycleAt(int position);
    // The marked words that still hold one of their readings.
    int count() const;

    // So many marks at most: each is followed through every edit.
    static constexpr int kMaxMarks = 10000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Mark {
        QTextCursor start;  // stays put when text is inserted at it
        QTextCursor end;    // moves on when text is inserted at it
        QStringList readings;
        bool valid = true;
    };
    int IndexAt(int position) const;
    bool Holds(const Mark& mark) const;
    void Build(QTextDocument* doc);
    void Changed(int position, int removed, int added);
    void Show();

    QPlainTextEdit* editor_;
    QObject* viewport_;
    QPointer<QTextDocument> doc_;
    std::vector<Mark> marks_;
    // The marks as made, and the text they were made on: a whole-text redo
    // back to that text brings them back.
    QList<InformalChoice> made_;
    std::size_t madeDigest_ = 0;
};

}  // namespace vedomix

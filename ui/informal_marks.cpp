#include "ui/informal_marks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace vedomix {
namespace {

std::size_t Digest(const QTextDocument* doc) { return qHash(doc->toRawText(), 0x696e66); }

// A fresh cursor over the span: a cursor that keeps its place on insertion
// still moves its anchor.
QTextCursor Span(const QTextCursor& from, const QTextCursor& to) {
    QTextCursor span(from.document());
    span.setPosition(from.position());
    span.setPosition(to.position(), QTextCursor::KeepAnchor);
    return span;
}

QString Text(const QTextCursor& from, const QTextCursor& to) {
    return Span(from, to).selectedText();
}

}  // namespace

TInformalMarks::TInformalMarks(QPlainTextEdit* editor) : QObject(editor), editor_(editor) {
    setObjectName(QStringLiteral("InformalMarks"));
    viewport_ = editor_->viewport();
    viewport_->installEventFilter(this);
}

void TInformalMarks::Set(const QList<InformalChoice>& choices) {
    made_ = choices.mid(0, kMaxMarks);
    QTextDocument* doc = editor_->document();
    madeDigest_ = Digest(doc);
    Build(doc);
}

void TInformalMarks::Build(QTextDocument* doc) {
    if (doc_ != doc) {
        if (doc_ != nullptr) {
            disconnect(doc_, nullptr, this, nullptr);
        }
        doc_ = doc;
        connect(doc, &QTextDocument::contentsChange, this, &TInformalMarks::Changed);
    }
    marks_.clear();
    marks_.reserve(static_cast<std::size_t>(made_.size()));
    for (const InformalChoice& choice : made_) {
        Mark mark{QTextCursor(doc), QTextCursor(doc), choice.readings};
        mark.start.setPosition(choice.start);
        mark.start.setKeepPositionOnInsert(true);
        mark.end.setPosition(choice.start + choice.length);
        marks_.push_back(std::move(mark));
    }
    Show();
}

bool TInformalMarks::Holds(const Mark& mark) const {
    return mark.end.position() > mark.start.position() &&
           mark.readings.contains(Text(mark.start, mark.end));
}

void TInformalMarks::Changed(int position, int /*removed*/, int added) {
    if (marks_.empty() && made_.isEmpty()) {
        return;
    }
    QTextDocument* doc = editor_->document();
    // A whole-text step: an undo or redo of the reading itself, or a text of
    // its own. The marks come back with the text they were made on.
    const bool whole = position == 0 && added >= doc->characterCount() - 1;
    if (whole && !made_.isEmpty() && Digest(doc) == madeDigest_) {
        Build(doc);
        return;
    }
    // An edit inside or beside a word unmarks it while the word holds none of
    // its readings; undone, it is marked again.
    bool changed = false;
    for (Mark& mark : marks_) {
        if (!whole &&
            (mark.end.position() < position || mark.start.position() > position + added)) {
            continue;
        }
        const bool valid = Holds(mark);
        changed = changed || valid != mark.valid;
        mark.valid = valid;
    }
    if (changed) {
        Show();
    }
}

void TInformalMarks::Show() {
    QList<QTextEdit::ExtraSelection> shown;
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    format.setUnderlineColor(QColor(0x1f, 0x5f, 0xd0));
    for (const Mark& mark : marks_) {
        if (mark.valid) {
            shown.append({Span(mark.start, mark.end), format});
        }
    }
    editor_->setExtraSelections(shown);
}

int TInformalMarks::IndexAt(int position) const {
    if (editor_->document() != doc_) {
        return -1;
    }
    int after = -1;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        const Mark& mark = marks_[i];
        if (!mark.valid || position < mark.start.position() || position > mark.end.position()) {
            continue;
        }
        if (position < mark.end.position()) {
            return static_cast<int>(i);
        }
        after = static_cast<int>(i);
    }
    return after;
}

QStringList TInformalMarks::ReadingsAt(int position) const {
    const int index = IndexAt(position);
    if (index < 0) {
        return {};
    }
    const Mark& mark = marks_[static_cast<std::size_t>(index)];
    QStringList readings = mark.readings;
    const qsizetype at = readings.indexOf(Text(mark.start, mark.end));
    if (at > 0) {
        readings.move(at, 0);
    }
    return readings;
}

bool TInformalMarks::CycleAt(int position) {
    const int index = IndexAt(position);
    if (index < 0) {
        return false;
    }
    Mark& mark = marks_[static_cast<std::size_t>(index)];
    const qsizetype at = mark.readings.indexOf(Text(mark.start, mark.end));
    const QString next = mark.readings[(at + 1) % mark.readings.size()];
    QTextCursor span = Span(mark.start, mark.end);
    span.insertText(next);  // one edit, one undo step
    QTextCursor caret = editor_->textCursor();
    caret.setPosition(mark.end.position());
    editor_->setTextCursor(caret);
    return true;
}

int TInformalMarks::count() const {
    if (editor_->document() != doc_) {
        return 0;
    }
    int valid = 0;
    for (const Mark& mark : marks_) {
        valid += mark.valid ? 1 : 0;
    }
    return valid;
}

bool TInformalMarks::eventFilter(QObject* watched, QEvent* event) {
    // A right click on a marked word puts the caret there, so that the
    // context menu's command reads the word that was clicked.
    // Only the press: the viewport also reports while the editor is going.
    if (event->type() == QEvent::MouseButtonPress && watched == viewport_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && !editor_->textCursor().hasSelection()) {
            const int position = editor_->cursorForPosition(mouse->position().toPoint()).position();
            if (IndexAt(position) >= 0) {
                QTextCursor caret = editor_->textCursor();
                caret.setPosition(position);
                editor_->setTextCursor(caret);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vedomix

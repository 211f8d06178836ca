// Edit and view commands.
#include <QAbstractUndoItem>
#include <QAction>
#include <QClipboard>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "ui/clipboard.h"
#include "ui/compacttext.h"
#include "ui/mainpage.h"
#include "ui/window_helpers.h"

namespace vedomix {
namespace {

// Gives the whole text the format, then leaves the caret at the start with
// nothing selected. Fonts never reach a file, so the modified flag stays.
void FormatWholeText(QPlainTextEdit* editor, const QTextCharFormat& format) {
    QTextDocument* doc = editor->document();
    const bool modified = doc->isModified();
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    MoveCaretToStart(editor);
    editor->mergeCurrentCharFormat(format);  // what is typed next looks the same
    doc->setModified(modified);
}

// Replaces the whole text by the pieces, with the format typing over it
// would give: the text's format and the first line's block format. As one
// edit (one step of the editor's undo), or with the removal an edit of its
// own: with the undo off, the editor then drops the old text before the new
// one comes.
void PutWholeText(QTextDocument* doc, bool oneEdit, const TfmMainPage::TextPieces& pieces) {
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextCharFormat charFormat = cursor.charFormat();
    charFormat.clearProperty(QTextFormat::ObjectType);
    const QTextBlockFormat blockFormat = doc->begin().blockFormat();
    const QTextCharFormat blockCharFormat = doc->begin().charFormat();
    if (oneEdit) {
        cursor.beginEditBlock();
    }
    if (oneEdit) {
        cursor.removeSelectedText();
    } else {
        doc->clear();  // with the undo off: drops the text and its blocks at once
    }
    if (!oneEdit) {
        cursor.beginEditBlock();
    }
    cursor.setBlockFormat(blockFormat);
    cursor.setBlockCharFormat(blockCharFormat);
    pieces([&](const QString& piece) { cursor.insertText(piece, charFormat); });
    cursor.endEditBlock();
}

// Whether availableRedoSteps() counts one step fewer than there are, as Qt
// 6.4 does: the own steps' count must match it exactly.
bool RedoCountsOneLess() {
    static const bool less = [] {
        QTextDocument probe;
        QTextCursor(&probe).insertText(QStringLiteral("x"));
        probe.undo();
        return probe.availableRedoSteps() == 0;
    }();
    return less;
}

}  // namespace

struct TfmMainPage::OwnHistory {
    struct Step {
        TCompactText other;  // the text that turning the step puts back
        bool done = true;
    };

    // The editor's undo owns these and deletes them when it drops the step.
    class Item final : public QAbstractUndoItem {
    public:
        Item(const std::shared_ptr<OwnHistory>& history, std::shared_ptr<Step> step)
            : history_(history), step_(std::move(step)) {}
        ~Item() override {
            if (const auto history = history_.lock(); history && !history->rebuilding) {
                std::erase(history->steps, step_);
            }
        }
        void undo() override { Turn(false); }
        void redo() override { Turn(true); }

    private:
        void Turn(bool done) {
            const auto history = history_.lock();
            if (!history) {
                return;
            }
            step_->done = done;
            if (history->rebuilding) {
                return;  // the undo is being given its steps back: the text stands
            }
            history->turned = true;
            if (history->deferred) {
                history->pending = step_;  // miUndoClick/miRedoClick finish it
                return;
            }
            // Amid other steps of the editor's undo, which turns it: the undo is
            // off meanwhile, so the change is not recorded again.
            history->Swap(*step_, true);
        }

        std::weak_ptr<OwnHistory> history_;
        std::shared_ptr<Step> step_;
    };

    explicit OwnHistory(TfmMainPage* page) : page(page) {}

    // Puts the step's other text in place of the editor's, which becomes it:
    // amid the editor's own undo (which must keep its commands), or with the
    // undo off.
    void Swap(Step& step, bool amidUndo) {
        QTextDocument* doc = page->reOutput->document();
        TCompactText shown = TCompactText::Of(doc);
        PutWholeText(doc, amidUndo, [&](const auto& put) { step.other.ForEachPiece(put); });
        step.other = std::move(shown);
    }

    std::size_t Done() const {
        return static_cast<std::size_t>(
            std::count_if(steps.begin(), steps.end(), [](const auto& step) { return step->done; }));
    }

    TfmMainPage* page;
    std::vector<std::shared_ptr<Step>> steps;  // oldest first; the done ones below
    bool rebuilding = false;
    bool deferred = false;
    bool turned = false;
    std::shared_ptr<Step> pending;
};

bool TfmMainPage::RebuildingOwnHistory() const { return own_ && own_->rebuilding; }

bool TfmMainPage::OwnStepsOnly() const {
    const QTextDocument* doc = reOutput->document();
    if (!doc->isUndoRedoEnabled()) {
        return false;
    }
    const std::size_t done = own_ ? own_->Done() : 0;
    const std::size_t undone = own_ ? own_->steps.size() - done : 0;
    // Each own step is one command of the editor's undo: any other command
    // shows in the counts.
    const std::size_t redo = undone > 0 && RedoCountsOneLess() ? undone - 1 : undone;
    return static_cast<std::size_t>(doc->availableUndoSteps()) == done &&
           doc->isRedoAvailable() == (undone > 0) &&
           static_cast<std::size_t>(doc->availableRedoSteps()) == redo;
}

void TfmMainPage::RebuildOwnHistory(const std::function<void()>& change) {
    QTextDocument* doc = reOutput->document();
    if (!own_) {
        own_ = std::make_shared<OwnHistory>(this);
    }
    own_->rebuilding = true;
    const auto restore = qScopeGuard([this] { own_->rebuilding = false; });
    try {
        doc->setUndoRedoEnabled(false);  // drops every command, and the text they kept
        change();
    } catch (...) {
        own_->steps.clear();  // a change half made: no step can be trusted
        doc->setUndoRedoEnabled(true);
        throw;
    }
    const bool modified = doc->isModified();
    doc->setUndoRedoEnabled(true);
    const std::size_t undone = own_->steps.size() - own_->Done();
    for (const auto& step : own_->steps) {
        doc->appendUndoItem(new OwnHistory::Item(own_, step));
    }
    for (std::size_t i = 0; i < undone; ++i) {
        doc->undo();  // the items only take note
    }
    doc->setModified(modified);
}

void TfmMainPage::pmEditPopup() {
    const bool canUndo = reOutput->document()->isUndoAvailable();
    miUndo->setEnabled(canUndo);
    miUndomm->setEnabled(canUndo);
    miRedomm->setEnabled(reOutput->document()->isRedoAvailable());

    const QTextCursor cursor = reOutput->textCursor();
    const bool hasSelection = cursor.selectionEnd() - cursor.selectionStart() > 0;
    for (QAction* item : {miCopy, miCopymm, miCut, miCutmm, miDelete, miDeletemm}) {
        item->setEnabled(hasSelection);
    }

    const bool canPaste = ClipboardOffersText();
    miPaste->setEnabled(canPaste);
    miPastemm->setEnabled(canPaste);

    const int length = reOutput->document()->characterCount() - 1;  // without the final separator
    const bool canSelectAll =
        length > 0 && cursor.selectionEnd() - cursor.selectionStart() != length;
    miSelectAll->setEnabled(canSelectAll);
    miSelectAllmm->setEnabled(canSelectAll);
    UpdateReadingItems();
}

void TfmMainPage::TurnStep(bool undo) {
    const BusyCursor busy(reOutput->document()->characterCount());
    const bool ownOnly = OwnStepsOnly();
    if (own_) {
        own_->deferred = ownOnly;
        own_->turned = false;
    }
    const auto restore = qScopeGuard([this] {
        if (own_) {
            own_->deferred = false;
        }
    });
    if (undo) {
        reOutput->undo();
    } else {
        reOutput->redo();
    }
    if (!own_) {
        return;
    }
    own_->deferred = false;
    if (const std::shared_ptr<OwnHistory::Step> step = std::exchange(own_->pending, nullptr)) {
        RebuildOwnHistory([&] { own_->Swap(*step, false); });
        MoveCaretToStart(reOutput);
    }
    if (std::exchange(own_->turned, false)) {
        RecheckModified();
    }
}

void TfmMainPage::miUndoClick() {
    QTextDocument* doc = reOutput->document();
    const int index = doc->availableUndoSteps();
    TurnStep(true);
    for (const PairStep& step : pairSteps_) {
        if (step.undoIndex == index) {
            UndoShowsSource = step.showsSourceBefore;
            RecheckModified();
        }
    }
}

void TfmMainPage::miRedoClick() {
    QTextDocument* doc = reOutput->document();
    TurnStep(false);
    const int index = doc->availableUndoSteps();
    for (const PairStep& step : pairSteps_) {
        if (step.undoIndex == index) {
            UndoShowsSource = step.showsSourceAfter;
            RecheckModified();
        }
    }
}

std::size_t TfmMainPage::TextDigest() const {
    // Only ever compared with another digest of this run's editor, so the
    // raw text (paragraph separators and all) serves as it stands.
    // Piece by piece: a big text is not copied whole for it.
    std::size_t digest = 0x7664;
    ForEachRawPiece(reOutput->document(),
                    [&](const QString& piece) { digest = qHash(piece, digest); });
    return digest;
}

void TfmMainPage::MarkSaved() {
    savedDigest_ = TextDigest();
    reOutput->document()->setModified(false);
}

void TfmMainPage::RecheckModified() {
    if (reOutput->document()->isModified() && TextDigest() == savedDigest_) {
        reOutput->document()->setModified(false);
    }
}

void TfmMainPage::ReplaceTextAsStep(const QString& text) {
    ReplaceTextAsStep([&](const TextPieceSink& insert) { insert(text); });
}

void TfmMainPage::ReplaceTextAsStep(const TextPieces& put) {
    QTextDocument* doc = reOutput->document();
    const BusyCursor busy(doc->characterCount());
    if (!OwnStepsOnly()) {
        // Other steps lie in the editor's undo: it records this one too.
        PutWholeText(doc, true, put);
        RecheckModified();
        return;
    }
    auto step = std::make_shared<OwnHistory::Step>();
    step->other = TCompactText::Of(doc);
    RebuildOwnHistory([&] {
        // A new step drops the undone ones, as any edit does.
        std::erase_if(own_->steps, [](const auto& old) { return !old->done; });
        PutWholeText(doc, false, put);
        own_->steps.push_back(std::move(step));
    });
    // The undo was given its steps back without telling the pairs: a new
    // step ends the redo of every pair step past it, as any edit does.
    const int index = doc->availableUndoSteps();
    std::erase_if(pairSteps_, [index](const PairStep& old) { return old.undoIndex >= index; });
    RecheckModified();
}

void TfmMainPage::RecordPairStep(bool showsSourceBefore, bool newPair) {
    if (newPair) {
        pairSteps_.clear();
    }
    pairSteps_.push_back(
        {reOutput->document()->availableUndoSteps(), showsSourceBefore, UndoShowsSource});
}

void TfmMainPage::EndTranslationPair() {
    miTransUndo->setEnabled(false);  // sbTransUndo shows the same action
    UndoShowsSource = true;
    pairSteps_.clear();
}
void TfmMainPage::miCutClick() { reOutput->cut(); }
void TfmMainPage::miCopyClick() { reOutput->copy(); }
void TfmMainPage::miPasteClick() { reOutput->paste(); }

void TfmMainPage::miDeleteClick() {
    QTextCursor cursor = reOutput->textCursor();
    cursor.removeSelectedText();
    reOutput->setTextCursor(cursor);
}

void TfmMainPage::miSelectAllClick() { reOutput->selectAll(); }

void TfmMainPage::miWrapClick() {
    miWrap->setChecked(!miWrap->isChecked());
    const bool wrapped = reOutput->lineWrapMode() != QPlainTextEdit::NoWrap;
    reOutput->setLineWrapMode(wrapped ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void TfmMainPage::miFontClick() {
    // Always the editor's default font, not the one an earlier use chose; as
    // the screen shows it, where the named family is not installed.
    QFont shown = reOutput->document()->defaultFont();
    const QFontInfo real(shown);
    shown.setFamily(real.family());
    shown.setPointSizeF(real.pointSizeF());
    // The dialog finds the style in its list by name; without one it makes up
    // "Normal" in the user's language, matches nothing and takes the first
    // style of the list ("Bold Italic" for Liberation Mono).
    shown.setStyleName(real.styleName());
    QFontDialog* const dialog = FontDialog();
    dialog->setCurrentFont(shown);
    reOutput->selectAll();
    if (dialog->exec() == QDialog::Accepted) {
        QTextCharFormat format;
        format.setFont(dialog->selectedFont(), QTextCharFormat::FontPropertiesAll);
        FormatWholeText(reOutput, format);
        return;
    }
    MoveCaretToStart(reOutput);
}

void TfmMainPage::sbRusCharSetClick() {
    QTextCharFormat format;
    format.setProperty(CharSetProperty, RussianCharSet);
    FormatWholeText(reOutput, format);
}

void TfmMainPage::UseDefaultCharFormat() {
    QTextCharFormat format;
    format.setProperty(CharSetProperty, RussianCharSet);
    reOutput->setCurrentCharFormat(format);
}

void TfmMainPage::miVisibleClick() {
    // isHidden, not isVisible: the window itself may be hidden in the tray.
    pnActions->setHidden(!pnActions->isHidden());
    miVisibleEdit->setChecked(!miVisibleEdit->isChecked());
    miVisiblemm->setChecked(!miVisiblemm->isChecked());
}

}  // namespace vedomix

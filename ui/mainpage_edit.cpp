// Edit and view commands.
#include <QAction>
#include <QClipboard>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/clipboard.h"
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

}  // namespace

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

void TfmMainPage::miUndoClick() {
    QTextDocument* doc = reOutput->document();
    const int index = doc->availableUndoSteps();
    reOutput->undo();
    for (const PairStep& step : pairSteps_) {
        if (step.undoIndex == index) {
            UndoShowsSource = step.showsSourceBefore;
            RecheckModified();
        }
    }
}

void TfmMainPage::miRedoClick() {
    QTextDocument* doc = reOutput->document();
    reOutput->redo();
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
    return qHash(reOutput->document()->toRawText(), 0x7664);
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
    QTextDocument* doc = reOutput->document();
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    // What typing over the whole text would give: its format, and the first
    // line's block format.
    QTextCharFormat charFormat = cursor.charFormat();
    charFormat.clearProperty(QTextFormat::ObjectType);
    const QTextBlockFormat blockFormat = doc->begin().blockFormat();
    const QTextCharFormat blockCharFormat = doc->begin().charFormat();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.setBlockFormat(blockFormat);
    cursor.setBlockCharFormat(blockCharFormat);
    cursor.insertText(text, charFormat);
    cursor.endEditBlock();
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

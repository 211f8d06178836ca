// The way back for text typed in Latin letters with no fixed system: the
// informal reader, its close calls marked in the editor, and the clipboard's
// way back from the tray.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "ui/clipboard.h"
#include "ui/clipboardcommand.h"
#include "ui/informal_marks.h"
#include "ui/informal_reading.h"
#include "ui/mainpage.h"
#include "ui/statusline.h"
#include "ui/window_helpers.h"

namespace vedomix {

TInformalMarks* TfmMainPage::Marks() {
    if (InformalMarks == nullptr) {
        InformalMarks = new TInformalMarks(reOutput);
    }
    return InformalMarks;
}

void TfmMainPage::ReverseInformal() {
    const BusyCursor busy(reOutput->document()->characterCount());
    const QString source = EditorText();
    const InformalReading reading = ReadInformal(source);
    if (reading.text != source) {
        ReplaceTextAsStep(reading.text);
    }
    Marks()->Set(reading.choices);
    MoveCaretToStart(reOutput);
    // The marks say nothing of the key that changes them.
    if (const int marked = Marks()->count(); marked > 0) {
        stStatus->showMessage(QStringLiteral("Слов с другим прочтением: %1 (подчёркнуты). Alt+Вниз "
                                             "у слова — его другое прочтение.")
                                  .arg(marked),
                              10000);
    }
}

void TfmMainPage::miNextReadingClick() {
    if (InformalMarks != nullptr) {
        InformalMarks->CycleAt(reOutput->textCursor().position());
    }
}

void TfmMainPage::UpdateReadingItems() {
    const QStringList readings = InformalMarks == nullptr
                                     ? QStringList()
                                     : InformalMarks->ReadingsAt(reOutput->textCursor().position());
    // The context menu names the reading the command gives.
    const bool shown = readings.size() > 1;
    miNextReadingEdit->setVisible(shown);
    if (QAction* separator = findChild<QAction*>(QStringLiteral("N21"))) {
        separator->setVisible(shown);
    }
    if (shown) {
        miNextReadingEdit->setText(QStringLiteral("Другое прочтение: %1").arg(readings[1]));
    }
}

void TfmMainPage::miTranslateClpbrdReverseClick() {
    // The editor and its text stay as they are: only the clipboard changes.
    const ClipboardOutcome outcome =
        TranslateClipboardText(WindowClipboardRoute(), ClipboardSource::Clipboard,
                               [](const QString& text) { return ReadInformal(text, false).text; });
    switch (outcome.reason) {
        case ClipboardReason::Done:
            break;
        case ClipboardReason::NoText:
            TrayWarning(QStringLiteral("В буфере обмена нет текста."));
            break;
        case ClipboardReason::ClipboardFailed:
            TrayWarning(WindowFailureText(outcome.failure));
            break;
        default:
            TrayWarning(outcome.detail);
            break;
    }
}

}  // namespace vedomix

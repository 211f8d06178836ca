// Translate and Undo translation.
#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "core/codepage.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/translit.h"
#include "platform/tempdir.h"
#include "ui/mainpage.h"

namespace vedomix {
namespace {

// The editor's text as the temporary files hold it: code page 1251 with CR LF
// between lines, or UTF-8 with CR LF when the text does not fit 1251.
std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

std::string EncodeUtf8CrLf(std::u16string_view text) { return TextModeWrite(EncodeUtf8(text)); }

QString DecodeTempFile(const std::string& bytes, bool utf8) {
    if (utf8) {
        const std::u16string text = DecodeUtf8(bytes);
        QString lines(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(lines.data());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
                *o++ = text[i];
            }
        }
        lines.resize(o - reinterpret_cast<char16_t*>(lines.data()));
        return lines;
    }
    QString lines(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    lines.resize(
        static_cast<qsizetype>(DecodeCp1251CrLf(bytes, reinterpret_cast<char16_t*>(lines.data()))));
    return lines;
}

}  // namespace

void TfmMainPage::sbTranslateClick() {
    if (UseTempFiles != 0) {
        TranslateViaTempFiles();
    } else {
        TranslateInMemory();
    }
}

void TfmMainPage::TranslateInMemory() {
    const QString source = EditorText();
    const std::u16string result = UnicodeTransliterator(Assignment).Translate(View(source));
    if (result != View(source)) {
        // One step that the editor's undo does not record; line breaks stay
        // where they were and the modified flag keeps its value.
        QTextDocument* doc = reOutput->document();
        const bool modified = doc->isModified();
        doc->setUndoRedoEnabled(false);
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(QString::fromStdU16String(result));
        cursor.endEditBlock();
        doc->setUndoRedoEnabled(true);
        doc->setModified(modified);
    }
    QTextCursor caret = reOutput->textCursor();
    caret.setPosition(0);
    reOutput->setTextCursor(caret);
}

void TfmMainPage::TranslateViaTempFiles() {
    const QString folder = platform::GetTempPath();
    TempInPath = folder + QStringLiteral("tempin.vdx");
    TempOutPath = folder + QStringLiteral("tempout.vdx");

    // The files are code page 1251 with CR LF; a text that 1251 cannot hold
    // goes into both files as UTF-8 instead, so no character is lost.
    const QString text = EditorText();
    std::string sourceBytes;
    const bool utf8 = !EncodeCp1251CrLf(View(text), sourceBytes);
    if (utf8) {
        sourceBytes = EncodeUtf8CrLf(View(text));
    }
    TempInUtf8 = utf8;
    platform::WriteTempFile(TempInPath, sourceBytes);

    // Every byte of the source is translated: no text-mode stop at Ctrl-Z,
    // no CR dropped, so both methods give the same characters.
    const std::string translation =
        utf8 ? EncodeUtf8CrLf(UnicodeTransliterator(Assignment).Translate(View(text)))
             : ByteTransliterator(Assignment).Translate(sourceBytes);
    TempOutUtf8 = utf8;
    platform::WriteTempFile(TempOutPath, translation);

    // Loading replaces the whole text, which also empties the editor first.
    LoadEditorText(DecodeTempFile(translation, utf8));
    reOutput->document()->setModified(false);
    miTransUndo->setEnabled(true);  // sbTransUndo shows the same action
    UndoShowsSource = true;
    QTextCursor caret = reOutput->textCursor();
    caret.setPosition(0);
    reOutput->setTextCursor(caret);
}

void TfmMainPage::sbTransUndoClick() {
    const QString& path = UndoShowsSource ? TempInPath : TempOutPath;
    const std::optional<std::string> bytes = ReadWholeFile(QFile::encodeName(path).toStdString());
    if (!bytes) {
        // The editor is emptied before the file is tried, so it stays empty.
        reOutput->clear();
        reOutput->document()->setModified(false);
        throw FileError::CannotOpen(path.toStdString());
    }
    LoadEditorText(DecodeTempFile(*bytes, UndoShowsSource ? TempInUtf8 : TempOutUtf8));
    reOutput->document()->setModified(false);
    if (!UndoShowsSource) {
        QTextCursor caret = reOutput->textCursor();
        caret.setPosition(0);
        reOutput->setTextCursor(caret);
    }
    UndoShowsSource = !UndoShowsSource;
}

}  // namespace vedomix

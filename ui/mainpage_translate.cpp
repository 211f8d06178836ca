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
std::string EncodeForTempFile(const std::u16string& text, bool utf8) {
    if (utf8) {
        return TextModeWrite(EncodeUtf8(text));
    }
    std::string bytes;
    EncodeCp1251(text, bytes);
    return TextModeWrite(bytes);
}

QString DecodeTempFile(const std::string& bytes, bool utf8) {
    std::u16string text = utf8 ? DecodeUtf8(bytes) : DecodeCp1251(bytes);
    // The files were written with CR LF; give the editor its "\n" line breaks.
    std::u16string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            continue;
        }
        lines.push_back(text[i]);
    }
    return QString::fromStdU16String(lines);
}

void WriteTempFile(const QString& path, const std::string& bytes) {
    // The folder is this run's own, so writing in place is safe.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        throw FileError::CannotCreate(path.toStdString());
    }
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
    const std::u16string_view view(reinterpret_cast<const char16_t*>(source.utf16()),
                                   static_cast<std::size_t>(source.size()));
    const std::u16string result = UnicodeTransliterator(Assignment).Translate(view);
    if (result != view) {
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

    const QString text = EditorText();
    const std::u16string source = text.toStdU16String();
    const bool utf8 = !FitsCp1251(source);
    const std::string sourceBytes = EncodeForTempFile(source, utf8);
    WriteTempFile(TempInPath, sourceBytes);

    // Every byte of the source is translated: no text-mode stop at Ctrl-Z,
    // no CR dropped, so both methods give the same characters.
    std::string translation;
    if (utf8) {
        translation = EncodeForTempFile(UnicodeTransliterator(Assignment).Translate(source), true);
    } else {
        translation = ByteTransliterator(Assignment).Translate(sourceBytes);
    }
    WriteTempFile(TempOutPath, translation);
    TempFilesUtf8 = utf8;

    reOutput->clear();
    LoadEditorText(DecodeTempFile(translation, utf8));
    reOutput->document()->setModified(false);
    miTransUndo->setEnabled(true);  // sbTransUndo shows the same action
    UndoShowsSource = true;
    QTextCursor caret = reOutput->textCursor();
    caret.setPosition(0);
    reOutput->setTextCursor(caret);
}

void TfmMainPage::sbTransUndoClick() {
    reOutput->clear();
    reOutput->document()->setModified(false);
    const QString& path = UndoShowsSource ? TempInPath : TempOutPath;
    const std::optional<std::string> bytes = ReadWholeFile(QFile::encodeName(path).toStdString());
    if (!bytes) {
        throw FileError::CannotOpen(path.toStdString());
    }
    LoadEditorText(DecodeTempFile(*bytes, TempFilesUtf8));
    reOutput->document()->setModified(false);
    if (!UndoShowsSource) {
        QTextCursor caret = reOutput->textCursor();
        caret.setPosition(0);
        reOutput->setTextCursor(caret);
    }
    UndoShowsSource = !UndoShowsSource;
}

}  // namespace vedomix

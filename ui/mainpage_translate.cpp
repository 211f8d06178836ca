// Translate and Undo translation.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "core/errors.h"
#include "core/fileio.h"
#include "core/rule.h"
#include "core/system.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "platform/tempdir.h"
#include "ui/command.h"
#include "ui/decoded_text.h"
#include "ui/mainpage.h"
#include "ui/window_helpers.h"

namespace vedomix {
namespace {

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

Encoding TempFileEncoding(bool utf8) { return utf8 ? Encoding::Utf8 : Encoding::Cp1251; }

QString DecodeTempFileText(const std::string& bytes, bool utf8) {
    return DecodedText(bytes.size(), [&](char16_t* out) {
        return DecodeTempFile(bytes, TempFileEncoding(utf8), out);
    });
}

// Calls f(piece) for consecutive pieces of about a million characters that
// together make the document's text, in order, with "\n" for each piece
// break: the text without a copy of all of it. A piece ends only where the
// rule says it may (never inside a surrogate pair, never between a letter and
// a mark that composes with it, and under a system only between words), so
// the pieces translated one by one give what the whole text gives. A piece
// separator (U+2028) is a character of its piece, as in EditorText().
template <class F>
void ForEachPiece(const QTextDocument* doc, const Translation& rule, F f) {
    constexpr int kPiece = 1 << 20;
    const int end = doc->characterCount() - 1;  // the last piece has no break
    QTextCursor cursor(const_cast<QTextDocument*>(doc));
    const auto text = [&](int from, int to) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        QString piece = cursor.selectedText();
        piece.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return piece;
    };
    for (int start = 0; start < end;) {
        int stop = std::min(end, start + kPiece);
        QString piece;
        while (true) {
            // One character more, to see what follows the cut.
            piece = text(start, std::min(end, stop + 1));
            if (stop == end) {
                break;
            }
            if (const std::size_t cut = rule.LastCut(View(piece)); cut != 0) {
                stop = start + static_cast<int>(cut);
                break;
            }
            stop = std::min(end, stop + kPiece);  // one long word: a longer piece
        }
        piece.truncate(stop - start);
        f(View(piece));
        start = stop;
    }
}

// Replaces the whole text with make()'s as one step of the editor's undo.
template <class Make>
void ReplaceText(TfmMainPage* page, Make make) {
    page->ReplaceTextAsStep(make());
}

}  // namespace

QString TranslateWithRule(const TranslitRule& rule, const QString& text) {
    return QString::fromStdU16String(TranslateText(rule, View(text)));
}

TranslitRule TfmMainPage::CurrentRule() const {
    TranslitRule rule;
    CopyTable(rule.table, Assignment);
    rule.system = AssignmentSystem;
    rule.ownTexts = OwnTexts;
    rule.wholeWordCapitals = WholeWordCapitals;
    return rule;
}

void TfmMainPage::sbTranslateClick() {
    const Translation translation(CurrentRule());
    const Counts counts =
        UseTempFiles != 0 ? TranslateViaTempFiles(translation) : TranslateInMemory(translation);
    ShowLeftOver(counts.leftOver);
}

void TfmMainPage::ShowLeftOver(std::size_t count) {
    if (lbLeftOver == nullptr) {
        lbLeftOver = new QLabel(this);
        lbLeftOver->setObjectName(QStringLiteral("lbLeftOver"));
        lbLeftOver->setStyleSheet(
            QStringLiteral("QLabel { background: #fff4c2; color: black; border: 1px solid "
                           "#c8a800; padding: 4px; }"));
        lbLeftOver->setWordWrap(true);
        lbLeftOver->setAttribute(Qt::WA_TransparentForMouseEvents);
        lbLeftOver->hide();
        auto* timer = new QTimer(lbLeftOver);
        timer->setObjectName(QStringLiteral("tmLeftOver"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, lbLeftOver, &QWidget::hide);
    }
    auto* timer = lbLeftOver->findChild<QTimer*>(QStringLiteral("tmLeftOver"));
    if (count == 0) {
        lbLeftOver->hide();
        timer->stop();
        return;
    }
    lbLeftOver->setText(
        QStringLiteral("Не переведено букв кириллицы: %1 — для них нет замены в выбранной "
                       "таблице или системе.")
            .arg(count));
    // In the editor's lower corner, over the text, without stopping the
    // user; it goes by itself.
    const QRect area = reOutput->geometry();
    lbLeftOver->setFixedWidth(std::max(std::min(area.width() - 40, 360), 120));
    lbLeftOver->adjustSize();
    lbLeftOver->move(area.right() - lbLeftOver->width() - 20,
                     area.bottom() - lbLeftOver->height() - 20);
    lbLeftOver->show();
    lbLeftOver->raise();
    timer->start(8000);
}

void TfmMainPage::miReverseClick() {
    const TranslitRule rule = CurrentRule();
    if (ReverseOf(rule) == ReverseKind::None) {
        ReverseInformal();  // no way back of its own: informal Latin
        return;
    }
    const QString source = EditorText();
    const std::u16string result = ReverseText(rule, View(source));
    if (result != View(source)) {
        QTextDocument* doc = reOutput->document();
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(QString::fromStdU16String(result));
        cursor.endEditBlock();
        RecheckModified();
    }
    QTextCursor caret = reOutput->textCursor();
    caret.setPosition(0);
    reOutput->setTextCursor(caret);
}

Counts TfmMainPage::TranslateInMemory(const Translation& rule) {
    QTextDocument* doc = reOutput->document();
    Counts counts;
    if (!rule.perLetter()) {
        // A system reads whole words: its pieces end between words.
        std::u16string result;
        bool changed = false;
        ForEachPiece(doc, rule, [&](std::u16string_view piece) {
            const std::size_t at = result.size();
            result += rule.Translate(piece, counts);
            changed = changed || std::u16string_view(result).substr(at) != piece;
        });
        if (changed) {
            ReplaceText(this, [&] { return QString::fromStdU16String(result); });
        }
        MoveCaretToStart(reOutput);
        return counts;
    }
    // The per-letter rule goes piece by piece, into code page 1251 when the
    // text fits it (found on the way; else it starts again in UTF-8), so that
    // beside the document it takes little more than a byte a character; the
    // old text goes before the new one is decoded. A big document is never
    // held three or four times over.
    TextFormat format{Encoding::Cp1251, LineEnd::Lf};
    std::string translation;
    std::string pieceBytes;
    bool changed = false;
    translation.reserve(
        ByteTransliterator::MaxOutputSize(static_cast<std::size_t>(doc->characterCount())));
    ForEachPiece(doc, rule, [&](std::u16string_view piece) {
        if (format.encoding == Encoding::Cp1251 && EncodeTextExactly(piece, format, pieceBytes)) {
            const std::size_t at = translation.size();
            rule.AppendCp1251(pieceBytes, translation, counts);
            changed = changed || std::string_view(translation).substr(at) != pieceBytes;
        } else {
            format.encoding = Encoding::Utf8;
        }
    });
    if (format.encoding == Encoding::Utf8) {
        translation.clear();
        counts = Counts{};
        changed = false;
        ForEachPiece(doc, rule, [&](std::u16string_view piece) {
            const std::u16string translated = rule.Translate(piece, counts);
            changed = changed || translated != piece;
            EncodeText(translated, format, pieceBytes);
            translation += pieceBytes;
        });
    }
    if (changed) {
        ReplaceText(this, [&] {
            QString result = DecodedText(translation.size(), [&](char16_t* out) {
                return DecodeText(translation, format, LineBreaks::Exact, out);
            });
            std::string().swap(translation);
            return result;
        });
    }
    MoveCaretToStart(reOutput);
    return counts;
}

Counts TfmMainPage::TranslateViaTempFiles(const Translation& rule) {
    const QString folder = platform::GetTempPath();
    TempInPath = folder + QStringLiteral("tempin.vdx");
    TempOutPath = folder + QStringLiteral("tempout.vdx");

    // Every byte of the source is translated: no text-mode stop at Ctrl-Z,
    // no CR dropped, so both methods give the same characters.
    std::string translation;
    bool utf8 = false;
    bool utf8Out = false;
    Counts counts;
    if (rule.perLetter()) {
        utf8 = TranslatePiecesToTempFile(rule, translation, counts);
        utf8Out = utf8;
    } else {
        // UTF-8 instead of code page 1251 when 1251 cannot hold the text, in
        // both files. A system reads whole words, so it gets the whole text;
        // it may write letters that code page 1251 lacks: its translation is
        // then UTF-8.
        const QString text = EditorText();
        {
            std::string sourceBytes;
            utf8 = EncodeTempFile(View(text), sourceBytes) == Encoding::Utf8;
            platform::WriteTempFile(TempInPath, sourceBytes);
        }
        TempInUtf8 = utf8;
        const std::u16string result = rule.Translate(View(text), counts);
        utf8Out = utf8 || !EncodeTextExactly(result, TempFileFormat(Encoding::Cp1251), translation);
        if (utf8Out) {
            EncodeText(result, TempFileFormat(Encoding::Utf8), translation);
        }
    }
    platform::WriteTempFile(TempOutPath, translation);
    TempOutUtf8 = utf8Out;

    // One step of the editor's undo, so Ctrl+Z brings the source back.
    QString shown = DecodeTempFileText(translation, utf8Out);
    std::string().swap(translation);
    ReplaceTextAsStep(shown);
    shown = QString();
    miTransUndo->setEnabled(true);  // sbTransUndo shows the same action
    UndoShowsSource = true;
    RecordPairStep(false, true);
    MoveCaretToStart(reOutput);
    return counts;
}

// The per-letter rule in one pass over the editor's text, piece by piece,
// never copying it whole: each piece is written to the source file and
// translated at once, so that a big document is not held three or four times
// over. The rule goes byte by byte (and character by character), so piece by
// piece it gives what it gives on the whole. Returns whether the files are
// UTF-8 (when code page 1251 cannot hold the text: found on the way, and then
// both files start again in UTF-8).
bool TfmMainPage::TranslatePiecesToTempFile(const Translation& rule, std::string& translation,
                                            Counts& counts) {
    const QTextDocument* doc = reOutput->document();
    const auto characters = static_cast<std::size_t>(doc->characterCount());
    const std::string sourcePath = QFile::encodeName(TempInPath).toStdString();
    const auto check = [&](int error) {
        if (error != 0) {
            throw FileError::CannotCreate(TempInPath.toStdString(), error);
        }
    };
    std::string pieceBytes;
    bool utf8 = false;
    AtomicFileWriter source;
    check(source.Open(sourcePath));
    translation.reserve(ByteTransliterator::MaxOutputSize(characters * 2));
    ForEachPiece(doc, rule, [&](std::u16string_view piece) {
        if (utf8 || !EncodeTextExactly(piece, TempFileFormat(Encoding::Cp1251), pieceBytes)) {
            utf8 = true;
            return;
        }
        check(source.Write(pieceBytes.data(), pieceBytes.size()));
        rule.AppendCp1251(pieceBytes, translation, counts);
    });
    if (utf8) {
        source.Discard();
        translation.clear();
        counts = Counts{};
        check(source.Open(sourcePath));
        ForEachPiece(doc, rule, [&](std::u16string_view piece) {
            EncodeText(piece, TempFileFormat(Encoding::Utf8), pieceBytes);
            check(source.Write(pieceBytes.data(), pieceBytes.size()));
            EncodeText(rule.Translate(piece, counts), TempFileFormat(Encoding::Utf8), pieceBytes);
            translation += pieceBytes;
        });
    }
    check(source.Commit());
    TempInUtf8 = utf8;
    return utf8;
}

void TfmMainPage::sbTransUndoClick() {
    const QString& path = UndoShowsSource ? TempInPath : TempOutPath;
    // Read first: a file that has gone leaves the editor's text as it was.
    const std::string bytes = ReadFile(QFile::encodeName(path).toStdString());
    const bool before = UndoShowsSource;
    ReplaceTextAsStep(DecodeTempFileText(bytes, UndoShowsSource ? TempInUtf8 : TempOutUtf8));
    MoveCaretToStart(reOutput);
    UndoShowsSource = !UndoShowsSource;
    RecordPairStep(before);
}

}  // namespace vedomix

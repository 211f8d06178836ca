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
#include "ui/compacttext.h"
#include "ui/decoded_text.h"
#include "ui/mainpage.h"
#include "ui/window_helpers.h"

namespace vedomix {
namespace {

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

Encoding TempFileEncoding(bool utf8) { return utf8 ? Encoding::Utf8 : Encoding::Cp1251; }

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

// Calls insert(piece) with the text of a temporary file's `bytes` decoded
// piece by piece, each piece cut after a line feed, so that no line end and
// no UTF-8 sequence is split and the whole text is never decoded at once.
void InsertTempFilePieces(std::string_view bytes, Encoding encoding,
                          const TfmMainPage::TextPieceSink& insert) {
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t stop = bytes.size();
        if (stop - start > kPiece) {
            std::size_t lf = bytes.rfind('\n', start + kPiece);
            if (lf == std::string_view::npos || lf < start) {
                lf = bytes.find('\n', start + kPiece);  // one long line
            }
            stop = lf == std::string_view::npos ? bytes.size() : lf + 1;
        }
        const std::string_view piece = bytes.substr(start, stop - start);
        insert(DecodedText(piece.size(),
                           [&](char16_t* out) { return DecodeTempFile(piece, encoding, out); }));
        start = stop;
    }
}

// The file read back piece by piece, each piece cut after a line feed, as
// InsertTempFilePieces cuts. The file is opened by the caller, before the
// editor is changed.
void InsertFilePieces(QFile& file, Encoding encoding, const TfmMainPage::TextPieceSink& insert) {
    constexpr qint64 kRead = 1 << 20;
    std::string bytes;
    bool end = false;
    while (!end) {
        const std::size_t kept = bytes.size();
        bytes.resize(kept + kRead);
        const qint64 got = file.read(bytes.data() + kept, kRead);
        if (got < 0) {
            throw FileError::CannotOpen(file.fileName().toStdString());
        }
        bytes.resize(kept + static_cast<std::size_t>(got));
        end = got == 0;
        const std::size_t lf = bytes.rfind('\n');
        const std::size_t cut = end ? bytes.size() : lf == std::string::npos ? 0 : lf + 1;
        if (cut == 0) {
            continue;  // no line end yet: read on
        }
        const std::string_view piece(bytes.data(), cut);
        insert(DecodedText(piece.size(),
                           [&](char16_t* out) { return DecodeTempFile(piece, encoding, out); }));
        bytes.erase(0, cut);
    }
}

// Calls insert(piece) with each piece of the translation decoded.
void InsertDecoded(const TCompactText& translation, TextFormat format,
                   const TfmMainPage::TextPieceSink& insert) {
    translation.ForEachBytes([&](std::string_view bytes) {
        insert(DecodedText(bytes.size(), [&](char16_t* out) {
            return DecodeText(bytes, format, LineBreaks::Exact, out);
        }));
    });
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
    const BusyCursor busy(reOutput->document()->characterCount());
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
    const BusyCursor busy(reOutput->document()->characterCount());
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
    // text fits it (found on the way; else it starts again in UTF-8), and
    // each piece of the translation is kept compressed until the editor
    // takes it: a big document is never held twice whole.
    TextFormat format{Encoding::Cp1251, LineEnd::Lf};
    std::string pieceBytes;
    bool changed = false;
    TCompactText::Builder built;
    ForEachPiece(doc, rule, [&](std::u16string_view piece) {
        if (format.encoding == Encoding::Cp1251 && EncodeTextExactly(piece, format, pieceBytes)) {
            std::string translated;
            rule.AppendCp1251(pieceBytes, translated, counts);
            changed = changed || translated != pieceBytes;
            built.Add(std::move(translated));
        } else {
            format.encoding = Encoding::Utf8;
        }
    });
    if (format.encoding == Encoding::Utf8) {
        built.Finish();  // begun in code page 1251: of no use
        counts = Counts{};
        changed = false;
        ForEachPiece(doc, rule, [&](std::u16string_view piece) {
            const std::u16string translated = rule.Translate(piece, counts);
            changed = changed || translated != piece;
            EncodeText(translated, format, pieceBytes);
            built.Add(pieceBytes);
        });
    }
    const TCompactText translation = built.Finish();
    if (changed) {
        ReplaceTextAsStep(
            [&](const TextPieceSink& insert) { InsertDecoded(translation, format, insert); });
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
    bool utf8 = false;
    bool utf8Out = false;
    Counts counts;
    if (rule.perLetter()) {
        utf8 = TranslatePiecesToTempFile(rule, counts);
        TempOutUtf8 = utf8;
        // One step of the editor's undo, so Ctrl+Z brings the source back;
        // the translation comes from its file, as it was written.
        QFile file(TempOutPath);
        if (!file.open(QIODevice::ReadOnly)) {
            throw FileError::CannotOpen(TempOutPath.toStdString());
        }
        ReplaceTextAsStep([&](const TextPieceSink& insert) {
            InsertFilePieces(file, TempFileEncoding(utf8), insert);
        });
    } else {
        // UTF-8 instead of code page 1251 when 1251 cannot hold the text, in
        // both files. A system reads whole words, so it gets the whole text;
        // it may write letters that code page 1251 lacks: its translation is
        // then UTF-8.
        std::string translation;
        {
            const QString text = EditorText();
            {
                std::string sourceBytes;
                utf8 = EncodeTempFile(View(text), sourceBytes) == Encoding::Utf8;
                platform::WriteTempFile(TempInPath, sourceBytes);
            }
            TempInUtf8 = utf8;
            const std::u16string result = rule.Translate(View(text), counts);
            utf8Out =
                utf8 || !EncodeTextExactly(result, TempFileFormat(Encoding::Cp1251), translation);
            if (utf8Out) {
                EncodeText(result, TempFileFormat(Encoding::Utf8), translation);
            }
        }
        platform::WriteTempFile(TempOutPath, translation);
        TempOutUtf8 = utf8Out;
        ReplaceTextAsStep([&](const TextPieceSink& insert) {
            InsertTempFilePieces(translation, TempFileEncoding(utf8Out), insert);
        });
    }
    miTransUndo->setEnabled(true);  // sbTransUndo shows the same action
    UndoShowsSource = true;
    RecordPairStep(false, true);
    MoveCaretToStart(reOutput);
    return counts;
}

// The per-letter rule in one pass over the editor's text, piece by piece,
// never copying it whole: each piece is written to the source file and
// translated at once into the translation file, so that a big document is
// not held twice over. The rule goes byte by byte (and character by character), so piece by
// piece it gives what it gives on the whole. Returns whether the files are
// UTF-8 (when code page 1251 cannot hold the text: found on the way, and then
// both files start again in UTF-8).
bool TfmMainPage::TranslatePiecesToTempFile(const Translation& rule, Counts& counts) {
    const QTextDocument* doc = reOutput->document();
    const std::string sourcePath = QFile::encodeName(TempInPath).toStdString();
    const std::string translationPath = QFile::encodeName(TempOutPath).toStdString();
    const auto check = [&](int error, const QString& path) {
        if (error != 0) {
            throw FileError::CannotCreate(path.toStdString(), error);
        }
    };
    std::string pieceBytes;
    bool utf8 = false;
    AtomicFileWriter source;
    AtomicFileWriter target;
    // The source file is finished even when the translation file fails, so
    // that Undo translation reads it as it was written; that failure is
    // reported after it.
    int targetError = 0;
    const auto open = [&] {
        check(source.Open(sourcePath), TempInPath);
        targetError = target.Open(translationPath);
    };
    const auto add = [&](const std::string& translated) {
        if (targetError == 0) {
            targetError = target.Write(translated.data(), translated.size());
        }
    };
    open();
    ForEachPiece(doc, rule, [&](std::u16string_view piece) {
        if (utf8 || !EncodeTextExactly(piece, TempFileFormat(Encoding::Cp1251), pieceBytes)) {
            utf8 = true;
            return;
        }
        check(source.Write(pieceBytes.data(), pieceBytes.size()), TempInPath);
        std::string translated;
        rule.AppendCp1251(pieceBytes, translated, counts);
        add(translated);
    });
    if (utf8) {
        source.Discard();
        target.Discard();
        counts = Counts{};
        open();
        ForEachPiece(doc, rule, [&](std::u16string_view piece) {
            EncodeText(piece, TempFileFormat(Encoding::Utf8), pieceBytes);
            check(source.Write(pieceBytes.data(), pieceBytes.size()), TempInPath);
            EncodeText(rule.Translate(piece, counts), TempFileFormat(Encoding::Utf8), pieceBytes);
            add(pieceBytes);
        });
    }
    check(source.Commit(), TempInPath);
    TempInUtf8 = utf8;
    if (targetError == 0) {
        targetError = target.Commit();
    }
    check(targetError, TempOutPath);
    return utf8;
}

void TfmMainPage::sbTransUndoClick() {
    const QString& path = UndoShowsSource ? TempInPath : TempOutPath;
    // Read first: a file that has gone leaves the editor's text as it was.
    const std::string bytes = ReadFile(QFile::encodeName(path).toStdString());
    const bool before = UndoShowsSource;
    const bool utf8 = UndoShowsSource ? TempInUtf8 : TempOutUtf8;
    ReplaceTextAsStep([&](const TextPieceSink& insert) {
        InsertTempFilePieces(bytes, TempFileEncoding(utf8), insert);
    });
    MoveCaretToStart(reOutput);
    UndoShowsSource = !UndoShowsSource;
    RecordPairStep(before);
}

}  // namespace vedomix

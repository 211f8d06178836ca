// What the editor adds to the window: the find bar, the status line, the
// modified mark in the caption, recent files, new and binary documents.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "core/binarytext.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/textfile.h"
#include "platform/messagebox.h"
#include "ui/command.h"
#include "ui/decoded_text.h"
#include "ui/findbar.h"
#include "ui/mainpage.h"
#include "ui/recentfiles.h"
#include "ui/statusline.h"

namespace vedomix {

// Builds the bars around the editor and carries out the document commands behind them: reopening
// or saving in another encoding, starting a document, opening recent and binary files. The
// commands share FileName, DocumentFormat, DocumentBinary and saveNeedsName_, which must agree
// with the text in the editor. ReopenAs and StartNewDocument ask about unsaved changes first, then
// replace the text and its format, and call MarkSaved last, since it takes the digest of what the
// editor then holds. Requests from the status line and the recent files menu go through
// RunCommand.
void TfmMainPage::CreateEditorBars(QVBoxLayout* layout) {
    pnFind = new TFindBar(reOutput, centralWidget());
    layout->addWidget(pnFind);
    stStatus = new TStatusLine(reOutput, this);
    setStatusBar(stStatus);
    // Emptying the editor clears the modified flag without a signal of its
    // own; the text's change comes after it.
    const auto showModified = [this] {
        UpdateCaption();
        stStatus->ShowModified(ShowsModified());
    };
    // Saving clears the flag, and may have changed the encoding.
    connect(reOutput->document(), &QTextDocument::modificationChanged, this, [this, showModified] {
        showModified();
        UpdateDocumentInfo();
    });
    connect(reOutput, &QPlainTextEdit::textChanged, this, showModified);
    connect(stStatus, &TStatusLine::reopenRequested, this, [this](Encoding encoding, bool dos) {
        RunCommand([this, encoding, dos] { ReopenAs(encoding, dos); });
    });
    connect(stStatus, &TStatusLine::saveRequested, this,
            [this](Encoding encoding) { RunCommand([this, encoding] { SaveIn(encoding); }); });

    miRecentFiles = new QMenu(QStringLiteral("Последние &файлы"), this);
    miRecentFiles->setObjectName(QStringLiteral("miRecentFiles"));
    miRecentFiles->setToolTipsVisible(true);  // the whole path of a shortened item
    File1->insertMenu(Save1, miRecentFiles);
    RecentFiles = new TRecentFiles(miRecentFiles, [this](const QString& path) {
        RunCommand([this, path] { OpenRecentFile(path); });
    });
    UpdateDocumentInfo();
}

void TfmMainPage::miFindClick() { pnFind->Open(false); }
void TfmMainPage::miReplaceClick() { pnFind->Open(true); }

bool TfmMainPage::ShowsModified() const { return reOutput->document()->isModified(); }

void TfmMainPage::UpdateCaption() {
    qsizetype cut = -1;
    // The rightmost separator of any kind wins: in "C:\docs\a.txt" the cut is 7 and the caption
    // gets "a.txt". With no separator it stays -1, and mid(0) gives the whole name.
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) {
        cut = std::max(cut, FileName.lastIndexOf(separator));
    }
    setWindowTitle(TitlePrefix + (ShowsModified() ? QStringLiteral("*") : QString()) +
                   FileName.mid(cut + 1));
}

// Reads the fields when the timer fires, not when called, so several calls within one command all
// show its final state. With the window as context, the timer does nothing once the window is
// gone.
void TfmMainPage::UpdateDocumentInfo() {
    // Once the command that called it has set the format as well as the name.
    QTimer::singleShot(0, this, [this] {
        if (stStatus != nullptr) {
            stStatus->ShowDocument(DocumentFormat, HoldsBinary(DocumentFormat), ShowsModified(),
                                   FileName != kUntitled && QFileInfo::exists(FileName));
        }
    });
}

void TfmMainPage::ReopenAs(Encoding encoding, bool dos) {
    if (FileName == kUntitled) {
        return;
    }
    ConfirmSaveChanges();
    // Taken after the question, so a name changed by saving there is the one reopened. The copy
    // also stays the same if loading sets FileName.
    const QString path = FileName;
    if (encoding == Encoding::Utf8) {
        UseDefaultCharFormat();
        LoadFromFile(path, true);
    } else {
        const std::string bytes = ReadFile(QFile::encodeName(path).toStdString());
        UseDefaultCharFormat();
        if (dos) {
            // A single-byte encoding gives at most one UTF-16 unit per byte, so the byte count is
            // room enough.
            LoadEditorText(DecodedText(bytes.size(),
                                       [&](char16_t* out) { return DecodeDosText(bytes, out); }));
            DocumentFormat = kDocumentFormat;  // saved back in code page 1251, as Open's DOS type
        } else {
            TextFormat format = DetectDocumentFormat(bytes);
            // Only the line ends of the detected format are kept: the user has chosen the
            // encoding, so a file detected as UTF-8 is still read as 1251.
            format = TextFormat{Encoding::Cp1251, format.lineEnd};
            LoadEditorText(DecodedText(
                bytes.size(), [&](char16_t* out) { return DecodeDocument(bytes, format, out); }));
            DocumentFormat = format;
        }
        DocumentBinary = false;
    }
    // Valid UTF-8 alone proves nothing, because plain ASCII passes that test too; multiByte must
    // also be set. Without dos the file is not read a second time, and the flag becomes false.
    bool multiByte = false;
    // A DOS reading of a UTF-8 file is not saved back over it without the question.
    saveNeedsName_ = dos &&
                     IsValidUtf8(ReadFile(QFile::encodeName(path).toStdString()), &multiByte) &&
                     multiByte;
    EndTranslationPair();
    MarkSaved();
    UpdateDocumentInfo();
}

// The new format has to be in place before saving, which takes no encoding of its own. The line
// ends stay as they were.
void TfmMainPage::SaveIn(Encoding encoding) {
    const TextFormat before = DocumentFormat;
    const bool binary = DocumentBinary;
    DocumentFormat = TextFormat{encoding, DocumentFormat.lineEnd};
    DocumentBinary = false;
    try {
        if (FileName == kUntitled) {
            SaveAs1Click();
        } else {
            Save1Click();
        }
    } catch (...) {
        // A save that fails or is cancelled by an exception leaves the file in its old encoding,
        // so the fields go back before the exception goes on to RunCommand.
        DocumentFormat = before;
        DocumentBinary = binary;
        UpdateDocumentInfo();
        throw;
    }
    UpdateDocumentInfo();
}

void TfmMainPage::StartInDocumentFolder(QFileDialog* dialog, bool withName) {
    if (FileName == kUntitled) {
        return;  // the folder and name the dialog last had
    }
    const QFileInfo file(FileName);
    dialog->setDirectory(file.absolutePath());
    if (withName) {
        dialog->selectFile(file.fileName());
    }
}

void TfmMainPage::RememberRecentFile(const QString& path) {
    if (RecentFiles != nullptr && path != kUntitled &&
        RegularFileExists(QFile::encodeName(path).toStdString())) {
        RecentFiles->Add(path);
    }
}

void TfmMainPage::OpenRecentFile(const QString& path) {
    ConfirmSaveChanges();
    // Checked after the question, as the file may vanish while that is open. A missing file leaves
    // the current document in the editor.
    if (!RegularFileExists(QFile::encodeName(path).toStdString())) {
        RecentFiles->Remove(path);
        platform::MessageBox(this,
                             QStringLiteral("Файл \"%1\" не найден. Он убран из списка "
                                            "последних файлов.")
                                 .arg(path),
                             kAppTitle, platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    UseDefaultCharFormat();
    OpenDocumentFile(path);
}

void TfmMainPage::StartNewDocument(const QString& path) {
    ConfirmSaveChanges();
    reOutput->clear();
    // Follows clear(), which can reset the current character format.
    UseDefaultCharFormat();
    DocumentFormat = kDocumentFormat;
    DocumentBinary = false;
    // Made absolute, so a later change of the working directory does not move the document. No
    // file is created here.
    SetDocumentName(QFileInfo(path).absoluteFilePath());
    saveNeedsName_ = false;
    EndTranslationPair();
    MarkSaved();
}

// Returns false with nothing touched when the bytes look like text, so the caller can load them as
// such. A refusal throws before the editor or the format changes. Setting the name and calling
// MarkSaved are left to the caller.
bool TfmMainPage::LoadIfBinary(const QString& path, const std::string& bytes) {
    if (!LooksBinary(bytes)) {
        return false;
    }
    const int answer = platform::MessageBox(
        this,
        QStringLiteral("Файл \"%1\" похож на двоичный, а не на текст. Открыть его? "
                       "Байты, которые вы не измените, сохранятся такими, как были.")
            .arg(QFileInfo(path).fileName()),
        kAppTitle, platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES) {
        throw SilentAbort{};
    }
    LoadEditorText(
        DecodedText(bytes.size(), [&](char16_t* out) { return DecodeBinary(bytes, out); }));
    DocumentFormat = kBinaryFormat;
    DocumentBinary = true;
    return true;
}

QByteArray TfmMainPage::BinaryDocumentBytes() {
    std::string bytes;
    // The bytes are complete before the question, with "?" already in place of what 1251 lacks.
    // Yes returns them as they are; any other answer throws, so the caller gets nothing to write.
    if (EncodeBinary(EditorText().toStdU16String(), bytes) != 0) {
        const int answer = platform::MessageBox(
            this,
            QStringLiteral("В тексте есть символы, которых нет в кодировке Windows-1251. "
                           "Сохранить файл, заменив их знаком \"?\"?"),
            kAppTitle, platform::MB_YESNO | platform::MB_ICONWARNING);
        if (answer != platform::IDYES) {
            throw SilentAbort{};
        }
    }
    return QByteArray::fromStdString(bytes);
}

}  // namespace vedomix

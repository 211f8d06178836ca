// New, Open, Save, Save As, Print and the save-changes question.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>
#include <stdexcept>

#include "core/errors.h"
#include "core/fileio.h"
#include "core/textfile.h"
#include "platform/messagebox.h"
#include "platform/printserver.h"
#include "platform/tempdir.h"
#include "ui/command.h"
#include "ui/decoded_text.h"
#include "ui/mainpage.h"
#include "ui/waitbox.h"
#include "ui/window_helpers.h"

namespace vedomix {
namespace {

// Indexes in the open dialog's list of file types: "Текстовый файл DOS (*.txt)"
// and "Текстовый файл UTF-8 (*.txt)".
constexpr int kDosFileType = 1;
constexpr int kUtf8OpenType = 2;
// Indexes in the save dialog's list: "Текстовый файл Windows-1251 (*.txt)",
// "Текстовый файл UTF-8 (*.txt)"; the last, "Все файлы", keeps the document's
// own format.
constexpr int kCp1251SaveType = 0;
constexpr int kUtf8SaveType = 1;

std::string Utf8(const QString& text) { return text.toStdString(); }

// The file a queue's pages are written to before they are sent; while it
// lives, the printer writes there, and both go back when it ends.
struct SpoolFile {
    SpoolFile(QPrinter& printer, bool used) : printer(printer) {
        if (used) {
            path = platform::GetTempPath() + QStringLiteral("print-job");
            printer.setOutputFileName(path);
        }
    }
    ~SpoolFile() {
        if (!path.isEmpty()) {
            printer.setOutputFileName(QString());
            QFile::remove(path);
        }
    }
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    QPrinter& printer;
    QString path;
};

// Runs the dialog; the file chosen, or empty when it was cancelled.
QString ChosenFile(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

// The chosen file type's index. With the details hidden the dialog may report
// the type by its shown caption, which is the start of the full filter.
int FileTypeIndex(const QFileDialog* dialog) {
    const QString selected = dialog->selectedNameFilter();
    const QStringList filters = dialog->nameFilters();
    for (int i = 0; i < filters.size(); ++i) {
        if (filters[i] == selected || filters[i].startsWith(selected + QStringLiteral(" ("))) {
            return i;
        }
    }
    return 0;
}

// The editor's text as a file of `format` holds it. When code page 1251 lacks
// some of its characters, asks first: write "?" for them, save the file as
// UTF-8 instead (which changes `format`), or do not save.
QByteArray DocumentBytes(TfmMainPage* page, TextFormat& format) {
    if (page->HoldsBinary(format)) {
        return page->BinaryDocumentBytes();
    }
    const std::u16string text = page->EditorText().toStdU16String();
    std::string bytes;
    if (EncodeDocument(text, format, bytes) != 0) {
        // The first answer, the one Enter gives, loses nothing.
        const int answer = platform::MessageBox(
            page,
            QStringLiteral("В тексте есть символы, которых нет в кодировке Windows-1251. "
                           "Сохранить файл в кодировке UTF-8, в которой есть все символы, "
                           "или заменить их знаком \"?\"?"),
            kAppTitle, platform::MB_YESNOCANCEL | platform::MB_ICONWARNING,
            {QStringLiteral("Сохранить в UTF-8"), QStringLiteral("Заменить знаком \"?\""),
             QStringLiteral("Отмена")});
        if (answer == platform::IDYES) {
            format = TextFormat{Encoding::Utf8, format.lineEnd};
            EncodeDocument(text, format, bytes);
        } else if (answer != platform::IDNO) {
            throw SilentAbort{};
        }
    }
    return QByteArray::fromStdString(bytes);
}

// Writes the document so that a failed or short write leaves the old file as
// it was: a new file beside it is renamed over it once every byte is on disk.
// A device or pipe that already has the name is written into directly.
void WriteDocument(const QString& path, const QByteArray& bytes) {
    const BusyCursor busy(bytes.size());
    if (!WriteFileAtomically(QFile::encodeName(path).toStdString(),
                             std::string_view(bytes.constData(), bytes.size()))) {
        throw FileError::CannotCreate(Utf8(path));
    }
}

// Code page 866 text, converted on the way in. A file that is valid UTF-8
// with letters beyond ASCII is most likely no DOS text: the user is told and
// may read it as UTF-8 instead (the answer Enter gives). Returns whether the
// document is a DOS reading of such a file.
bool ImportDosFile(TfmMainPage* page, const QString& path) {
    const std::string raw = ReadFile(QFile::encodeName(path).toStdString());
    bool multiByte = false;
    if (IsValidUtf8(raw, &multiByte) && multiByte) {
        const int answer = platform::MessageBox(
            page,
            QStringLiteral("Файл «%1» записан в кодировке UTF-8, а не DOS (866): прочитанный "
                           "как текст DOS, он покажет не те буквы. Открыть его как UTF-8?")
                .arg(QFileInfo(path).fileName()),
            kAppTitle, platform::MB_YESNOCANCEL | platform::MB_ICONWARNING,
            {QStringLiteral("Открыть как UTF-8"), QStringLiteral("Открыть как DOS"),
             QStringLiteral("Отмена")});
        if (answer == platform::IDYES) {
            page->LoadFromFile(path, true);
            return false;
        }
        if (answer != platform::IDNO) {
            throw SilentAbort{};
        }
    }
    page->LoadEditorText(
        DecodedText(raw.size(), [&](char16_t* out) { return DecodeDosText(raw, out); }));
    page->DocumentFormat = kDocumentFormat;  // saved in code page 1251
    return multiByte && IsValidUtf8(raw);
}

// The resolution at which the editor lays its text out (the screen's).
qreal ScreenDpi() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        return qRound(screen->logicalDotsPerInchY());
    }
    return 96;
}

}  // namespace

void TfmMainPage::ConfirmSaveChanges() {
    if (!reOutput->document()->isModified()) {
        return;
    }
    const int answer = platform::MessageBox(this, QStringLiteral("Сохранить изменения?"), kAppTitle,
                                            platform::MB_ICONWARNING | platform::MB_YESNOCANCEL);
    if (answer == platform::IDNO) {
        return;
    }
    if (answer == platform::IDYES) {
        // The text is saved, and the command that asked is still not carried out.
        Save1Click();
    }
    throw SilentAbort{};
}

void TfmMainPage::New1Click() {
    ConfirmSaveChanges();
    SetDocumentName(kUntitled);
    DocumentFormat = kDocumentFormat;
    saveNeedsName_ = false;
    reOutput->clear();
    UseDefaultCharFormat();
    EndTranslationPair();
    MarkSaved();
}

void TfmMainPage::Open1Click() {
    ConfirmSaveChanges();
    QFileDialog* const dialog = OpenSourceFileDialog();
    StartInDocumentFolder(dialog, false);
    const QString path = ChosenFile(dialog);
    if (path.isEmpty()) {
        return;
    }
    UseDefaultCharFormat();
    bool dosOverUtf8 = false;
    switch (FileTypeIndex(dialog)) {
        case kDosFileType:
            dosOverUtf8 = ImportDosFile(this, path);
            break;
        case kUtf8OpenType:
            LoadFromFile(path, true);
            break;
        default:
            LoadFromFile(path);
            break;
    }
    SetDocumentName(path);
    saveNeedsName_ = dosOverUtf8;
    EndTranslationPair();
    MarkSaved();
}

void TfmMainPage::OpenDocumentFile(const QString& path) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        StartNewDocument(path);  // a name to save the new text under
        return;
    }
    LoadFromFile(path);
    SetDocumentName(path);
    saveNeedsName_ = false;
    EndTranslationPair();
    MarkSaved();
}

void TfmMainPage::OpenDroppedFile(const QString& path) {
    ConfirmSaveChanges();
    UseDefaultCharFormat();
    OpenDocumentFile(path);
}

void TfmMainPage::Save1Click() {
    if (FileName == kUntitled || saveNeedsName_) {
        SaveAs1Click();
        return;
    }
    TextFormat format = DocumentFormat;
    WriteDocument(FileName, DocumentBytes(this, format));
    DocumentFormat = format;
    MarkSaved();
}

void TfmMainPage::SaveAs1Click() {
    QFileDialog* const dialog = SaveResultDialog();
    // The dialog starts on the type of the document's own encoding.
    const int ownType = DocumentFormat.encoding == Encoding::Utf8 ? kUtf8SaveType : kCp1251SaveType;
    dialog->selectNameFilter(dialog->nameFilters().value(ownType));
    StartInDocumentFolder(dialog, true);
    const QString path = ChosenFile(dialog);
    if (path.isEmpty()) {
        return;
    }
    // A type of the document's own encoding keeps its format (line ends, a
    // byte-order mark); the other encoding is written with its usual line
    // ends: CR LF for code page 1251, LF for UTF-8.
    TextFormat format = DocumentFormat;
    const int type = FileTypeIndex(dialog);
    if (type == kUtf8SaveType && format.encoding != Encoding::Utf8) {
        format = kUtf8DocumentFormat;
    } else if (type == kCp1251SaveType && format.encoding != Encoding::Cp1251) {
        format = kDocumentFormat;
    }
    WriteDocument(path, DocumentBytes(this, format));
    DocumentFormat = format;
    SetDocumentName(path);
    saveNeedsName_ = false;
    MarkSaved();
}

QPrinter& TfmMainPage::PrintSetup() {
    if (Printer == nullptr) {
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *Printer;
}

void TfmMainPage::AwaitPrintServer() {
    platform::PrintServerWait wait(PrintServerSilenceMs);
    platform::PrintServerReply reply;
    WaitFor(
        this, QStringLiteral("PrintServerWait"),
        QStringLiteral("Ожидание ответа сервера печати..."),
        [&] { reply = platform::ProbePrintServer(wait); }, [&] { wait.Cancel(); });
    switch (reply.state) {
        case platform::PrintServerState::Cancelled:
            throw SilentAbort();
        case platform::PrintServerState::Silent:
            throw std::runtime_error("Cannot print: the print server " +
                                     platform::PrintServerName() + " does not answer");
        default:
            // With no server at all, the dialog offers what is left: a PDF file.
            return;
    }
}

void TfmMainPage::SubmitPrintJob(QPrinter& printer, const QString& path) {
    // The queue without its instance ("queue/instance"), with the options
    // Qt's own engine would send for what the dialog set.
    const QString queue = printer.printerName().section(QLatin1Char('/'), 0, 0);
    const QPageLayout layout = printer.pageLayout();
    platform::PrintOptions options{{"media", layout.pageSize().key().toStdString()}};
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", std::to_string(printer.copyCount()));
        if (printer.collateCopies()) {
            options.emplace_back("Collate", "True");
        }
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
        case QPrinter::DuplexNone:
            options.emplace_back("sides", "one-sided");
            break;
        case QPrinter::DuplexAuto:
            options.emplace_back("sides",
                                 portrait ? "two-sided-long-edge" : "two-sided-short-edge");
            break;
        case QPrinter::DuplexLongSide:
            options.emplace_back("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            options.emplace_back("sides", "two-sided-short-edge");
            break;
    }
    if (!portrait) {
        options.emplace_back("landscape", "");
    }
    // The dialog's Options page (pages per sheet, banners, ...) keeps its
    // choices in this engine property, as name/value pairs.
    constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList extra = printer.printEngine()->property(kCupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < extra.size(); i += 2) {
        options.emplace_back(extra[i].toStdString(), extra[i + 1].toStdString());
    }

    platform::PrintServerWait wait(PrintServerSilenceMs);
    platform::PrintServerReply reply;
    WaitFor(
        this, QStringLiteral("PrintJobWait"), QStringLiteral("Передача задания на печать..."),
        [&] {
            reply = platform::SubmitPrintFile(queue.toStdString(), Utf8(path),
                                              Utf8(printer.docName()), options, wait);
        },
        [&] { wait.Cancel(); });
    const std::string prefix = "Cannot print to " + Utf8(queue) + ": ";
    switch (reply.state) {
        case platform::PrintServerState::Answers:
            return;
        case platform::PrintServerState::Cancelled:
            throw SilentAbort();
        case platform::PrintServerState::Silent:
            throw std::runtime_error(prefix + "the print server " + platform::PrintServerName() +
                                     " does not answer");
        case platform::PrintServerState::Unreachable:
            throw std::runtime_error(prefix + "the print server " + platform::PrintServerName() +
                                     " cannot be reached");
        default:
            throw std::runtime_error(prefix + reply.reason);
    }
}

void TfmMainPage::Print1Click() {
    // Qt asks the print server for its queues and waits as long as it takes:
    // see first, with a bound and Cancel, that the server answers at all.
    AwaitPrintServer();
    QPrintDialog dialog(&PrintSetup(), this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    // Only the printer and its settings are chosen: always the whole text.
    // The PDF file stays offered, as it is the printer of a machine without one.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    dialog.setMinMax(0, 0);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    QPrinter& printer = *Printer;
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDocName(windowTitle());
    // Qt's engine hands a queue's job to the server without looking at the
    // answer. For a queue, the pages go to a file of this run (a name without
    // ".pdf" keeps the queue's engine and settings) and the job is sent here.
    const bool toQueue =
        printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
    const SpoolFile spool(printer, toQueue);

    // A copy of the text with its fonts, laid out at the editor's resolution
    // over the printable area, page after page, then scaled to the printer.
    const std::unique_ptr<QTextDocument> copy(reOutput->document()->clone());
    copy->setDefaultFont(reOutput->document()->defaultFont());
    copy->setDocumentMargin(0);
    // The page always wraps, also when the editor lets long lines run on.
    QTextOption wrapping = copy->defaultTextOption();
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(wrapping);
    const qreal sourceDpi = ScreenDpi();
    const QRectF area = printer.pageRect(QPrinter::Inch);
    const QSizeF page(area.width() * sourceDpi, area.height() * sourceDpi);
    copy->setPageSize(page);
    const int pages = copy->pageCount();

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (!printer.outputFileName().isEmpty()) {
            throw FileError::CannotCreate(Utf8(printer.outputFileName()));
        }
        throw std::runtime_error("Cannot start printing on " + Utf8(printer.printerName()));
    }
    const qreal scale = printer.resolution() / sourceDpi;
    painter.scale(scale, scale);
    QAbstractTextDocumentLayout* layout = copy->documentLayout();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            throw std::runtime_error("Printing failed on page " + std::to_string(i + 1));
        }
        painter.save();
        const QRectF onPage(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -onPage.top());
        painter.setClipRect(onPage);
        QAbstractTextDocumentLayout::PaintContext context;
        // A line moved onto the next page starts exactly at this page's
        // bottom; keep it out of this page's drawing.
        context.clip = onPage.adjusted(0, 0, 0, -1);
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.restore();
    }
    if (!painter.end()) {
        throw std::runtime_error("Printing failed");
    }
    if (toQueue) {
        SubmitPrintJob(printer, spool.path);
    }
}

}  // namespace vedomix

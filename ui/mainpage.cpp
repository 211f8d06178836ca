// The main window: its components, the command map, the message route of the
// notification-area icon, the caption, enabling, and closing.
#include "ui/mainpage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

#include "core/errors.h"
#include "core/fileio.h"
#include "core/textfile.h"
#include "platform/notifyicon.h"
#include "platform/tempdir.h"
#include "platform/traymessage.h"
#include "ui/clipboard.h"
#include "ui/command.h"
#include "ui/command_map.h"
#include "ui/decoded_text.h"
#include "ui/filedialog.h"
#include "ui/svgicon.h"
#include "ui/window_helpers.h"

// The pictures live in a static library; make sure its resources are registered.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace vedomix {
namespace {

// The editor control. What leaves it through the clipboard, the selection or
// a drag is exactly its characters: Qt's own plain-text export would turn
// every no-break space and line separator into a plain space or line break.
class EditorControl : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // What a dropped local file is handed to (after the drop has ended).
    std::function<void(const QString&)> openDroppedFile;

protected:
    // A file dropped from a file manager is opened, as other editors do; only
    // text is dropped as text, never a list of files as their addresses.
    static QString DroppedFile(const QMimeData* data) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                return url.toLocalFile();
            }
        }
        return {};
    }
    bool canInsertFromMimeData(const QMimeData* source) const override {
        return MimeOffersText(source);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (MimeOffersText(source)) {
            QPlainTextEdit::insertFromMimeData(source);
        }
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (DroppedFile(event->mimeData()).isEmpty()) {
            QPlainTextEdit::dragEnterEvent(event);
        } else {
            event->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (DroppedFile(event->mimeData()).isEmpty()) {
            QPlainTextEdit::dragMoveEvent(event);
        } else {
            event->acceptProposedAction();
        }
    }
    void dropEvent(QDropEvent* event) override {
        const QString file = DroppedFile(event->mimeData());
        if (file.isEmpty()) {
            QPlainTextEdit::dropEvent(event);
            return;
        }
        event->acceptProposedAction();
        // The save question and the file's reading wait until the drag
        // source has heard that the drop is done.
        QMetaObject::invokeMethod(
            this, [this, file] { openDroppedFile(file); }, Qt::QueuedConnection);
    }

    QMimeData* createMimeDataFromSelection() const override {
        QString text = textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));  // the breaks between lines
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    }
};

}  // namespace

TfmMainPage* fmMainPage = nullptr;
const QString TitlePrefix = QStringLiteral("Vedomix Translator - ");
QString FileName;
QString TempInPath;
QString TempOutPath;
bool UndoShowsSource = true;
bool TrayToggle = false;
bool TempInUtf8 = false;
bool TempOutUtf8 = false;

TfmMainPage::TfmMainPage(QWidget* parent) : QMainWindow(parent) {
    fmMainPage = this;
    InitResources();
    CreateComponents();
    for (auto& entry : Assignment) {
        entry = Replacement{};
    }
    LoadSettings();
    // A new edit made after undoing ends the redo of every step past it.
    connect(reOutput->document(), &QTextDocument::undoCommandAdded, this, [this] {
        if (RebuildingOwnHistory()) {
            return;  // the same steps, given back
        }
        const int index = reOutput->document()->availableUndoSteps();
        std::erase_if(pairSteps_,
                      [index](const PairStep& step) { return step.undoIndex >= index; });
    });
    savedDigest_ = TextDigest();
    FileName = kUntitled;
    UndoShowsSource = true;
    TrayToggle = false;
    trayIcon_ = std::make_unique<platform::NotifyIcon>(this);
    trayIcon_->SetMenu(pmTaskBar);
    UpdateTrayIcon(platform::NIM_MODIFY);
#if QT_CONFIG(sessionmanager)
    // A logout through the desktop's session management asks about a
    // modified text as Exit does; Cancel keeps the session going.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (manager.allowsInteraction()) {
            const bool goOn = CommitData();
            manager.release();
            if (!goOn) {
                manager.cancel();
            }
        }
    });
#endif
}

TfmMainPage::~TfmMainPage() {
    FormDestroy();
    if (fmMainPage == this) {
        fmMainPage = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Components

void TfmMainPage::CreateComponents() {
    setObjectName(QStringLiteral("fmMainPage"));
    setWindowTitle(TitlePrefix + kUntitled);
    setWindowIcon(AppIcon());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnActions = new QFrame(client);
    pnActions->setObjectName(QStringLiteral("pnActions"));
    pnActions->setFixedHeight(29);
    pnActions->setFrameShape(QFrame::Panel);
    pnActions->setFrameShadow(QFrame::Raised);
    pnActions->setLineWidth(1);
    pnActions->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(pnActions);

    auto* editor = new EditorControl(client);
    editor->openDroppedFile = [this](const QString& path) {
        RunCommand([this, &path] { OpenDroppedFile(path); });
    };
    reOutput = editor;
    reOutput->setObjectName(QStringLiteral("reOutput"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    reOutput->setFont(font);
    {
        // The document gets its format before the editor takes it: made on
        // the editor's own document, the change would be one more for the
        // editor to lay out and announce to the accessibility bus, and a
        // step of its undo.
        auto* document = new QTextDocument(reOutput);
        document->setDocumentLayout(new QPlainTextDocumentLayout(document));
        document->setDefaultFont(font);
        QTextCharFormat format;
        format.setProperty(CharSetProperty, RussianCharSet);
        QTextCursor(document).setBlockCharFormat(format);
        document->setModified(false);
        document->clearUndoRedoStacks();
        reOutput->setDocument(document);
        reOutput->mergeCurrentCharFormat(format);
    }
    reOutput->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reOutput->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    reOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    reOutput->setTabChangesFocus(false);
    reOutput->setContextMenuPolicy(Qt::CustomContextMenu);
    reOutput->installEventFilter(this);
    layout->addWidget(reOutput, 1);
    setCentralWidget(client);
    setFocusProxy(reOutput);
    reOutput->setFocus();

    CreateMenus();
    CreateToolbar();
    CreateEditorBars(layout);

    connect(reOutput, &QPlainTextEdit::textChanged, this,
            [this] { RunCommand([this] { reOutputChange(); }); });
    connect(reOutput, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        RunCommand([this] { pmEditPopup(); });
        pmEdit->popup(reOutput->viewport()->mapToGlobal(at));
    });
    connect(pnActions, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmActionsExist->popup(pnActions->mapToGlobal(at)); });

    resize(496, 354 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    CentreOnScreen(this);
}

QAction* TfmMainPage::NewAction(const CommandRow& row) {
    auto* action = new QAction(QString::fromUtf8(row.caption), this);
    action->setObjectName(QString::fromLatin1(row.name));
    action->setIconVisibleInMenu(false);
    if (*row.shortcut != '\0') {
        action->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(row.shortcut),
                                                          QKeySequence::PortableText));
        if ((row.flags & kEditShortcut) != 0) {
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    }
    if ((row.flags & kStartsDisabled) != 0) {
        action->setEnabled(false);
    }
    const CommandHandler handler = row.handler;
    if ((row.flags & kHandlerChecks) != 0) {
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::triggered, this, [this, action, handler] {
            action->setChecked(!action->isChecked());  // undo Qt's own toggle
            RunCommand([this, handler] { (this->*handler)(); });
        });
    } else if ((row.flags & kTrayItem) != 0) {
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!TrayIconSuspended()) {
                RunCommand([this, handler] { (this->*handler)(); });
            }
        });
    } else if (handler != nullptr) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    }
    return action;
}

void TfmMainPage::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Window-wide shortcuts work while the menus are closed.
    QList<QAction*> windowWide;
    for (const MenuRow& row : MenuMap()) {
        QMenu* menu =
            row.caption != nullptr ? bar->addMenu(QString::fromUtf8(row.caption)) : new QMenu(this);
        menu->setObjectName(QString::fromLatin1(row.name));
        this->*row.menu = menu;
        if (const CommandHandler handler = row.aboutToShow) {
            connect(menu, &QMenu::aboutToShow, this,
                    [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        }
        for (const CommandRow& item : row.items) {
            if (item.action == nullptr) {
                QAction* separator = menu->addSeparator();
                separator->setObjectName(QString::fromLatin1(item.name));
                separator->setParent(this);
                continue;
            }
            QAction* action = NewAction(item);
            this->*item.action = action;
            menu->addAction(action);
            if ((item.flags & kEditShortcut) != 0) {
                editShortcutItems_ << action;
            } else if (row.caption != nullptr && *item.shortcut != '\0') {
                windowWide << action;
            }
        }
    }
    addActions(windowWide);
}

QToolButton* TfmMainPage::NewButton(const char* name, int x, const QString& hint,
                                    const char* picture, QAction* action) {
    const QString disabled = QStringLiteral(":/icons/%1-disabled.svg").arg(QLatin1String(picture));
    action->setIcon(SvgIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(picture)),
                            QFile::exists(disabled) ? disabled : QString()));
    action->setToolTip(hint);
    auto* button = new QToolButton(pnActions);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    button->setGeometry(x, 2, 25, 25);
    return button;
}

QFrame* TfmMainPage::NewBevel(const char* name, int x) {
    auto* bevel = new QFrame(pnActions);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(x, 5, 2, 19);
    return bevel;
}

void TfmMainPage::CreateToolbar() {
    for (const CommandRow& row : ToolbarActions()) {
        this->*row.action = NewAction(row);
    }
    for (const ToolbarRow& row : ToolbarMap()) {
        if (row.button == nullptr) {
            this->*row.bevel = NewBevel(row.name, row.x);
        } else {
            this->*row.button = NewButton(row.name, row.x, QString::fromUtf8(row.hint), row.picture,
                                          this->*row.action);
        }
    }
}

// The dialogs are made on first use, so that start-up does not pay for them
// (a file dialog costs more than the rest of the window).
QFileDialog* TfmMainPage::OpenSourceFileDialog() {
    if (dlOpenSourceFile != nullptr) {
        return dlOpenSourceFile;
    }
    dlOpenSourceFile = new QFileDialog(this, QStringLiteral("Открытие файла"));
    dlOpenSourceFile->setObjectName(QStringLiteral("dlOpenSourceFile"));
    dlOpenSourceFile->setOption(QFileDialog::DontUseNativeDialog, true);
    CloseCompletionWithDialog(dlOpenSourceFile);
    dlOpenSourceFile->setOption(QFileDialog::ReadOnly, false);
    dlOpenSourceFile->setAcceptMode(QFileDialog::AcceptOpen);
    dlOpenSourceFile->setFileMode(QFileDialog::AnyFile);
    // Each type's caption is followed by the pattern that really filters, and
    // the dialog shows only the caption: "Все файлы (*.*)" has to match names
    // without a dot too.
    dlOpenSourceFile->setOption(QFileDialog::HideNameFilterDetails, true);
    dlOpenSourceFile->setNameFilters({QStringLiteral("Текстовый файл Windows (*.txt) (*.txt)"),
                                      QStringLiteral("Текстовый файл DOS (*.txt) (*.txt)"),
                                      QStringLiteral("Текстовый файл UTF-8 (*.txt) (*.txt)"),
                                      QStringLiteral("Все файлы (*.*) (*)")});
    return dlOpenSourceFile;
}

QFileDialog* TfmMainPage::SaveResultDialog() {
    if (dlSaveResult != nullptr) {
        return dlSaveResult;
    }
    dlSaveResult = new QFileDialog(this, QStringLiteral("Сохранение файла"));
    dlSaveResult->setObjectName(QStringLiteral("dlSaveResult"));
    dlSaveResult->setOption(QFileDialog::DontUseNativeDialog, true);
    CloseCompletionWithDialog(dlSaveResult);
    // An existing file is replaced only after the dialog's own question,
    // whose default keeps the file.
    dlSaveResult->setOption(QFileDialog::DontConfirmOverwrite, false);
    dlSaveResult->setAcceptMode(QFileDialog::AcceptSave);
    dlSaveResult->setFileMode(QFileDialog::AnyFile);
    dlSaveResult->setDefaultSuffix(QStringLiteral("txt"));
    dlSaveResult->setOption(QFileDialog::HideNameFilterDetails, true);
    // Each text type is named by the encoding it writes.
    dlSaveResult->setNameFilters({QStringLiteral("Текстовый файл Windows-1251 (*.txt) (*.txt)"),
                                  QStringLiteral("Текстовый файл UTF-8 (*.txt) (*.txt)"),
                                  QStringLiteral("Все файлы (*.*) (*)")});
    return dlSaveResult;
}

QFontDialog* TfmMainPage::FontDialog() {
    if (FontDialog1 != nullptr) {
        return FontDialog1;
    }
    FontDialog1 = new QFontDialog(this);
    FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
    FontDialog1->setOption(QFontDialog::DontUseNativeDialog, true);
    return FontDialog1;
}

// ---------------------------------------------------------------------------
// The document's name, enabling, the editor's text

void TfmMainPage::SetDocumentName(const QString& path) {
    FileName = path;
    UpdateCaption();
    UpdateDocumentInfo();
    RememberRecentFile(path);
}

void TfmMainPage::reOutputChange() {
    const bool hasText = !reOutput->document()->isEmpty();
    sbSaveFileAction->setEnabled(hasText);
    sbPrintAction->setEnabled(hasText);
    miTranslate->setEnabled(hasText);  // also sbTranslate, which shows this action
}

QString TfmMainPage::EditorText() const {
    // The document ends each line but the last with a paragraph separator; a
    // line separator (U+2028) is a character of the text and stays one.
    QString text = reOutput->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void TfmMainPage::LoadEditorText(const QString& text) {
    const BusyCursor busy(text.size());
    reOutput->setPlainText(text);
}

void TfmMainPage::LoadFromFile(const QString& path, bool asUtf8) {
    const std::string bytes = ReadFile(QFile::encodeName(path).toStdString());
    if (LoadIfBinary(path, bytes)) {
        return;
    }
    const TextFormat format = asUtf8 ? Utf8DocumentFormat(bytes) : DetectDocumentFormat(bytes);
    LoadEditorText(DecodedText(bytes.size(),
                               [&](char16_t* out) { return DecodeDocument(bytes, format, out); }));
    DocumentFormat = format;
    DocumentBinary = false;
}

// ---------------------------------------------------------------------------
// Messages, keys and closing

bool TfmMainPage::event(QEvent* event) {
    if (event->type() == platform::WindowMessageEvent::EventType()) {
        auto* message = static_cast<platform::WindowMessageEvent*>(event);
        if (message->message == TrayCallbackMessage) {
            const unsigned mouse = message->lParam;
            RunCommand([this, mouse] { TrayIconMessage(mouse); });
        } else if (message->message == platform::WM_TRAYHOSTLOST) {
            RunCommand([this] { TrayHostLost(); });
        }
        // Every other message number (WM_USER while suspended) is not ours.
    }
    return QMainWindow::event(event);
}

QAction* TfmMainPage::EditShortcutItem(const QKeyEvent* key) const {
    const QKeySequence pressed(key->keyCombination());
    for (QAction* candidate : editShortcutItems_) {
        if (candidate->shortcuts().contains(pressed)) {
            return candidate;
        }
    }
    return nullptr;
}

bool TfmMainPage::HandleEditShortcut(QKeyEvent* key) {
    QAction* const item = EditShortcutItem(key);
    if (item == nullptr) {
        return false;
    }
    if (key->type() == QEvent::KeyPress) {
        RunCommand([this] { pmEditPopup(); });
        if (item->isEnabled()) {
            item->trigger();
        }
    }
    return true;  // the key never reaches the editor on its own
}

bool TfmMainPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == reOutput) {
        if (event->type() == QEvent::ShortcutOverride) {
            if (EditShortcutItem(static_cast<QKeyEvent*>(event)) != nullptr) {
                event->accept();  // deliver it as a key press, to the filter below
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            if (HandleEditShortcut(static_cast<QKeyEvent*>(event))) {
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmMainPage::closeEvent(QCloseEvent* event) {
    bool allowed = false;
    RunCommand([&] {
        FormClose(event);
        allowed = true;
    });
    if (!allowed) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void TfmMainPage::ConfirmSaveChangesBracketed() {
    // Asked from the tray, the question is bracketed like a dialog, so that a
    // middle click cannot replace the text it is about.
    const bool suspend = isHidden() && trayIcon_ && trayIcon_->exists();
    if (suspend) {
        UpdateTrayIcon(platform::NIM_MODIFY);
    }
    try {
        ConfirmSaveChanges();
    } catch (...) {
        if (suspend) {
            UpdateTrayIcon(platform::NIM_MODIFY);
        }
        throw;
    }
    if (suspend) {
        UpdateTrayIcon(platform::NIM_MODIFY);
    }
}

void TfmMainPage::FormClose(QCloseEvent* /*event*/) {
    if (!endingUnattended_) {
        ConfirmSaveChangesBracketed();
    }
    // The two temporary files go with the run's private folder.
    if (!TempInPath.isEmpty()) {
        QFile::remove(TempInPath);
    }
    if (!TempOutPath.isEmpty()) {
        QFile::remove(TempOutPath);
    }
    platform::RemoveTempFolder();
}

void TfmMainPage::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    UpdateTrayIcon(platform::NIM_DELETE);
    SaveSettings();
    // However the window goes, the user's text does not stay behind on disk.
    platform::RemoveTempFolder();
}

void TfmMainPage::EndUnattended() {
    endingUnattended_ = true;
    close();
    // Also ends the loop of a dialog that is open, whose command then stops.
    QCoreApplication::quit();
}

bool TfmMainPage::CommitData() {
    if (!reOutput->document()->isModified()) {
        return true;
    }
    bool goOn = false;
    RunCommand([&] {
        try {
            ConfirmSaveChangesBracketed();
            goOn = true;  // No: the text goes unsaved, as the user chose
        } catch (const SilentAbort&) {
            goOn = !reOutput->document()->isModified();  // Yes, and it was saved
        }
    });
    return goOn;
}

void TfmMainPage::Exit1Click() { close(); }

}  // namespace vedomix

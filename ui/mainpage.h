// The main window: the editor, its menus and toolbar, and every command.
// Handlers keep the program's own names; the implementation is spread over
// mainpage*.cpp by subject (window, translation, document, editing, dialogs,
// settings, tray).
#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/assignment_table.h"
#include "core/rule.h"
#include "core/textfile.h"

class QAction;
class QCloseEvent;
class QFileDialog;
class QFontDialog;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QToolButton;
class QVBoxLayout;

namespace vedomix::platform {
class NotifyIcon;
}

namespace vedomix {

struct CommandRow;
class TFindBar;
class TCompactText;
class TStatusLine;
class TInformalMarks;
class TRecentFiles;

inline constexpr unsigned TrayIconId = 1006;
inline constexpr unsigned TrayCallbackMessage = 0x8064;  // WM_APP + 100

class TfmMainPage : public QMainWindow {
    Q_OBJECT

public:
    explicit TfmMainPage(QWidget* parent = nullptr);
    ~TfmMainPage() override;

    // --- Lasting state -----------------------------------------------------
    AssignmentTable Assignment{};
    std::uint8_t UseTempFiles = 0;
    // The current table's name in code page 1251: a built-in name or the path
    // of a table file; at most 255 bytes, never a byte 0.
    std::string AssignmentName;
    // A transliteration system in place of the table, when AssignmentName
    // names one; with OwnTexts, the system's letters as the user edited them
    // in the table dialog (an own table for this run, without the system's
    // context rules).
    const SystemData* AssignmentSystem = nullptr;
    std::optional<std::array<std::u16string, kEntryCount>> OwnTexts;
    // Whole-word capitals for the tables (systems always have them).
    bool WholeWordCapitals = false;
    // The rule Translate, the clipboard translation and the way back follow.
    TranslitRule CurrentRule() const;

    // --- Components ----------------------------------------------------------
    QPlainTextEdit* reOutput = nullptr;
    QFrame* pnActions = nullptr;
    QToolButton* sbNew = nullptr;
    QToolButton* sbOpenFile = nullptr;
    QToolButton* sbSaveFile = nullptr;
    QToolButton* sbPrint = nullptr;
    QFrame* Bevel1 = nullptr;
    QToolButton* sbTranslate = nullptr;
    QToolButton* sbTransUndo = nullptr;
    QToolButton* sbAssignment = nullptr;
    QFrame* Bevel2 = nullptr;
    QToolButton* sbFont = nullptr;
    QToolButton* sbRusCharSet = nullptr;
    QFrame* Bevel3 = nullptr;
    QToolButton* sbTaskBar = nullptr;
    QFrame* Bevel4 = nullptr;
    QToolButton* sbOptions = nullptr;

    // Main menu.
    QMenu* File1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* N10 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* miUndomm = nullptr;
    QAction* miRedomm = nullptr;
    QAction* miCutmm = nullptr;
    QAction* miCopymm = nullptr;
    QAction* miPastemm = nullptr;
    QAction* miDeletemm = nullptr;
    QAction* miSelectAllmm = nullptr;
    QAction* miWrap = nullptr;
    QAction* miFont = nullptr;
    QMenu* miActions = nullptr;
    QAction* miAssignment = nullptr;
    QAction* miTranslate = nullptr;
    QAction* miTransUndo = nullptr;
    QAction* miReverse = nullptr;
    QAction* miNextReading = nullptr;
    QAction* miVisiblemm = nullptr;
    QAction* N17 = nullptr;
    QMenu* miHelp = nullptr;
    QAction* miAbout = nullptr;
    // Find and replace, closing the document, recent files, the status line.
    QAction* miFind = nullptr;
    QAction* miReplace = nullptr;
    QAction* miCloseDocument = nullptr;
    QMenu* miRecentFiles = nullptr;
    TFindBar* pnFind = nullptr;
    TStatusLine* stStatus = nullptr;
    // Actions of toolbar buttons that have no menu twin of the same state.
    QAction* sbSaveFileAction = nullptr;
    QAction* sbPrintAction = nullptr;
    QAction* sbRusCharSetAction = nullptr;

    // The editor's context menu.
    QMenu* pmEdit = nullptr;
    QAction* miUndo = nullptr;
    QAction* miCut = nullptr;
    QAction* miCopy = nullptr;
    QAction* miPaste = nullptr;
    QAction* miDelete = nullptr;
    QAction* miSelectAll = nullptr;
    QAction* miVisibleEdit = nullptr;
    QAction* miNextReadingEdit = nullptr;

    // The toolbar's context menu.
    QMenu* pmActionsExist = nullptr;
    QAction* miVisible = nullptr;

    // The tray menu.
    QMenu* pmTaskBar = nullptr;
    QAction* miMaximize = nullptr;
    QAction* miTranslateClpbrdToEdit = nullptr;
    QAction* miTranslateClpbrdToClpbrd = nullptr;
    QAction* miTranslateClpbrdReverse = nullptr;
    QAction* N16 = nullptr;
    QAction* N18 = nullptr;
    QAction* N13 = nullptr;
    QAction* N15 = nullptr;

    // Common dialogs; they live as long as the window and keep their last choice.
    QFileDialog* dlOpenSourceFile = nullptr;
    QFileDialog* dlSaveResult = nullptr;
    QFontDialog* FontDialog1 = nullptr;
    // What PrintDialog1 sets up, made by PrintSetup() on the first Print (making
    // it asks the print server for its default queue, which start-up must never
    // wait for) and kept with its settings from one Print to the next. Tests
    // make it a PDF file (setOutputFormat, setOutputFileName) before
    // Print1Click; the dialog then opens on that file and needs only its OK.
    std::unique_ptr<QPrinter> Printer;
    QPrinter& PrintSetup();
    // How long Print waits for a print server that took the connection and
    // then says nothing, before it gives up with a message.
    int PrintServerSilenceMs = 15000;

    // --- The window and the document -----------------------------------------
    void SetDocumentName(const QString& path);
    void reOutputChange();
    void FormClose(QCloseEvent* event);
    void FormDestroy();
    void Exit1Click();
    // Ends the program as Exit does but without the save question, for when no
    // one is there to answer (a signal at logout): the temporary folder goes,
    // the settings are written.
    void EndUnattended();
    // The save question of a logout through the session manager. False when
    // the logout should stop (Cancel, or the text could not be saved).
    bool CommitData();
    // The save question, bracketed like a dialog when asked from the tray.
    void ConfirmSaveChangesBracketed();

    // --- Translation -----------------------------------------------------------
    void sbTranslateClick();
    Counts TranslateViaTempFiles(const Translation& rule);
    bool TranslatePiecesToTempFile(const Translation& rule, Counts& counts);
    Counts TranslateInMemory(const Translation& rule);
    void sbTransUndoClick();
    // Ends the pair of texts Undo translation switches between: New, Open and
    // a clipboard translation into the editor start a document of their own,
    // and Undo translation stays disabled until the next Translate.
    void EndTranslationPair();
    // "Обратный перевод": Latin back to Cyrillic with the current system.
    void miReverseClick();
    // The way back with a table or a system that has none: the informal
    // reader, its close calls marked (mainpage_informal.cpp).
    void ReverseInformal();
    // The marked word at the caret takes its next reading.
    void miNextReadingClick();
    // The context menu's reading item, shown on a marked word.
    void UpdateReadingItems();
    TInformalMarks* Marks();
    TInformalMarks* InformalMarks = nullptr;  // made by the first informal reading
    // The clipboard's Latin text back into Russian, in the clipboard.
    void miTranslateClpbrdReverseClick();
    // After Translate: a notice that goes by itself, when Cyrillic letters
    // had no text in the table or system.
    void ShowLeftOver(std::size_t count);
    QLabel* lbLeftOver = nullptr;

    // --- Settings ----------------------------------------------------------------
    void LoadSettings();
    void SaveSettings();

    // --- Document commands -------------------------------------------------------
    void ConfirmSaveChanges();
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void Print1Click();
    // Opens a file as Open does with the file type "Текстовый файл Windows":
    // the document from the command line and the desktop.
    void OpenDocumentFile(const QString& path);
    // A local file dropped on the editor: opened as the command line opens
    // one, after the save question.
    void OpenDroppedFile(const QString& path);
    void AwaitPrintServer();
    void SubmitPrintJob(QPrinter& printer, const QString& path);

    // --- Edit and view commands ----------------------------------------------------
    void pmEditPopup();
    void miUndoClick();
    void miRedoClick();
    void miCutClick();
    void miCopyClick();
    void miPasteClick();
    void miDeleteClick();
    void miSelectAllClick();
    void miWrapClick();
    void miFontClick();
    void sbRusCharSetClick();
    void miVisibleClick();
    // What a new text is typed and loaded in: the editor's own font and the
    // Cyrillic character set. Fonts belong to the text on screen, so New,
    // Open and the clipboard translation drop the ones chosen for the last.
    void UseDefaultCharFormat();

    // --- Find, the status line, the caption, recent files --------------------
    void miFindClick();
    void miReplaceClick();
    // Whether the caption and the status line show the text as modified.
    bool ShowsModified() const;
    // The caption: TitlePrefix, "*" while modified, the file-name part of FileName.
    void UpdateCaption();
    // The status line's encoding, line ends and modified state, soon after
    // a command changed them.
    void UpdateDocumentInfo();
    // Reopens the document's file read as `encoding`, 866 when `dos`.
    void ReopenAs(Encoding encoding, bool dos = false);
    // Saves the document in `encoding`, keeping its line ends.
    void SaveIn(Encoding encoding);
    // The file dialog opens in the folder of the document's file.
    void StartInDocumentFolder(QFileDialog* dialog, bool withName);
    // Recent files: the list kept in the state folder, and opening one.
    void RememberRecentFile(const QString& path);
    void OpenRecentFile(const QString& path);
    // An empty document named `path`, which has no file yet: Save creates it.
    void StartNewDocument(const QString& path);
    TRecentFiles* RecentFiles = nullptr;  // owned by miRecentFiles
    // Asks before a binary file is opened and loads it byte for byte; false
    // for a text file, which the caller loads.
    bool LoadIfBinary(const QString& path, const std::string& bytes);
    QByteArray BinaryDocumentBytes();
    // The document was read as a binary file, byte for byte (see
    // core/binarytext.h). It is written so while its format is still
    // kBinaryFormat: New, another file or Save As UTF-8 end it.
    bool DocumentBinary = false;
    static constexpr TextFormat kBinaryFormat{Encoding::Cp1251, LineEnd::Lf};
    bool HoldsBinary(const TextFormat& format) const {
        return DocumentBinary && format == kBinaryFormat;
    }

    // --- Dialogs -----------------------------------------------------------------
    void sbAssignmentClick();
    void sbOptionsClick();
    void miAboutClick();

    // --- Background mode -----------------------------------------------------------
    void UpdateTrayIcon(unsigned action);
    void TrayIconMessage(unsigned mouseMessage);
    // Whether the icon is between the two modify calls of a bracket.
    bool TrayIconSuspended() const;
    void TrayHostLost();
    void sbTaskBarClick();
    void miMaximizeClick();
    void pmTaskBarPopup();
    void TranslateClipboard(bool toClipboard);
    // A warning from the tray's clipboard translation, the icon suspended meanwhile.
    void TrayWarning(const QString& text);
    void miTranslateClpbrdToEditClick();
    void miTranslateClpbrdToClpbrdClick();
    platform::NotifyIcon* trayIcon() const { return trayIcon_.get(); }

    // --- Editor helpers ------------------------------------------------------------
    // Takes the editor's text as the document's file holds it now (after
    // Open and Save): the text is unmodified, and it is again whenever a
    // whole-text step brings it back.
    void MarkSaved();
    // A whole-text step of Translate, Undo translation or the way back: one
    // step of the editor's undo, which keeps the text's format.
    void ReplaceTextAsStep(const QString& text);
    // The same for a text made piece by piece: pieces(insert) calls insert
    // with each piece in order, so that a big text is never held whole.
    using TextPieceSink = std::function<void(const QString&)>;
    using TextPieces = std::function<void(const TextPieceSink&)>;
    void ReplaceTextAsStep(const TextPieces& pieces);
    // After a whole-text step (made, undone or redone): the text is modified
    // exactly when it differs from the text last opened or saved.
    void RecheckModified();
    // Records that the undo step just made is one of Translate or Undo
    // translation, with what the next Undo translation shows before and
    // after it, so that Undo and Redo across it keep the pair in step.
    // Translate starts a new pair: the steps of the last one are forgotten.
    void RecordPairStep(bool showsSourceBefore, bool newPair = false);
    std::size_t TextDigest() const;
    // The whole text with "\n" between lines, every character as it stands
    // (no-break spaces and line separators U+2028 included).
    QString EditorText() const;
    // Replaces the whole text as a load from a file does.
    void LoadEditorText(const QString& text);
    // Loads a document file as the whole text (CR LF, LF and a lone CR end
    // lines) and remembers its format in DocumentFormat: UTF-8 or code page
    // 1251 as detected, or UTF-8 whatever it holds with `asUtf8`. Throws
    // FileError "Cannot open file" when it cannot be read, changing nothing.
    void LoadFromFile(const QString& path, bool asUtf8 = false);
    // How the document's file is written: its encoding and line ends as it
    // was read, so that Save writes it back the same way; code page 1251 with
    // CR LF for a new document.
    TextFormat DocumentFormat = kDocumentFormat;

    // Character-set property kept in the characters' format (204 = Cyrillic).
    static constexpr int CharSetProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1
    static constexpr int RussianCharSet = 204;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    void CreateMenus();
    void CreateToolbar();
    void CreateEditorBars(QVBoxLayout* layout);
    QFileDialog* OpenSourceFileDialog();
    QFileDialog* SaveResultDialog();
    QFontDialog* FontDialog();
    QAction* NewAction(const CommandRow& row);
    QToolButton* NewButton(const char* name, int x, const QString& hint, const char* picture,
                           QAction* action);
    QFrame* NewBevel(const char* name, int x);
    bool HandleEditShortcut(class QKeyEvent* key);
    // The edit menu's item for the key, when a row of the command map gives
    // it kEditShortcut; nullptr otherwise.
    QAction* EditShortcutItem(const class QKeyEvent* key) const;

    // Whole-text steps whose other side is kept compact (ui/compacttext.h)
    // while the editor's undo holds nothing else: the step is then a command
    // of our own in that undo, and the text is changed with the undo off, so
    // the editor keeps neither the removed text nor a command per line.
    struct OwnHistory;
    friend struct OwnHistory;
    bool OwnStepsOnly() const;
    bool RebuildingOwnHistory() const;
    // Undo (or Redo) of one step of the editor's undo, own steps finished.
    void TurnStep(bool undo);
    // Runs change() with the editor's undo off, then gives the undo back the
    // own steps, done and undone as they were.
    void RebuildOwnHistory(const std::function<void()>& change);
    std::shared_ptr<OwnHistory> own_;

    struct PairStep {
        int undoIndex;  // the editor's available undo steps right after it
        bool showsSourceBefore;
        bool showsSourceAfter;
    };
    std::vector<PairStep> pairSteps_;
    std::size_t savedDigest_ = 0;
    // The document is a DOS reading of a file written in UTF-8: Save does not
    // write it back over that file, it asks for a name and type as Save As.
    bool saveNeedsName_ = false;
    QList<QAction*> editShortcutItems_;

    std::unique_ptr<platform::NotifyIcon> trayIcon_;
    bool destroyed_ = false;
    bool endingUnattended_ = false;
};

// The one main window, set before its constructor runs.
extern TfmMainPage* fmMainPage;

// Module-level values of the main window's module.
extern const QString TitlePrefix;
extern QString FileName;
extern QString TempInPath;
extern QString TempOutPath;
extern bool UndoShowsSource;
extern bool TrayToggle;
// Whether each temporary file holds UTF-8 (a text that did not fit code page
// 1251) rather than code page 1251; one flag per file, so a translation that
// failed half-way cannot make Undo translation misread the other file.
extern bool TempInUtf8;
extern bool TempOutUtf8;

// The method and the table that the settings file names, as the program
// starts with them; the table starts from empty entries.
// With `rule`, also the system the name stands for and the whole-word
// capitals option of the second settings file.
void LoadStartSettings(std::uint8_t& UseTempFiles, AssignmentTable& Assignment,
                       std::string& AssignmentName, TranslitRule* rule = nullptr);

// The text translated by the rule of Translate: a table, a system or an own
// table; every character the rule has no text for passes unchanged.
QString TranslateWithRule(const TranslitRule& rule, const QString& text);

inline const QString kUntitled = QStringLiteral("Безымянный");

}  // namespace vedomix

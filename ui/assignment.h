// The correspondence-table dialog.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTableWidget>

#include <string>

#include "core/assignment_table.h"
#include "core/rule.h"

class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vedomix {

class TRadioGroup;

// The table's grid: 33 columns, row 0 the fixed header of capital letters,
// rows 1 and 2 the entries. Cells are addressed as (column, row) with row 0
// the header. editTextStored fires after the grid has stored the text, on every
// change the user makes in the cell editor and once more when the editor
// closes; text the program puts into cells fires nothing.
class TStringGrid : public QTableWidget {
    Q_OBJECT

public:
    TStringGrid(int columns, int rows, QWidget* parent = nullptr);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    // The open cell editor, or nullptr.
    QWidget* cellEditor() const { return editor_; }
    // Closes an open cell editor as leaving the cell does.
    void FinishEditing();
    // Every column as wide as its widest text, and never below 30 pixels;
    // the user can widen a column further by its header's edge.
    void FitColumnsToContents();

signals:
    void editTextStored(int col, int row, const QString& value);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class GridDelegate;
    void EditorOpened(QWidget* editor, int col, int row);
    void EditorChanged(int col, int row, const QString& text);
    int NeededWidth(int col) const;

    QPointer<QWidget> editor_;
};

class TfmAssignment : public QDialog {
    Q_OBJECT

public:
    explicit TfmAssignment(QWidget* parent = nullptr);
    ~TfmAssignment() override;

    // --- Components ----------------------------------------------------------
    TStringGrid* sgAssignment = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* bbTableLoad = nullptr;
    TRadioGroup* rgReplace = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
    QFileDialog* dlLoadTable = nullptr;
    // The preview below the grid: a sample the user can edit, and its
    // translation by the table as the grid holds it now.
    QFrame* pnPreview = nullptr;
    QLabel* lbSample = nullptr;
    QLineEdit* edSample = nullptr;
    QLabel* lbSampleTranslation = nullptr;
    QLineEdit* edSampleTranslation = nullptr;
    // Names the system in the grid and the context rules it adds.
    QLabel* lbSystem = nullptr;
    // Saving the grid as a table file, and the name of the table file in use.
    QPushButton* bbTableSave = nullptr;
    QLabel* lbTableFile = nullptr;
    QFileDialog* dlSaveTable = nullptr;
    void bbTableSaveClick();
    void ShowTableFile();

    // --- Handlers ----------------------------------------------------------------
    void FormShow();
    void AssignmentToTable();
    void rgReplaceClick();
    void bbTableLoadClick();
    void sgAssignmentSetEditText(int ACol, int ARow, const QString& Value);
    void bbCancelClick();

    // The cell that holds entry `index` of a table (row 1 or 2).
    static void EntryCell(int index, int& col, int& row);
    // A cell's text in code page 1251, as OK stores it.
    std::string CellBytes(int col, int row) const;
    // The table that OK takes over: every entry from its cell.
    AssignmentTable GridTable() const;
    // The grid's texts in index order, as an own table made from a system keeps them.
    std::array<std::u16string, kEntryCount> CellTexts() const;
    // The rule the dialog's choice and grid stand for: the grid's table, the
    // chosen system, or the system's letters as edited (an own table).
    TranslitRule WorkRule() const;

    // The item that opens the list of systems.
    static constexpr int kSystemItem = 3;
    // Translates the sample by GridTable with the rule Translate uses; runs on
    // every keystroke in a cell or in the sample and whenever the grid is filled.
    void UpdatePreview();
    // The sample the preview starts with: one sentence that holds every
    // Russian letter, in both cases.
    static QString DefaultSample();

    // Reads a table file into `table` and makes its path the main window's
    // AssignmentName. Uses no dialog instance, so it also serves at start-up.
    // Throws (and changes nothing) when the file cannot be read or its path
    // cannot be kept as a table name.
    static void ReadTableFromFile(const QString& path, AssignmentTable& table);

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs dlLoadTable; the chosen file's name, or an empty text when cancelled.
    QString ChooseTableFile();
    // Runs the list of systems; the chosen one, or nullptr when cancelled.
    const SystemData* ChooseSystem();
    void ShowSystemLine();
    // The save button, the file label and a resizable frame, on the layout
    // the constructor made for `designed`; LayOut fits it to a new size.
    void AddTableFileControls(QSize designed);
    void LayOut();
    int designedWidth_ = 0;
    int okX_ = 0;
    int cancelX_ = 0;
    // Back to the item chosen before a cancelled list or file chooser.
    void SpringBack();
    // "Система..." clicked while a system is chosen: the list again.
    void ChooseSystemAgain();
    bool cancelling_ = false;
    // The dialog's height without the system line, which shows only while a
    // system is chosen.
    int heightWithoutSystem_ = 0;
    int systemLineHeight_ = 0;
    // Whether the line under the panel has something to show: the system's
    // summary or the table file in use.
    bool BottomLineShown() const;
    // The frame's least height follows that line; a frame at its least height
    // grows or shrinks with it.
    void FitBottomLine();
};

extern TfmAssignment* fmAssignment;

// Module state of the dialog: it outlives each dialog object.
extern AssignmentTable WorkTable;
extern std::string SavedName;
extern int PrevIndex;
extern int InitialIndex;
extern bool ClicksArmed;
// The system whose letters the grid shows, or nullptr for a table; and
// whether the user has edited them into an own table.
extern const SystemData* WorkSystem;
extern bool WorkOwn;

// Lower case by the rules of code page 1251, character by character; the
// characters the code page lacks stay as they are.
QString LowerCp1251(const QString& text);

}  // namespace vedomix

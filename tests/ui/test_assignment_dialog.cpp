// The correspondence-table dialog, driven as a user drives it: cell editor
// keystrokes, radio clicks, the file chooser, OK, Cancel, Esc, the close box.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "core/codepage.h"
#include "core/system.h"
#include "core/textfile.h"
#include "tests/core/support/table_helpers.h"
#include "tests/ui/support/fixture.h"
#include "ui/assignment.h"
#include "ui/cellview.h"
#include "ui/mainpage.h"
#include "ui/radiogroup.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

// The bytes of an entry's replacement are decoded from code page 1251, so a table entry can be
// compared directly with what the grid shows: a replacement holding the single byte FF reads as
// "я".
QString Text(const Replacement& entry) {
    return QString::fromStdU16String(DecodeCp1251(ReplacementText(entry)));
}

// AssignmentName is a byte string in code page 1251. A path with Cyrillic letters, such as one
// ending in "мои.vtb", must go through this conversion before it is compared with the name or put
// into it.
std::string Name1251(const QString& text) {
    std::string bytes;
    EncodeCp1251(text.toStdU16String(), bytes);
    return bytes;
}

// Opens the dialog through its menu item and runs `drive` on it.
bool RunAssignmentDialog(TfmMainPage* page, const std::function<void(TfmAssignment*)>& drive) {
    // While the dialog is up the test works only through `drive`, and each `drive` in these tests
    // ends by closing the dialog itself. What OK took over is therefore checked on the page after
    // this call has returned.
    return RunDialog<TfmAssignment>(page->miAssignment, drive);
}

// The cell editor of (col, row), opened as F2 opens it.
QLineEdit* OpenCellEditor(TStringGrid* grid, int col, int row) {
    // F2 is sent to the grid as a key press, so the grid has to hold the focus and have a current
    // cell first.
    grid->setFocus();
    // Rows are counted as Cells() counts them, with the header letters as row 0, while the table
    // widget counts its items from 0 without the header. Row 1 (capitals) is item row 0 and row 2
    // (small letters) is item row 1. Note that the row comes first here and the column first in
    // this helper.
    grid->setCurrentCell(row - 1, col);
    QTest::keyClick(grid, Qt::Key_F2);
    // The cast gives null when no editor is open or when it is not a line edit, so callers check
    // the result before typing.
    return qobject_cast<QLineEdit*>(grid->cellEditor());
}

// Replaces a cell's text by typing, then leaves the cell by clicking another.
void TypeIntoCell(TStringGrid* grid, int col, int row, const QString& text) {
    // The editor is still open on return, with the text typed but the cell not yet left. Tests
    // rely on this to see what OK, a radio click or a table load does to an unfinished edit;
    // LeaveCell is the separate step that ends one.
    QLineEdit* editor = OpenCellEditor(grid, col, row);
    QVERIFY(editor != nullptr);
    // The old text is removed with keys of its own, so an empty `text` still empties the cell. The
    // "emptied capital cell" row depends on that.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    TypeText(editor, text);
}

void LeaveCell(TStringGrid* grid, int col, int row) {
    const QRect cell = grid->visualItemRect(grid->item(row - 1, col));
    // visualItemRect() gives viewport coordinates, and the viewport is the widget that receives a
    // table's mouse clicks, so the click goes there and not to the grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Runs `answer` on the next modal widget of type T, waiting up to 10 s.
template <typename T>
void OnNextModalOf(std::function<void(T*)> answer) {
    // The filter and the answer make the same cast, so `answer` never gets a null pointer. Since
    // modals of other types are left alone, an answer for a chooser and one for a message box can
    // wait at the same time.
    OnNextModal([answer](QWidget* modal) { answer(qobject_cast<T*>(modal)); }, 10000,
                [](QWidget* modal) { return qobject_cast<T*>(modal) != nullptr; });
}

// Answers the next file chooser: types `name` (relative to the folder it
// opens in) and opens it, or cancels.
void AnswerChooser(const QString& name, bool* seen = nullptr) {
    // This only schedules the answer, so it has to be called before the click that opens the
    // chooser: that click does not return until the chooser has closed. `seen` is kept as a
    // pointer and must outlive the wait.
    OnNextModalOf<QFileDialog>([name, seen](QFileDialog* chooser) {
        if (seen != nullptr) {
            *seen = true;
        }
        // An empty name means Cancel. `*seen` is already set by then, so a test can tell a
        // cancelled chooser from one that never opened.
        if (name.isEmpty()) {
            PressStandardButton(chooser, QDialogButtonBox::Cancel);
            return;
        }
        // "fileNameEdit" is the object name of the name field in Qt's own file dialog. The lookup
        // finds nothing in a native system chooser, so the test needs the dialog drawn by Qt.
        auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QAbstractButton* open = nullptr;
        if (auto* buttons = chooser->findChild<QDialogButtonBox*>()) {
            open = buttons->button(QDialogButtonBox::Open);
        }
        QVERIFY(edit != nullptr && open != nullptr);
        TypeText(edit, name);
        if (edit->completer() != nullptr && edit->completer()->popup() != nullptr) {
            edit->completer()->popup()->hide();  // a completion list may cover the field
        }
        // Open is enabled once the chooser has looked the typed name up.
        if (QTest::qWaitFor([open] { return open->isEnabled(); }, 5000)) {
            open->click();
        }
        // A chooser still open here would hold up the click that opened it. Rejecting it lets the
        // test go on to its own comparisons, and the warning says which name was not taken and in
        // which folder.
        if (chooser->isVisible()) {
            qWarning("the file chooser did not take '%s' in %s", qPrintable(edit->text()),
                     qPrintable(chooser->directory().path()));
            chooser->reject();
        }
    });
}

// Notes any modal of the kind `accepts` takes that opens within the wait,
// and closes it.
void WatchForModal(bool* seen, std::function<bool(QWidget*)> accepts) {
    // Used where the modal is expected not to come. The answer then stays pending with the address
    // of the caller's flag, so the caller must run CancelPendingModals() before that flag goes out
    // of scope.
    OnNextModal(
        [seen](QWidget* modal) {
            *seen = true;
            // Reject() only builds an answer; the second pair of parentheses runs it on the modal
            // at once.
            Reject()(modal);
        },
        10000, std::move(accepts));
}

// Clicks a radio button where its mark is, as a user does.
void ClickRadio(QRadioButton* button) {
    // QTest clicks the centre of a widget by default. A radio button reacts only on its mark and
    // label, so the centre of a button stretched wider than its text could miss; 8 pixels from the
    // left at half height lands on the mark.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Returns `path`, or an empty string when the file cannot be opened, which callers can check. The
// bytes are written as given, so a test can put raw code page 1251 bytes such as A0 in a table.
// The file is closed on return, before a dialog reads it.
QString WriteTableFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(bytes);
    return path;
}

// `index` is an entry number: 0 is Ё, 1 is ё, 2 to 33 are А to Я and 34 to 65 are а to я. `base`
// is copied and left untouched, so calls can be nested to change several entries, even of a
// built-in table.
AssignmentTable Edited(const AssignmentTable& base, int index, std::string_view text) {
    AssignmentTable table = base;
    table[index] = MakeReplacement(text);
    return table;
}

}  // namespace

// Tests of the dialog and of the pieces it is built from. Each test that opens the dialog first
// makes a ScopedCurrentDir and then a page, so the page is destroyed before the folder is given
// up. The class has no fields; what one test could leave to the next sits in program globals such
// as PrevIndex and WorkSystem. A slot ending in _data supplies the rows for the slot of the same
// name without it.
class TestAssignmentDialog : public QObject {
    Q_OBJECT

private slots:
    void lowerCaseFollowsCodePage1251();
    void radioGroupFiresOnlyOnChange();
    void gridLayoutAndOkWithoutChange_data();
    void gridLayoutAndOkWithoutChange();
    void typingInCells_data();
    void typingInCells();
    void openingAndLeavingRow1CellLowersTheCellBelow_data();
    void openingAndLeavingRow1CellLowersTheCellBelow();
    void editLostOnRadioChange();
    void leavingWithoutOkRestoresName_data();
    void leavingWithoutOkRestoresName();
    void builtInChoiceThenOk();
    void otherWithChooserCancelledSpringsBack_data();
    void otherWithChooserCancelledSpringsBack();
    void tableLoadFromBuiltInChoice();
    void tableByNameFromUserTables();
    void tableLoadWithOtherSelected();
    void unreadableTableFileChangesNothing();
    void charactersOutsideCp1251RefusedOnOk();
    void dialogIsBracketedByTraySuspension();
    void chosenTableSurvivesARestart();
    void cancelledChooserDoesNotOpenTheOther();
    void systemChosenAgain();
    void keysAndTheSystemLine();
    void systemsDescribedInRussian();
    void cellMarksAndToolTips_data();
    void cellMarksAndToolTips();
    void everyCellShowsItsWholeText();
    void defaultSampleHoldsEveryLetterInBothCases();
    void previewFollowsTheGrid_data();
    void previewFollowsTheGrid();
};

void TestAssignmentDialog::lowerCaseFollowsCodePage1251() {
    // Every byte's character lowers to its Unicode small form exactly when the
    // code page has that form too; everything else stays.
    for (int byte = 0; byte < 256; ++byte) {
        const QChar c(Cp1251ToUnicode(static_cast<unsigned char>(byte)));
        const QChar lower = c.toLower();
        // UnicodeToCp1251() is negative for a character the code page lacks. For byte C0, "А", the
        // small form "а" is in the code page and is expected; where a small form were missing, the
        // character itself would be.
        const QChar expected = UnicodeToCp1251(lower.unicode()) >= 0 ? lower : c;
        QCOMPARE(LowerCp1251(QString(c)), QString(expected));
    }
    // Ĝ has a small form in Unicode but not in code page 1251, so it stays a capital while the
    // letters around it are lowered. The Latin S shows that lowering is not limited to Cyrillic.
    QCOMPARE(LowerCp1251(QStringLiteral("ЁЖ Shch ĜЯ")), QStringLiteral("ёж shch Ĝя"));
}

void TestAssignmentDialog::radioGroupFiresOnlyOnChange() {
    TRadioGroup group(QStringLiteral("Замена "),
                      {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    group.resize(121, 80);
    // The group must be on screen before the clicks below, because they are aimed at positions
    // inside its buttons.
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    // The first selection is made before the spy exists, so that the count starts at 0 with item 0
    // already chosen.
    group.setItemIndex(0);
    QSignalSpy clicks(&group, &TRadioGroup::clicked);
    group.setItemIndex(0);
    QCOMPARE(clicks.count(), 0);
    ClickRadio(group.button(0));
    QCOMPARE(clicks.count(), 0);
    // A change made by the program fires the signal too, unlike QRadioButton's own clicked(). Code
    // that sets the index has to expect the handler to run.
    group.setItemIndex(2);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(group.button(2)->isChecked());
    // Moving from item 2 to item 1 switches one button off and another on, yet the count rises by
    // one only, from 1 to 2.
    ClickRadio(group.button(1));
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(group.itemIndex(), 1);
    QVERIFY(!group.button(2)->isChecked());
}

void TestAssignmentDialog::gridLayoutAndOkWithoutChange_data() {
    QTest::addColumn<QByteArray>("name");
    // The number does double duty: it picks the table to start with and is also the item expected
    // to be selected in the dialog.
    QTest::addColumn<int>("which");  // 0 default, 1 look-alike, 2 entries with bytes 0
    QTest::newRow("default") << QByteArray("Default Assignment") << 0;
    QTest::newRow("look-alike") << QByteArray("Pycckue bykBbI") << 1;
    // No file of this name is created. A name that is neither of the built-in ones is enough to
    // select item 2, and the cells must come from the page's table, not from reading the path.
    QTest::newRow("bytes 0 from a table file") << QByteArray("/tables/odd.vtb") << 2;
}

void TestAssignmentDialog::gridLayoutAndOkWithoutChange() {
    QFETCH(QByteArray, name);
    QFETCH(int, which);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    AssignmentTable table = which == 1 ? LookalikeTable : DefaultTable;
    if (which == 2) {
        table[4].length = 3;  // В: "a", 0, "b" -> effective "a"
        table[4].text = {'a', '\0', 'b'};
        table[36].length = 1;  // в: a lone byte 0 -> empty
        table[36].text = {'\0', 'x', 'y'};
        table[27].length = 2;  // Щ: 0 first -> empty
        table[27].text = {'\0', 'a', 'z'};
        // Byte FF is "я" in code page 1251. It checks that a non-Latin replacement reaches the
        // grid decoded and comes back unchanged after OK.
        table[2] = MakeReplacement("\xFF");  // А: я
        table[3] = MakeReplacement("");
    }
    // Table and name are set before the dialog opens, since the dialog fills its grid and picks
    // its radio item from the page. The name decides the item; the table decides the cells.
    page->Assignment = table;
    page->AssignmentName = name.toStdString();

    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Таблица соответствий"));
        QVERIFY(dialog->width() >= 593 && dialog->height() >= 161);
        QCOMPARE(grid->height(), 95);
        QCOMPARE(dialog->rgReplace->title(), QStringLiteral("Замена "));
        for (int i = 0; i < 3; ++i) {  // no item cut short
            QRadioButton* item = dialog->rgReplace->button(i);
            QVERIFY(item->width() >= item->sizeHint().width());
            // A button's geometry is relative to the group box, so its bottom edge can be compared
            // with the height of the box directly.
            QVERIFY(item->geometry().bottom() < dialog->rgReplace->height());
        }
        QCOMPARE(dialog->bbCancel->text(), QStringLiteral("Отмена"));
        QVERIFY(dialog->bbOK->isDefault());
        QCOMPARE(dialog->dlLoadTable->nameFilters(),
                 QStringList{QStringLiteral("Таблицы соответствий Vedomix (*.vtb)")});
        QTRY_COMPARE(QApplication::focusWidget(), grid);  // first in the tab order
        // Ё has a column of its own before the 32 letters А to Я, which makes 33 and lets column 1
        // be А.
        QCOMPARE(grid->columnCount(), 33);
        QCOMPARE(grid->Cells(0, 0), QStringLiteral("Ё"));
        QCOMPARE(grid->Cells(1, 0), QStringLiteral("А"));
        QCOMPARE(grid->Cells(32, 0), QStringLiteral("Я"));
        QCOMPARE(grid->Cells(0, 1), Text(table[0]));
        QCOMPARE(grid->Cells(0, 2), Text(table[1]));
        // Ё and ё sit together at entries 0 and 1, so the other capitals start at entry 2 and the
        // small letters 32 further on. Column 26 (Щ) gives entries 27 and 59. Column 0 does not
        // fit this rule and is compared separately above.
        for (int c = 1; c <= 32; ++c) {
            QCOMPARE(grid->Cells(c, 1), Text(table[c + 1]));
            QCOMPARE(grid->Cells(c, 2), Text(table[c + 33]));
        }
        QCOMPARE(dialog->rgReplace->itemIndex(), which);
        if (which == 2) {
            QCOMPARE(grid->Cells(3, 1), QStringLiteral("a"));
            QCOMPARE(grid->Cells(3, 2), QString());
            QCOMPARE(grid->Cells(1, 1), QStringLiteral("я"));
        }
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    // The comparison is by effective text because the grid shows only "a" for В. The byte 0 and
    // the "b" behind it need not survive a trip through the cells, but the text that counts must.
    QVERIFY(SameEffectiveTexts(page->Assignment, table));
    QCOMPARE(QByteArray::fromStdString(page->AssignmentName), name);
}

void TestAssignmentDialog::typingInCells_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("whileOpenBelow");  // row 2 of the column while typing
    // The entry number of the column's capital: column + 1, except 0 for Ё.
    QTest::addColumn<int>("capital");
    QTest::addColumn<QString>("capitalText");
    QTest::addColumn<QString>("smallText");
    // Щ is column 26: entries 27 and 59.
    QTest::newRow("Shch into the capital cell") << 26 << 1 << "Shch"
                                                << "shch" << 27 << "Shc"
                                                << "shc";
    // The dependence runs one way only. Typing in row 2 changes the small letter and leaves the
    // capital's "Sch" as it was.
    QTest::newRow("the small cell alone") << 26 << 2 << "x"
                                          << "x" << 27 << "Sch"
                                          << "x";
    // The copy below is lowered as code page 1251 lowers, so Cyrillic replacements follow like
    // Latin ones.
    QTest::newRow("Cyrillic capitals lowered") << 7 << 1 << "ЖЁ"
                                               << "жё" << 8 << "ЖЁ"
                                               << "жё";
    // Ё is the column whose small entry directly follows its capital, so it checks the special
    // case of the column-to-entry mapping.
    QTest::newRow("Ё column") << 0 << 1 << "YO"
                              << "yo" << 0 << "YO"
                              << "yo";
    // Emptying the capital cell empties the small one as well; the copy is not skipped for an
    // empty text.
    QTest::newRow("emptied capital cell") << 1 << 1 << ""
                                          << "" << 2 << ""
                                          << "";
}

void TestAssignmentDialog::typingInCells() {
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, whileOpenBelow);
    QFETCH(int, capital);
    QFETCH(QString, capitalText);
    QFETCH(QString, smallText);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        TypeIntoCell(grid, col, row, typed);
        QVERIFY(grid->cellEditor() != nullptr);
        QCOMPARE(grid->Cells(col, 2), whileOpenBelow);  // followed keystroke by keystroke
        // OK is clicked with the editor still open, so OK itself must take over the unfinished
        // edit. It also cuts to three characters: the cell below shows "shch" while typing, but
        // the table receives "Shc" and "shc".
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    // The same mapping as in the grid: capital 27 (Щ) pairs with 27 + 32 = 59, while Ё's capital 0
    // pairs with 1.
    const int small = capital == 0 ? 1 : capital + 32;
    QCOMPARE(Text(page->Assignment[capital]), capitalText);
    QCOMPARE(Text(page->Assignment[small]), smallText);
    // Nothing else moved.
    AssignmentTable expected = DefaultTable;
    // The expected table is the default one with just this pair replaced, so comparing all entries
    // shows that no neighbouring column was written by mistake.
    expected[capital] = MakeReplacement(Name1251(capitalText));
    expected[small] = MakeReplacement(Name1251(smallText));
    QVERIFY(SameEffectiveTexts(page->Assignment, expected));
}

void TestAssignmentDialog::openingAndLeavingRow1CellLowersTheCellBelow_data() {
    QTest::addColumn<int>("leaveBy");
    QTest::newRow("a click on another cell") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("Tab") << 2;
    QTest::newRow("a click on OK") << 3;
}

// Nothing is typed here. Opening a capital's editor and leaving it is enough to write the lowered
// text below, so В's small cell goes from "B" to "b". The look-alike table is used because its
// capital and small В have the same text, which makes the change visible.
void TestAssignmentDialog::openingAndLeavingRow1CellLowersTheCellBelow() {
    QFETCH(int, leaveBy);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->Assignment = LookalikeTable;
    page->AssignmentName = "Pycckue bykBbI";
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        QCOMPARE(grid->Cells(3, 1), QStringLiteral("B"));
        QCOMPARE(grid->Cells(3, 2), QStringLiteral("B"));  // what the program put there stays
        QLineEdit* editor = OpenCellEditor(grid, 3, 1);
        QVERIFY(editor != nullptr);
        // Opening alone changes nothing; the lowered copy is written when the cell is left.
        QCOMPARE(grid->Cells(3, 2), QStringLiteral("B"));
        if (leaveBy == 0) {
            LeaveCell(grid, 10, 2);
        } else if (leaveBy == 1) {
            QTest::keyClick(editor, Qt::Key_Return);  // ends the cell, not the dialog
            // Qt removes a closed editor a little later, through the event loop, so the check has
            // to wait.
            QTRY_VERIFY(grid->cellEditor() == nullptr);
            QVERIFY(dialog->isVisible());
        } else if (leaveBy == 2) {
            // In an open cell Tab moves one column on in the same row, from 3 to 4. With no editor
            // open it leaves the grid instead, as keysAndTheSystemLine checks.
            QTest::keyClick(editor, Qt::Key_Tab);
            QCOMPARE(grid->currentColumn(), 4);
        }
        // With OK the edit ends only as the dialog closes, so that case is judged by the table
        // below and not by the cells.
        if (leaveBy != 3) {
            QCOMPARE(grid->Cells(3, 2), QStringLiteral("b"));
            QCOMPARE(grid->Cells(3, 1), QStringLiteral("B"));
        }
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    QCOMPARE(Text(page->Assignment[4]), QStringLiteral("B"));
    QCOMPARE(Text(page->Assignment[36]), QStringLiteral("b"));
    QCOMPARE(Text(page->Assignment[37]), QStringLiteral("r"));  // Г's small cell, Tab's next stop
}

// Choosing another built-in table throws away an edit in progress. The open editor must not write
// its text back after the grid has been refilled, and this is tried in both directions, with "Q"
// and then with "W".
void TestAssignmentDialog::editLostOnRadioChange() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        TypeIntoCell(grid, 7, 1, QStringLiteral("Q"));  // Ж
        ClickRadio(dialog->rgReplace->button(1));
        QCOMPARE(grid->Cells(7, 1), QStringLiteral(">|<"));
        // The page's name changes with the radio click, before OK. That is why leaving the dialog
        // without OK has to put the old name back.
        QCOMPARE(page->AssignmentName, std::string("Pycckue bykBbI"));
        TypeIntoCell(grid, 7, 1, QStringLiteral("W"));
        ClickRadio(dialog->rgReplace->button(0));
        QCOMPARE(grid->Cells(7, 1), QStringLiteral("J"));
        QCOMPARE(grid->Cells(7, 2), QStringLiteral("j"));
        QCOMPARE(PrevIndex, 0);
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    // OK after the return to item 0 takes over the plain default table, with neither "Q" nor "W"
    // in it.
    QVERIFY(SameEffectiveTexts(page->Assignment, DefaultTable));
    QCOMPARE(page->AssignmentName, std::string("Default Assignment"));
}

void TestAssignmentDialog::leavingWithoutOkRestoresName_data() {
    QTest::addColumn<int>("how");  // 0 the Cancel button, 1 Esc, 2 the close box
    QTest::addColumn<bool>("tableFile");
    QTest::newRow("Cancel, built-in table") << 0 << false;
    QTest::newRow("Esc, built-in table") << 1 << false;
    QTest::newRow("close box, built-in table") << 2 << false;
    QTest::newRow("Cancel, table file in use") << 0 << true;
    QTest::newRow("close box, table file in use") << 2 << true;
}

void TestAssignmentDialog::leavingWithoutOkRestoresName() {
    QFETCH(int, how);
    QFETCH(bool, tableFile);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // Entry 8 is the capital Ж in column 7. The table differs from the built-in one while the name
    // may still say "Default Assignment", so a dialog that filled its grid from the name would
    // show "J" and fail.
    const AssignmentTable before = Edited(DefaultTable, 8, "Zh");
    const std::string name =
        tableFile ? Name1251(cwd.file(QStringLiteral("мои.vtb"))) : "Default Assignment";
    page->Assignment = before;
    page->AssignmentName = name;
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        QCOMPARE(dialog->rgReplace->itemIndex(), tableFile ? 2 : 0);
        QCOMPARE(dialog->sgAssignment->Cells(7, 1),
                 QStringLiteral("Zh"));  // the window's own table
        // An open edit and a changed radio choice are both left behind, so each way out has to
        // discard a grid and a name that no longer match the page's.
        TypeIntoCell(dialog->sgAssignment, 9, 1, QStringLiteral("Q"));
        ClickRadio(dialog->rgReplace->button(1));
        QCOMPARE(page->AssignmentName, std::string("Pycckue bykBbI"));
        if (how == 0) {
            QTest::mouseClick(dialog->bbCancel, Qt::LeftButton);
        } else if (how == 1) {
            // Esc goes to the grid, which has the focus in real use, and not to the dialog. The
            // test thereby covers that the grid passes the key on.
            QTest::keyClick(dialog->sgAssignment, Qt::Key_Escape);
        } else {
            dialog->close();
        }
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // ClicksArmed is a global, so it would outlive the dialog; it must be off after each of
        // the three ways out.
        QVERIFY(!ClicksArmed);
    }));
    QVERIFY(SameEffectiveTexts(page->Assignment, before));
    QCOMPARE(page->AssignmentName, name);
}

void TestAssignmentDialog::builtInChoiceThenOk() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        ClickRadio(dialog->rgReplace->button(1));
        QTest::mouseClick(dialog->bbCancel, Qt::LeftButton);
    }));
    QVERIFY(SameEffectiveTexts(page->Assignment, DefaultTable));
    QCOMPARE(page->AssignmentName, std::string("Default Assignment"));

    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        // The second dialog on the same page starts at item 0 again, which shows that the
        // cancelled choice left no trace in the page.
        QCOMPARE(dialog->rgReplace->itemIndex(), 0);
        ClickRadio(dialog->rgReplace->button(1));
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    QVERIFY(SameEffectiveTexts(page->Assignment, LookalikeTable));
    QCOMPARE(page->AssignmentName, std::string("Pycckue bykBbI"));

    // Translation uses the table taken over.
    page->LoadEditorText(QStringLiteral("Жук"));
    page->miTranslate->trigger();
    // Each letter is looked up in the look-alike table: Ж gives ">|<", у gives "y" and к gives
    // "K".
    QCOMPARE(page->EditorText(), QStringLiteral(">|<yK"));
}

void TestAssignmentDialog::otherWithChooserCancelledSpringsBack_data() {
    QTest::addColumn<int>("before");
    QTest::newRow("from По умолчанию") << 0;
    QTest::newRow("from Pycckue bykBbI") << 1;
}

// The page starts with "Q" at entry 27, a built-in table edited earlier. A click on the table-file
// item followed by Cancel returns to the item that was in use, and that return loads the built-in
// table anew.
void TestAssignmentDialog::otherWithChooserCancelledSpringsBack() {
    QFETCH(int, before);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    const AssignmentTable& builtIn = before == 0 ? DefaultTable : LookalikeTable;
    const std::string name = before == 0 ? "Default Assignment" : "Pycckue bykBbI";
    // An edit confirmed earlier in the run: the fresh copy drops it.
    page->Assignment = Edited(builtIn, 27, "Q");
    page->AssignmentName = name;
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        // On opening, the edited entry is still shown; it is the cancelled chooser, not the
        // opening, that drops it.
        QCOMPARE(dialog->sgAssignment->Cells(26, 1), QStringLiteral("Q"));
        bool chooserSeen = false;
        // The flag is local to this function, and the answer is used up by the click below before
        // the flag ends.
        AnswerChooser(QString(), &chooserSeen);
        ClickRadio(dialog->rgReplace->button(2));
        QVERIFY(chooserSeen);
        QCOMPARE(dialog->rgReplace->itemIndex(), before);
        QVERIFY(dialog->rgReplace->button(before)->isChecked());
        QCOMPARE(PrevIndex, before);
        // Column 26 is entry 27, where the built-in text has replaced "Q". OK then hands this
        // fresh copy to the page, so the earlier edit is gone there as well.
        QCOMPARE(dialog->sgAssignment->Cells(26, 1), Text(builtIn[27]));
        QCOMPARE(page->AssignmentName, name);
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    QVERIFY(SameEffectiveTexts(page->Assignment, builtIn));
    QCOMPARE(page->AssignmentName, name);
}

void TestAssignmentDialog::tableLoadFromBuiltInChoice() {
    ScopedCurrentDir cwd;
    const QString path =
        WriteTableFile(cwd.file(QStringLiteral("mine.vtb")), "; two entries\n1 Yo yo\n");
    QVERIFY(!path.isEmpty());
    auto page = NewMainPage();
    page->Assignment = LookalikeTable;
    page->AssignmentName = "Pycckue bykBbI";
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        // This edit is never confirmed. Loading a table drops it, as the "Sch" further down shows.
        TypeIntoCell(dialog->sgAssignment, 26, 1, QStringLiteral("Q"));
        bool chooserSeen = false;
        AnswerChooser(QStringLiteral("mine.vtb"), &chooserSeen);
        QTest::mouseClick(dialog->bbTableLoad, Qt::LeftButton);
        QVERIFY(chooserSeen);
        // The load button selects the table-file item itself, without a click on the radio button,
        // and PrevIndex must move along with it.
        QCOMPARE(dialog->rgReplace->itemIndex(), 2);
        QCOMPARE(PrevIndex, 2);
        QCOMPARE(page->AssignmentName, Name1251(path));
        QCOMPARE(dialog->sgAssignment->Cells(0, 1), QStringLiteral("Yo"));
        QCOMPARE(dialog->sgAssignment->Cells(0, 2), QStringLiteral("yo"));
        // Entries the file does not reach keep what WorkTable held, without the edit.
        QCOMPARE(dialog->sgAssignment->Cells(7, 1), QStringLiteral(">|<"));
        QCOMPARE(dialog->sgAssignment->Cells(26, 1), QStringLiteral("Sch"));
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    // Two entries came from the file, Ё and ё; the rest is the look-alike table as it was before
    // "Q" was typed.
    QVERIFY(SameEffectiveTexts(page->Assignment, Edited(Edited(LookalikeTable, 0, "Yo"), 1, "yo")));
    QCOMPARE(page->AssignmentName, Name1251(path));
}

// A bare name typed in the chooser finds NAME.vtb among the user's tables,
// and the chooser lists that folder.
void TestAssignmentDialog::tableByNameFromUserTables() {
    ScopedCurrentDir cwd;
    QVERIFY(QDir().mkpath(cwd.userTables()));
    const QString path =
        WriteTableFile(cwd.userTables() + QStringLiteral("/mine.vtb"), "; one\n1 Yo\n");
    QVERIFY(!path.isEmpty());
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        bool listed = false;
        // Two answers wait for the same chooser. This one only looks at the sidebar and leaves the
        // chooser open, so the next one can still type the name into it.
        OnNextModalOf<QFileDialog>([&](QFileDialog* chooser) {
            listed = chooser->sidebarUrls().contains(QUrl::fromLocalFile(cwd.userTables()));
        });
        // Neither a folder nor the .vtb ending is typed; both have to be supplied, as the full
        // path in AssignmentName shows.
        AnswerChooser(QStringLiteral("mine"));
        QTest::mouseClick(dialog->bbTableLoad, Qt::LeftButton);
        QVERIFY(listed);
        QCOMPARE(page->AssignmentName, Name1251(path));
        QCOMPARE(dialog->sgAssignment->Cells(0, 1), QStringLiteral("Yo"));
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
}

void TestAssignmentDialog::tableLoadWithOtherSelected() {
    ScopedCurrentDir cwd;
    QVERIFY(QDir(cwd.path()).mkdir(QStringLiteral("tables")));
    const QString first = WriteTableFile(cwd.file(QStringLiteral("tables/first.vtb")), "1 A1 a1\n");
    // In a table file "&" stands for a space, which cannot be written plainly because spaces
    // separate the entries. One entry is given, so ё must keep what it had.
    const QString second = WriteTableFile(cwd.file(QStringLiteral("tables/second.vtb")), "1 &\n");
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    auto page = NewMainPage();
    // The page is put in the state that loading first.vtb would give. That file's contents are not
    // read by this test.
    page->Assignment = Edited(Edited(DefaultTable, 0, "A1"), 1, "a1");
    page->AssignmentName = Name1251(first);
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        QCOMPARE(dialog->rgReplace->itemIndex(), 2);
        // Cancelled chooser: table and name stay, the grid is filled afresh.
        TypeIntoCell(grid, 26, 1, QStringLiteral("Q"));
        bool chooserSeen = false;
        AnswerChooser(QString(), &chooserSeen);
        QTest::mouseClick(dialog->bbTableLoad, Qt::LeftButton);
        QVERIFY(chooserSeen);
        QCOMPARE(dialog->rgReplace->itemIndex(), 2);
        // Even a cancelled chooser refills the grid from the working table, so the unfinished "Q"
        // gives way to the default "Sch".
        QCOMPARE(grid->Cells(26, 1), QStringLiteral("Sch"));
        QCOMPARE(page->AssignmentName, Name1251(first));
        // A second file is read over the working table.
        AnswerChooser(QStringLiteral("second.vtb"));  // the chooser opens beside the table in use
        QTest::mouseClick(dialog->bbTableLoad, Qt::LeftButton);
        QCOMPARE(page->AssignmentName, Name1251(second));
        QCOMPARE(grid->Cells(0, 1), QStringLiteral(" "));
        // The second file has no entry for ё, so "a1" from the first table stays: loading writes
        // over the working table and does not clear it.
        QCOMPARE(grid->Cells(0, 2), QStringLiteral("a1"));
        // Picking the selected item again does nothing.
        ClickRadio(dialog->rgReplace->button(2));
        // No chooser has opened over the dialog. This item differs from "Система...", which opens
        // its list again when clicked while selected.
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    QCOMPARE(Text(page->Assignment[0]), QStringLiteral(" "));
    QCOMPARE(Text(page->Assignment[1]), QStringLiteral("a1"));
    QCOMPARE(page->AssignmentName, Name1251(second));
}

void TestAssignmentDialog::unreadableTableFileChangesNothing() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // The file is deliberately not created; only its path is needed, to look for it in the
    // message.
    const QString missing = cwd.file(QStringLiteral("gone.vtb"));
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        TypeIntoCell(grid, 26, 1, QStringLiteral("Q"));
        QString shown;
        // Both answers are scheduled before the click, because the chooser and the message box
        // come up one after the other within it. The filter by type keeps the second answer from
        // taking the chooser.
        AnswerChooser(QStringLiteral("gone.vtb"));
        // After the chooser, the exception display.
        OnNextModalOf<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            PressStandardButton(box, QMessageBox::Ok);
        });
        ClickRadio(dialog->rgReplace->button(2));
        QVERIFY2(shown.startsWith(QStringLiteral("Cannot open file ")), qPrintable(shown));
        QVERIFY2(shown.contains(missing), qPrintable(shown));
        QCOMPARE(QApplication::activeModalWidget(), dialog);  // the dialog goes on
        // The selection has sprung back to item 0. Unlike after a cancelled chooser, the grid is
        // not refilled, so the edit is kept.
        QCOMPARE(dialog->rgReplace->itemIndex(), 0);
        QCOMPARE(PrevIndex, 0);
        QCOMPARE(page->AssignmentName, std::string("Default Assignment"));
        QCOMPARE(grid->Cells(26, 1), QStringLiteral("Q"));  // not even the edit is lost
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    QCOMPARE(Text(page->Assignment[27]), QStringLiteral("Q"));
    QCOMPARE(page->AssignmentName, std::string("Default Assignment"));
}

void TestAssignmentDialog::charactersOutsideCp1251RefusedOnOk() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        // Neither character exists in code page 1251. The cell accepts them while typing, and OK
        // refuses them.
        TypeIntoCell(grid, 26, 2, QStringLiteral("ŝč"));
        QString shown;
        OnNextModalOf<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            PressStandardButton(box, QMessageBox::Ok);
        });
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
        // The message must name the letter whose cell is at fault and the first character that
        // cannot be stored, so the user can find it.
        QVERIFY2(shown.contains(QStringLiteral("«щ»")) && shown.contains(QStringLiteral("«ŝ»")),
                 qPrintable(shown));
        QVERIFY(dialog->isVisible());  // still open, nothing taken over
        // The dialog takes the user back to the refused cell: item row 1 is row 2 of the grid, the
        // small letters.
        QCOMPARE(grid->currentRow() + 1, 2);
        QCOMPARE(grid->currentColumn(), 26);
        TypeIntoCell(grid, 26, 2, QStringLiteral("sc"));
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    QCOMPARE(Text(page->Assignment[59]), QStringLiteral("sc"));
}

void TestAssignmentDialog::dialogIsBracketedByTraySuspension() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // The starting value is read rather than assumed, because TrayToggle is a global and only its
    // change matters: switched while the dialog is up, switched back afterwards.
    const bool before = TrayToggle;
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        QCOMPARE(TrayToggle, !before);
        QCOMPARE(fmAssignment, dialog);
        QTest::mouseClick(dialog->bbCancel, Qt::LeftButton);
    }));
    QCOMPARE(TrayToggle, before);
    // The global must not keep pointing at a dialog that has been freed.
    QVERIFY(fmAssignment == nullptr);
    QVERIFY(page->findChildren<TfmAssignment*>().isEmpty());  // freed after use
}

void TestAssignmentDialog::chosenTableSurvivesARestart() {
    ScopedCurrentDir cwd;
    // The entries fill the table in order, across lines: E goes to Ё, e to ё, and Q on the second
    // line to А, which is entry 2 and column 1.
    const QString path = WriteTableFile(cwd.file(QStringLiteral("таблица.vtb")), "1 E e\n2 Q\n");
    {
        // The inner block ends this page before the next one is made, as a restart would, so the
        // table can reach the second page only through what was stored.
        auto page = NewMainPage();
        QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
            AnswerChooser(QStringLiteral("таблица.vtb"));
            QTest::mouseClick(dialog->bbTableLoad, Qt::LeftButton);
            QCOMPARE(dialog->sgAssignment->Cells(1, 1), QStringLiteral("Q"));
            QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
        }));
    }
    auto page = NewMainPage();
    QCOMPARE(page->AssignmentName, Name1251(path));
    // At start-up the file fills an empty table: letters it does not reach vanish.
    QVERIFY(SameEffectiveTexts(page->Assignment,
                               Edited(Edited(Edited(AssignmentTable{}, 0, "E"), 1, "e"), 2, "Q")));
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        QCOMPARE(dialog->rgReplace->itemIndex(), 2);
        QTest::keyClick(dialog->sgAssignment, Qt::Key_Escape);
    }));
}

// A list of systems or a table-file chooser cancelled goes back to the item
// in use without opening that item's chooser.
void TestAssignmentDialog::cancelledChooserDoesNotOpenTheOther() {
    ScopedCurrentDir cwd;
    const QString table = WriteTableFile(cwd.file(QStringLiteral("first.vtb")), "1 A1 a1\n");
    QVERIFY(!table.isEmpty());
    auto page = NewMainPage();
    page->Assignment = Edited(Edited(DefaultTable, 0, "A1"), 1, "a1");
    page->AssignmentName = Name1251(table);
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        QCOMPARE(dialog->rgReplace->itemIndex(), 2);
        bool listSeen = false;
        bool chooserSeen = false;
        // The list of systems is to be cancelled, while the watcher below waits for a file chooser
        // that should not come. Returning to item 2 must only restore the selection and not act
        // like a user's click on it.
        AnswerSystems(QString(), &listSeen);
        WatchForModal(&chooserSeen,
                      [](QWidget* modal) { return qobject_cast<QFileDialog*>(modal) != nullptr; });
        ClickRadio(dialog->rgReplace->button(TfmAssignment::kSystemItem));
        QVERIFY(listSeen);
        QVERIFY(!chooserSeen);
        QCOMPARE(dialog->rgReplace->itemIndex(), 2);
        QCOMPARE(dialog->sgAssignment->Cells(0, 1), QStringLiteral("A1"));
        // The watcher has found nothing and still holds the address of `chooserSeen`, which ends
        // with this function. Dropping it here also keeps it from closing a chooser in the second
        // half.
        CancelPendingModals();
        dialog->reject();
    }));

    // A system in use is held in two places, the pointer and the name; both are set so that the
    // dialog opens with the system item selected.
    page->AssignmentSystem = FindSystem("gost-779");
    page->AssignmentName = "gost-779";
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        QCOMPARE(dialog->rgReplace->itemIndex(), TfmAssignment::kSystemItem);
        bool listSeen = false;
        bool chooserSeen = false;
        // The mirror case: the file chooser is cancelled, and going back to the system item must
        // not bring up the list of systems.
        AnswerChooser(QString(), &chooserSeen);
        WatchForModal(&listSeen, [](QWidget* modal) {
            return modal->objectName() == QStringLiteral("fmSystems");
        });
        ClickRadio(dialog->rgReplace->button(2));
        QVERIFY(chooserSeen);
        QVERIFY(!listSeen);
        QCOMPARE(dialog->rgReplace->itemIndex(), TfmAssignment::kSystemItem);
        QCOMPARE(WorkSystem, FindSystem("gost-779"));
        CancelPendingModals();
        dialog->reject();
    }));
}

// "Система..." clicked while a system is chosen opens the list again.
void TestAssignmentDialog::systemChosenAgain() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->AssignmentSystem = FindSystem("gost-779");
    page->AssignmentName = "gost-779";
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        bool seen = false;
        AnswerSystems(QStringLiteral("icao-doc-9303"), &seen);
        // This button is already selected, so the radio group reports no change. The list has to
        // open from the click itself.
        ClickRadio(dialog->rgReplace->button(TfmAssignment::kSystemItem));
        QVERIFY(seen);
        QCOMPARE(WorkSystem, FindSystem("icao-doc-9303"));
        QVERIFY(dialog->lbSystem->toolTip().contains(QStringLiteral("icao-doc-9303")));
        // Cancelled, the list leaves the system chosen.
        AnswerSystems(QString(), &seen);
        ClickRadio(dialog->rgReplace->button(TfmAssignment::kSystemItem));
        QCOMPARE(WorkSystem, FindSystem("icao-doc-9303"));
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    QCOMPARE(page->AssignmentSystem, FindSystem("icao-doc-9303"));
}

// Tab leaves the grid; the items and the load button have access keys of
// their own; the system line shows only while a system is chosen.
void TestAssignmentDialog::keysAndTheSystemLine() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Right);  // arrows still move between cells
        QCOMPARE(grid->currentColumn(), 1);
        // No editor is open here, so Tab goes on to OK instead of stepping through the 33 columns.
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->bbOK);

        QStringList texts{dialog->bbTableLoad->text(), dialog->lbSample->text(),
                          dialog->lbSampleTranslation->text()};
        for (int i = 0; i < dialog->rgReplace->count(); ++i) {
            texts << dialog->rgReplace->button(i)->text();
        }
        QList<QKeySequence> keys;
        for (const QString& text : texts) {
            // QKeySequence::mnemonic() reads the letter marked with "&" as Alt plus that letter
            // and is empty when none is marked. Both checks are needed: a missing mark gives no
            // access key, and a shared one is ambiguous, so Qt would not simply trigger either
            // control.
            const QKeySequence key = QKeySequence::mnemonic(text);
            QVERIFY2(!key.isEmpty(), qPrintable(text));
            QVERIFY2(!keys.contains(key), qPrintable(text));
            keys << key;
        }
        QTest::keySequence(dialog, QKeySequence::mnemonic(dialog->rgReplace->button(1)->text()));
        QTRY_COMPARE(dialog->rgReplace->itemIndex(), 1);  // the button's click comes a moment later
        // Column 22 is entry 23, so the cell shows that the access key loaded the look-alike table
        // and did not merely move the mark.
        QCOMPARE(grid->Cells(22, 1), Text(LookalikeTable[23]));

        // No system: no strip below the panel.
        QVERIFY(!dialog->lbSystem->isVisible());
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height. A
        // panel 161 high at the top ends at 160, so a dialog that closes right below it is 160 + 1
        // = 161 high.
        QCOMPARE(dialog->height(), dialog->Panel1->geometry().bottom() + 1);
        AnswerSystems(QStringLiteral("gost-779"));
        ClickRadio(dialog->rgReplace->button(TfmAssignment::kSystemItem));
        QVERIFY(dialog->lbSystem->isVisible());
        QVERIFY(dialog->lbSystem->geometry().bottom() < dialog->height());
        QVERIFY(dialog->lbSystem->geometry().top() > dialog->Panel1->geometry().bottom());
        ClickRadio(dialog->rgReplace->button(0));
        QVERIFY(!dialog->lbSystem->isVisible());
        // The height returns to the panel's edge when the system is given up, so the dialog must
        // shrink again and not just hide the line.
        QCOMPARE(dialog->height(), dialog->Panel1->geometry().bottom() + 1);
        dialog->reject();
    }));
}

// The list of systems and the line under the grid describe each system in
// Russian; the standards keep their names.
void TestAssignmentDialog::systemsDescribedInRussian() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        QStringList items;
        OnNextModal(
            [&](QWidget* modal) {
                auto* list = modal->findChild<QListWidget*>(QStringLiteral("lbSystems"));
                // If the list is not found, `items` stays empty and the comparison with the number
                // of systems fails, rather than the loop using a null pointer.
                for (int i = 0; list != nullptr && i < list->count(); ++i) {
                    items << list->item(i)->text();
                }
                PressStandardButton(modal, QDialogButtonBox::Cancel);
            },
            10000,
            [](QWidget* modal) { return modal->objectName() == QStringLiteral("fmSystems"); });
        ClickRadio(dialog->rgReplace->button(TfmAssignment::kSystemItem));
        QCOMPARE(items.size(), static_cast<qsizetype>(Systems().size()));
        for (const QString& item : items) {
            // Takes what follows the first " — ", including later dashes, so that the part before
            // it is not counted.
            const QString about = item.section(QStringLiteral(" — "), 1);
            int cyrillic = 0;
            int latin = 0;
            for (QChar c : about) {
                cyrillic += c.script() == QChar::Script_Cyrillic ? 1 : 0;
                latin += c.script() == QChar::Script_Latin ? 1 : 0;
            }
            // Latin letters are allowed for the names of standards, but Cyrillic ones must be more
            // than twice as many: with 20 Latin letters at least 41 Cyrillic ones are needed.
            QVERIFY2(cyrillic > 2 * latin, qPrintable(item));
        }
        dialog->reject();
    }));
}

void TestAssignmentDialog::cellMarksAndToolTips_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("toolTip");  // of the capital cell of Щ
    // Three visible letters need no explanation, so the tooltip has no list of bytes.
    QTest::newRow("letters") << "Sch"
                             << "Sch"
                             << "Замена буквы «Щ»: Sch";
    QTest::newRow("empty") << ""
                           << ""
                           << "Замена буквы «Щ» пуста: буква удаляется из текста.";
    // Trailing spaces would be invisible in a cell. The mark makes them countable, and the tooltip
    // lists one line per character with its byte.
    QTest::newRow("spaces") << "a  "
                            << "a␣␣"
                            << "Замена буквы «Щ»: a␣␣\n61  a\n20  ␣ пробел\n20  ␣ пробел";
    QTest::newRow("a tab") << "a\tb"
                           << "a<09>b"
                           << "Замена буквы «Щ»: a<09>b\n61  a\n09  <09> табуляция\n62  b";
    QTest::newRow("no-break space, soft hyphen, unassigned byte")
        << "\u00A0\u00AD\u0098"
        << "⍽<AD><98>"
        << "Замена буквы «Щ»: ⍽<AD><98>\nA0  ⍽ неразрывный пробел\nAD  <AD> мягкий перенос\n"
           "98  <98> байт, не занятый в Windows-1251";
    // Nothing here needs a mark, yet the characters are spelled out because the entry is longer
    // than three and will be cut. The last line shows what is kept, "Shc".
    QTest::newRow("longer than an entry") << "Shch"
                                          << "Shch"
                                          << "Замена буквы «Щ»: Shch\n53  S\n68  h\n63  c\n68  h\n"
                                             "OK сохранит только первые три знака: Shc";
    QTest::newRow("outside code page 1251")
        << "∑"
        << "∑"
        << "Замена буквы «Щ»: ∑\nЗнака «∑» нет в Windows-1251: OK не примет эту замену.";
    // An emoji is one character, never half of one.
    QTest::newRow("an emoji") << "a😀"
                              << "a😀"
                              << "Замена буквы «Щ»: a😀\nЗнака «😀» нет в Windows-1251: OK не "
                                 "примет эту замену.";
    // The tab calls for the spelled-out list, in which the emoji appears as a code point because
    // it has no byte in the code page. Its two UTF-16 halves must give one line, not two.
    QTest::newRow("an emoji spelled out")
        << "\t😀"
        << "<09>😀"
        << "Замена буквы «Щ»: <09>😀\n09  <09> табуляция\nU+1F600  😀\nЗнака «😀» нет в "
           "Windows-1251: OK не примет эту замену.";
}

// Marks for what shows nothing, and a tooltip that spells such an entry out.
void TestAssignmentDialog::cellMarksAndToolTips() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, toolTip);
    QString joined;
    for (const CellPiece& piece : VisibleCellText(text)) {
        joined += piece.text;
        QCOMPARE(piece.mark, piece.text.contains(QLatin1Char('<')) || piece.text.contains(u'␣') ||
                                 piece.text.contains(u'⍽'));
    }
    QCOMPARE(joined, shown);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        // The text is set directly and not typed, so that a tab or an unassigned byte gets into
        // the cell as it is.
        dialog->sgAssignment->SetCells(26, 1, text);
        QCOMPARE(dialog->sgAssignment->item(0, 26)->toolTip(), toolTip);
        dialog->reject();
    }));
}

// No cell is cut short: every column is as wide as its widest text, also
// while a long text is typed, and the user can widen a column further.
void TestAssignmentDialog::everyCellShowsItsWholeText() {
    ScopedCurrentDir cwd;
    // Ё three spaces, ё a tab between letters; А a no-break space and a letter.
    const QString path = WriteTableFile(cwd.file(QStringLiteral("odd.vtb")), "1 &&& a\tb \xa0W\n");
    QVERIFY(!path.isEmpty());
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        TStringGrid* grid = dialog->sgAssignment;
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        auto expectWhole = [grid](const char* when) {
            for (int col = 0; col < grid->columnCount(); ++col) {
                for (int row = 0; row < 2; ++row) {
                    const QModelIndex cell = grid->model()->index(row, col);
                    QStyleOptionViewItem option;
                    option.initFrom(grid);
                    // The needed width is asked of the delegate that draws the cell, so the marks
                    // for spaces and tabs are counted and not just the raw text.
                    const int needed = grid->itemDelegate()->sizeHint(option, cell).width();
                    QVERIFY2(grid->columnWidth(col) >= needed,
                             qPrintable(QStringLiteral("%1: column %2 is %3 pixels for «%4», "
                                                       "which needs %5")
                                            .arg(QLatin1String(when))
                                            .arg(col)
                                            .arg(grid->columnWidth(col))
                                            .arg(grid->Cells(col, row + 1))
                                            .arg(needed)));
                }
                QVERIFY(grid->columnWidth(col) >= 30);
            }
        };
        ClickRadio(dialog->rgReplace->button(1));
        expectWhole("the look-alike table");
        AnswerChooser(QStringLiteral("odd.vtb"));
        QTest::mouseClick(dialog->bbTableLoad, Qt::LeftButton);
        QCOMPARE(grid->Cells(0, 1), QStringLiteral("   "));
        QCOMPARE(grid->Cells(0, 2), QStringLiteral("a\tb"));
        QCOMPARE(grid->Cells(1, 1), QStringLiteral("\u00A0W"));
        expectWhole("a table file with spaces and a tab");
        const int before = grid->columnWidth(26);
        // Eight characters, well beyond the three that OK keeps: the column must follow what is
        // being typed, not what will be stored.
        TypeIntoCell(grid, 26, 1, QStringLiteral("Shchshch"));
        QVERIFY(grid->cellEditor() != nullptr);
        expectWhole("while typing");
        QVERIFY(grid->columnWidth(26) > before);
        // A width set by hand is kept at 90, so fitting to the text does not pull the column back.
        grid->horizontalHeader()->resizeSection(5, 90);  // as dragging the header's edge does
        QCOMPARE(grid->columnWidth(5), 90);
        dialog->reject();
    }));
}

void TestAssignmentDialog::defaultSampleHoldsEveryLetterInBothCases() {
    const QString sample = TfmAssignment::DefaultSample();
    for (int index = 0; index < kEntryCount; ++index) {
        const QChar letter(Cp1251ToUnicode(LetterByte(index)));
        // With each table letter in the sample, a change to any cell can be seen in the preview at
        // once.
        QVERIFY2(sample.contains(letter), qPrintable(QStringLiteral("no %1").arg(letter)));
    }
}

void TestAssignmentDialog::previewFollowsTheGrid_data() {
    QTest::addColumn<QString>("table");  // default, look-alike, file (1 E e)
    QTest::addColumn<int>("col");        // the cell typed into; -1 for none
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sample");  // typed into the sample; empty keeps it
    QTest::addColumn<QString>("preview");

    QTest::newRow("the sample as the dialog opens")
        << "default" << -1 << 0 << ""
        << ""
        << "Eh, chujak, obschiy s'yom tsen shlyap (yuft') — vdryzg; "
           "EH, ChUJAK, OBSchIY S'YoM TsEN ShLYaP (YuFT') — VDRYZG, eh!";
    // The table is chosen after the sample has been typed, so the preview must also be redone when
    // the whole grid is replaced.
    QTest::newRow("look-alike table") << "look-alike" << -1 << 0 << ""
                                      << "Жук и Щука"
                                      << ">|<yK u SchyKa";
    // Ё and ё come from the file, while ж still gives the default "j", since the file is read over
    // the default table.
    QTest::newRow("table file over the default") << "file" << -1 << 0 << ""
                                                 << "Ёж ёж"
                                                 << "Ej ej";
    QTest::newRow("capital cell: the small one follows") << "default" << 26 << 1 << "Q"
                                                         << "Щука щи"
                                                         << "Quka qi";
    // The cell shows "Shch" but OK will store "Shc", so "Щи" must preview as "Shc" + "i" = "Shci"
    // and the small one as "shci".
    QTest::newRow("beyond three letters: cut as OK cuts") << "default" << 26 << 1 << "Shch"
                                                          << "Щи щи"
                                                          << "Shci shci";
    QTest::newRow("the small cell alone") << "default" << 26 << 2 << "x"
                                          << "Щи щи"
                                          << "Schi xi";
    // Column 27 is ъ. With its small cell empty, "съел" becomes "s" + "" + "e" + "l" = "sel".
    QTest::newRow("an emptied cell removes its letter") << "default" << 27 << 2 << ""
                                                        << "съел"
                                                        << "sel";
    // The space belongs to the replacement, and the small cell copies it: "E " + ">|<", the
    // sample's own space, then "e " + ">|<".
    QTest::newRow("a space typed") << "look-alike" << 0 << 1 << "E "
                                   << "Ёж ёж"
                                   << "E >|< e >|<";
    // Both sources combine: "E" comes from the file, while "Zh" and its lowered "zh" come from the
    // cell being edited.
    QTest::newRow("edited file table") << "file" << 7 << 1 << "Zh"
                                       << "Ёж Жук"
                                       << "Ezh Zhuk";
}

// The preview translates the sample by the grid as it stands, keystroke by
// keystroke, and shows exactly what Translate gives after OK.
void TestAssignmentDialog::previewFollowsTheGrid() {
    QFETCH(QString, table);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, sample);
    QFETCH(QString, preview);
    ScopedCurrentDir cwd;
    QVERIFY(!WriteTableFile(cwd.file(QStringLiteral("ee.vtb")), "1 E e\n").isEmpty());
    auto page = NewMainPage();
    QString source = TfmAssignment::DefaultSample();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        QCOMPARE(dialog->lbSample->buddy(), dialog->edSample);
        QVERIFY(dialog->edSampleTranslation->isReadOnly());
        QVERIFY(dialog->pnPreview->geometry().top() >= dialog->sgAssignment->geometry().bottom());
        if (!sample.isEmpty()) {
            dialog->edSample->setFocus();
            // Selecting everything first makes the typed text replace the default sample instead
            // of adding to it.
            dialog->edSample->selectAll();
            TypeText(dialog->edSample, sample);
            source = sample;
        }
        QCOMPARE(dialog->edSample->text(), source);
        if (table == "look-alike") {
            ClickRadio(dialog->rgReplace->button(1));
        } else if (table == "file") {
            AnswerChooser(QStringLiteral("ee.vtb"));
            QTest::mouseClick(dialog->bbTableLoad, Qt::LeftButton);
            QCOMPARE(dialog->rgReplace->itemIndex(), 2);
        }
        if (col >= 0) {
            TypeIntoCell(dialog->sgAssignment, col, row, typed);
            QVERIFY(dialog->sgAssignment->cellEditor() != nullptr);  // still typing
        }
        // The preview is read while the cell editor is still open, so a preview refreshed only on
        // leaving a cell would fail here.
        QCOMPARE(dialog->edSampleTranslation->text(), preview);
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    // Both settings of UseTempFiles must give the text the preview promised. The source is loaded
    // again each time because the first translation has replaced it in the editor.
    for (const std::uint8_t method : {1, 0}) {
        page->UseTempFiles = method;
        page->LoadEditorText(source);
        page->sbTranslateClick();
        QCOMPARE(page->EditorText(), preview);
    }
}

// The test class with its Q_OBJECT is declared in a .cpp file, so the moc output has to be
// included after it; without that its meta-object code would be missing at link time.
QTEST_MAIN(TestAssignmentDialog)
#include "test_assignment_dialog.moc"

// The table dialog's own table files: the grid saved as a table file that
// the next start reads again, what such a file cannot hold, the file's name
// on show, and a frame that grows to show every column.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "core/assignment_table.h"
#include "core/codepage.h"
#include "core/tablefile.h"
#include "core/textfile.h"
#include "tests/ui/support/fixture.h"
#include "ui/assignment.h"
#include "ui/mainpage.h"
#include "ui/radiogroup.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

QString Text(const Replacement& entry) {
    return QString::fromStdU16String(DecodeCp1251(ReplacementText(entry)));
}

// Types into a cell's editor, opened with F2, and closes it with Enter.
void TypeIntoCell(TStringGrid* grid, int col, int row, const QString& text) {
    grid->setFocus();
    grid->setCurrentCell(row - 1, col);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(grid->cellEditor());
    QVERIFY(editor != nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    TypeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

bool RunAssignmentDialog(TfmMainPage* page, const std::function<void(TfmAssignment*)>& drive) {
    return RunDialog<TfmAssignment>(page->miAssignment, drive);
}

}  // namespace

class TestAssignmentTableFile : public QObject {
    Q_OBJECT

private slots:
    void savedTableSurvivesARestart();
    void refusesWhatATableFileCannotHold();
    void growsToShowEveryColumn();
};

void TestAssignmentTableFile::savedTableSurvivesARestart() {
    ScopedCurrentDir cwd;
    const QString path = cwd.file("моя.vtb");
    {
        auto page = NewMainPage();
        QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
            QVERIFY(!dialog->lbTableFile->isVisible());  // a built-in table has no file
            TypeIntoCell(dialog->sgAssignment, 1, 1, QStringLiteral("Q"));    // А, and а below
            TypeIntoCell(dialog->sgAssignment, 3, 2, QStringLiteral("w w"));  // в
            TypeIntoCell(dialog->sgAssignment, 27, 1, QString());             // Ъ
            ModalScript script({AcceptFile(path)});
            dialog->bbTableSave->click();
            QCOMPARE(script.seen(), QStringList{QStringLiteral("dlSaveTable")});
            QVERIFY(dialog->lbTableFile->isVisible());
            QVERIFY(dialog->lbTableFile->text().contains(QStringLiteral("моя.vtb")));
            QCOMPARE(dialog->lbTableFile->toolTip(), path);
            QCOMPARE(dialog->rgReplace->itemIndex(), 2);
            dialog->bbOK->click();
        }));
        QCOMPARE(page->AssignmentName, Cp1251(path).toStdString());
    }
    const QByteArray bytes = ReadBytes(path);
    QVERIFY(
        bytes.startsWith("; " + Cp1251(QStringLiteral("Таблица соответствий Vedomix: моя\r\n"))));
    // The next start reads the file the settings name.
    auto page = NewMainPage();
    QCOMPARE(page->AssignmentName, Cp1251(path).toStdString());
    QCOMPARE(Text(page->Assignment[LetterIndex(0xC0)]), QStringLiteral("Q"));
    QCOMPARE(Text(page->Assignment[LetterIndex(0xE0)]), QStringLiteral("q"));
    QCOMPARE(Text(page->Assignment[LetterIndex(0xE2)]), QStringLiteral("w w"));
    QCOMPARE(Text(page->Assignment[LetterIndex(0xDA)]), QString());
    QCOMPARE(Text(page->Assignment[LetterIndex(0xC1)]), QStringLiteral("B"));  // untouched
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        QVERIFY(dialog->lbTableFile->isVisible());
        QCOMPARE(dialog->lbTableFile->toolTip(), path);
        dialog->bbCancel->click();
    }));
}

void TestAssignmentTableFile::refusesWhatATableFileCannotHold() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        for (const QString& text : {QStringLiteral("R&D"), QStringLiteral("why?"),
                                    QStringLiteral("Shch"), QStringLiteral("é")}) {
            TypeIntoCell(dialog->sgAssignment, 5, 2, text);  // д
            ModalScript script({Press(QMessageBox::Ok)});
            dialog->bbTableSave->click();
            QCOMPARE(script.seen().size(), 1);  // the message, and no file chooser
            QVERIFY2(script.texts().value(0).contains(QStringLiteral("«д»")), qPrintable(text));
            QCOMPARE(dialog->sgAssignment->currentColumn(), 5);
        }
        dialog->bbCancel->click();
    }));
    QCOMPARE(page->AssignmentName, std::string(kDefaultAssignmentName));
}

void TestAssignmentTableFile::growsToShowEveryColumn() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(RunAssignmentDialog(page.get(), [&](TfmAssignment* dialog) {
        const QSize designed = dialog->size();
        QCOMPARE(dialog->minimumSize(), designed);
        TStringGrid* grid = dialog->sgAssignment;
        const auto lastColumnEnd = [grid] {
            return grid->horizontalHeader()->sectionViewportPosition(32) + grid->columnWidth(32);
        };
        QVERIFY(lastColumnEnd() > grid->viewport()->width());  // not all of them at first
        const int cancelFromRight = designed.width() - dialog->bbCancel->x();
        dialog->resize(designed.width() + lastColumnEnd(), designed.height() + 100);
        QTRY_VERIFY(lastColumnEnd() <= grid->viewport()->width());
        QCOMPARE(grid->width(), dialog->width());
        // The buttons keep their places from the right edge, the grid takes
        // the height, and the lines below it stay inside the frame.
        QCOMPARE(dialog->width() - dialog->bbCancel->x(), cancelFromRight);
        QCOMPARE(grid->height(), 95 + 100);
        QVERIFY(!dialog->lbSystem->isVisible());
        QCOMPARE(dialog->Panel1->geometry().bottom() + 1, dialog->height());
        dialog->bbCancel->click();
    }));
}

QTEST_MAIN(TestAssignmentTableFile)
#include "test_assignment_tablefile.moc"

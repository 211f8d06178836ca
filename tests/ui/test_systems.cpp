// Transliteration systems in the window: chosen in the table dialog, used by
// Translate, kept in the settings; the way back, whole-word capitals and the
// notice about letters left over.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/system.h"
#include "tests/ui/support/fixture.h"
#include "ui/assignment.h"
#include "ui/mainpage.h"
#include "ui/options.h"
#include "ui/radiogroup.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

// Clicks 8 pixels in from the left edge at half height. A radio button answers only on its
// indicator and caption, and the centre of a wide button can lie past a short caption.
void ClickRadio(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Chooses a system in the table dialog and confirms it with OK.
void ChooseSystem(TfmMainPage* page, const QString& name,
                  const std::function<void(TfmAssignment*)>& before = {}) {
    // A QVERIFY that fails inside a lambda returns from that lambda only, so the calling test goes
    // on to its own checks.
    QVERIFY(RunDialog<TfmAssignment>(page->miAssignment, [&](TfmAssignment* dialog) {
        // The answer is set up before the click that needs it. The wait then runs the event loop
        // until the system item is chosen, for at most five seconds.
        AnswerSystems(name);
        ClickRadio(dialog->rgReplace->button(TfmAssignment::kSystemItem));
        QVERIFY(QTest::qWaitFor(
            [&] { return dialog->rgReplace->itemIndex() == TfmAssignment::kSystemItem; }, 5000));
        // The extra checks run with the system chosen but not yet confirmed, so they see the
        // dialog and not the page's settings.
        if (before) {
            before(dialog);
        }
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
}

// The method, 1 for temporary files and 0 for memory, stays set on the page after the call, so it
// can reach the settings file too.
QString Translated(TfmMainPage* page, const QString& text, int method) {
    page->UseTempFiles = static_cast<std::uint8_t>(method);
    page->LoadEditorText(text);
    page->miTranslate->trigger();
    return page->EditorText();
}

}  // namespace

class TestSystems : public QObject {
    Q_OBJECT

private slots:
    void systemFromTheDialogTranslatesAndSurvivesARestart();
    void editingASystemsLetterMakesAnOwnTable();
    void theWayBack();
    void wholeWordCapitalsOption();
    void noticeOfLettersLeftOver();
};

void TestSystems::systemFromTheDialogTranslatesAndSurvivesARestart() {
    ScopedCurrentDir cwd;
    {
        // The inner scope destroys this window before the settings are read below. The directory
        // object is declared outside it and outlives both windows.
        auto page = NewMainPage();
        ChooseSystem(page.get(), QStringLiteral("icao-doc-9303"), [](TfmAssignment* dialog) {
            // The three items keep their captions; the grid shows the system's letters.
            QCOMPARE(dialog->rgReplace->button(0)->text(), QStringLiteral("По &умолчанию"));
            QCOMPARE(dialog->rgReplace->button(2)->text(), QStringLiteral("&Другая..."));
            // Cells takes the column first. Columns follow the alphabet from 0, so Щ is 26 and я
            // is 32; row 1 holds capitals and row 2 small letters.
            QCOMPARE(dialog->sgAssignment->Cells(26, 1), QStringLiteral("Shch"));  // Щ
            QCOMPARE(dialog->sgAssignment->Cells(32, 2), QStringLiteral("ia"));    // я
            QVERIFY(dialog->lbSystem->text().contains(QStringLiteral("icao-doc-9303")));
            QVERIFY(dialog->lbSystem->text().contains(QStringLiteral("правил")));
            // The preview follows the system, capitals and all.
            QVERIFY(dialog->edSampleTranslation->text().contains(QStringLiteral("OBSHCHII")));
        });
        QCOMPARE(page->AssignmentName, std::string("icao-doc-9303"));
        // Щ becomes SHCH inside the capital word ЩУКА, but Shch in Щеглова and when it stands
        // alone before a full stop.
        for (int method : {1, 0}) {
            QCOMPARE(Translated(page.get(), QStringLiteral("ЩУКА Щеглова Юлия, Щ."), method),
                     QStringLiteral("SHCHUKA Shcheglova Iuliia, Shch."));
        }
    }
    // The length is given because the first byte is zero and would end the literal at once: 1 byte
    // plus 13 characters makes 14. That byte agrees with the method the loop ran last, 0.
    QCOMPARE(ReadBytes(cwd.settingsFile()), QByteArray("\x00icao-doc-9303", 14));
    auto page = NewMainPage();
    QCOMPARE(page->AssignmentSystem, FindSystem("icao-doc-9303"));
    QCOMPARE(Translated(page.get(), QStringLiteral("Щеглова"), 1), QStringLiteral("Shcheglova"));
    QVERIFY(RunDialog<TfmAssignment>(page->miAssignment, [](TfmAssignment* dialog) {
        QCOMPARE(dialog->rgReplace->itemIndex(), TfmAssignment::kSystemItem);
        // Back to a table: the system's rules go with it.
        ClickRadio(dialog->rgReplace->button(0));
        QCOMPARE(dialog->sgAssignment->Cells(26, 1), QStringLiteral("Sch"));
        QVERIFY(dialog->lbSystem->text().isEmpty());
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    // A null system means a plain table without rules, so Щеглова now starts with the grid's Sch.
    QCOMPARE(page->AssignmentSystem, nullptr);
    QCOMPARE(Translated(page.get(), QStringLiteral("Щеглова"), 1), QStringLiteral("Scheglova"));
}

// The same text is translated before and after the edit, so the differences come from the edit
// alone: poyezd becomes poezd and SHCHUKA becomes SCUKA. Whole-word capitals outlast it, since Sc
// still comes out as SC.
void TestSystems::editingASystemsLetterMakesAnOwnTable() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    ChooseSystem(page.get(), QStringLiteral("wikipedia"));
    QCOMPARE(Translated(page.get(), QStringLiteral("поезд ЩУКА"), 1),
             QStringLiteral("poyezd SHCHUKA"));
    QVERIFY(RunDialog<TfmAssignment>(page->miAssignment, [](TfmAssignment* dialog) {
        QCOMPARE(dialog->rgReplace->itemIndex(), TfmAssignment::kSystemItem);
        QVERIFY(dialog->lbSystem->text().contains(QStringLiteral("wikipedia")));
        QVERIFY(!dialog->lbSystem->text().contains(QStringLiteral("Своя таблица")));
        QVERIFY(dialog->edSampleTranslation->text().contains(QStringLiteral("OBSHCHY")));
        TStringGrid* grid = dialog->sgAssignment;
        grid->setFocus();
        // Qt's call takes the row first and does not count the heading row, so row 0 here is row 1
        // in Cells.
        grid->setCurrentCell(0, 26);  // Щ
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(grid->cellEditor());
        QVERIFY(editor != nullptr);
        // Selecting the old text first makes the typed letters replace it instead of being added
        // to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        TypeText(editor, QStringLiteral("Sc"));
        // Typing Sc in the capital row fills the small-letter row with sc while the cell editor is
        // still open.
        QCOMPARE(grid->Cells(26, 2), QStringLiteral("sc"));
        QVERIFY(dialog->lbSystem->text().contains(QStringLiteral("Своя таблица")));
        // The own table: the edited letter, and the ending rule gone.
        QVERIFY(dialog->edSampleTranslation->text().contains(QStringLiteral("OBSCIY")));
        QTest::mouseClick(dialog->bbOK, Qt::LeftButton);
    }));
    // The edited letter, and no context rule any more (е after a vowel).
    QCOMPARE(Translated(page.get(), QStringLiteral("поезд ЩУКА"), 1),
             QStringLiteral("poezd SCUKA"));
    QCOMPARE(Translated(page.get(), QStringLiteral("щи"), 0), QStringLiteral("sci"));
}

void TestSystems::theWayBack() {
    ScopedCurrentDir cwd;
    // The file must be in place before the window is made, because the window takes its system
    // from it at the start.
    WriteBytes(cwd.settingsFile(), QByteArray("\x01gost-779-alt"));
    auto page = NewMainPage();
    QCOMPARE(page->miReverse->text(), QStringLiteral("Обратный перево&д"));
    QCOMPARE(page->miReverse->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    const QString text =
        QStringLiteral("Съешь же ещё этих мягких французских булок!\nЦЫПЛЁНОК, Ъ.");
    // The case of a sign must survive for the return trip: ъ is written as two backquotes, while Ъ
    // gets a circumflex mark before them. Ц is C before Ы but cz before у.
    QCOMPARE(Translated(page.get(), text, 1),
             QStringLiteral("S``esh` zhe eshhyo e`tix myagkix franczuzskix bulok!\nCY`PLYONOK, "
                            "\u02C6``."));
    page->miReverse->trigger();
    QCOMPARE(page->EditorText(), text);

    // A table has no way back of its own: the text is read as informal Latin.
    WriteBytes(cwd.settingsFile(), QByteArray("\x01"
                                              "Default Assignment"));
    // The first window is still alive here; this one reads the rewritten file. The literal is
    // split after \x01 because the D of Default would be read as another hex digit.
    auto table = NewMainPage();
    table->LoadEditorText(QStringLiteral("Schuka"));
    table->miReverse->trigger();
    QCOMPARE(table->EditorText(), QStringLiteral("Щука"));
}

void TestSystems::wholeWordCapitalsOption() {
    ScopedCurrentDir cwd;
    const QString options = cwd.file(QStringLiteral("config/vedomix/options.cfg"));
    {
        auto page = NewMainPage();
        // With the option off, the table's Sch goes in as it stands, even inside a capital word.
        QCOMPARE(Translated(page.get(), QStringLiteral("ЩУКА Щука"), 1),
                 QStringLiteral("SchUKA Schuka"));
    }
    QCOMPARE(ReadBytes(options), QByteArray("<unreadable>"));  // off leaves no second file
    {
        auto page = NewMainPage();
        QVERIFY(RunDialog<TfmOptions>(page->N17, [](TfmOptions* dialog) {
            // The click below toggles the box, so it must start unchecked for the click to turn
            // the option on.
            QVERIFY(!dialog->cbWholeWordCapitals->isChecked());
            QTest::mouseClick(dialog->cbWholeWordCapitals, Qt::LeftButton);
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        }));
        // The option acts on the open window without a restart, and with both methods.
        for (int method : {1, 0}) {
            QCOMPARE(Translated(page.get(), QStringLiteral("ЩУКА Щука ЯР"), method),
                     QStringLiteral("SCHUKA Schuka YAR"));
        }
    }
    // vedomix.cfg reads as it always did; the option lives beside it.
    QCOMPARE(ReadBytes(cwd.settingsFile()), QByteArray("\x00"
                                                       "Default Assignment",
                                                       19));
    QCOMPARE(ReadBytes(options), QByteArray("whole-word-capitals=1\n"));
    auto page = NewMainPage();
    QVERIFY(page->WholeWordCapitals);
    QCOMPARE(Translated(page.get(), QStringLiteral("ЩУКА"), 1), QStringLiteral("SCHUKA"));
}

void TestSystems::noticeOfLettersLeftOver() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // A label counts as visible only when its window is shown, so the checks below need this.
    page->show();
    QCOMPARE(Translated(page.get(), QStringLiteral("Їжак з'їв ґудзик"), 1),
             QStringLiteral("Їjak z'їv ґudzik"));
    QVERIFY(page->lbLeftOver != nullptr && page->lbLeftOver->isVisible());
    QVERIFY(page->lbLeftOver->text().contains(QStringLiteral(": 3 ")));
    // No box to answer: the user goes on typing.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // A translation that leaves nothing over hides the notice of the one before.
    QCOMPARE(Translated(page.get(), QStringLiteral("Жук"), 0), QStringLiteral("Juk"));
    QVERIFY(!page->lbLeftOver->isVisible());
    // Both methods count alike, whether the text fits code page 1251 or not.
    for (int method : {1, 0}) {
        // Ї and ї count separately and a repeated ґ counts twice, while the apostrophe, the emoji
        // and é are not counted; each text therefore gives 2.
        for (const QString& text : {QStringLiteral("Їжак з'їв"), QStringLiteral("Їжак з'їв 😀"),
                                    QStringLiteral("ґ é ґ")}) {
            Translated(page.get(), text, method);
            QVERIFY2(page->lbLeftOver->isVisible() &&
                         page->lbLeftOver->text().contains(QStringLiteral(": 2 ")),
                     qPrintable(QString::number(method) + text + page->lbLeftOver->text()));
        }
    }
}

// QTEST_MAIN supplies main and the application object; the moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSystems)
#include "test_systems.moc"

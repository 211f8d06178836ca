// The options dialog and the About box, driven as a user drives them.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

#include "tests/ui/support/fixture.h"
#include "ui/about.h"
#include "ui/mainpage.h"
#include "ui/options.h"
#include "ui/radiogroup.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

// Where a key the user presses in `window` goes, once the window is active.
QWidget* Focused(QWidget* window) {
    // Waiting runs the event loop until the window is active; before that, focusWidget() may be
    // null or belong to another window, and a simulated key would go astray. A timeout gives a
    // warning and the code carries on with whatever focus there is.
    if (!QTest::qWaitForWindowActive(window)) {
        qWarning("the window did not become active");
    }
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget the key goes to the window itself, so the result is null only if the
    // caller passed null.
    return focus != nullptr ? focus : window;
}

void ClickRadio(QRadioButton* button) {
    // mouseClick aims at the widget's centre by default, which in a button wider than its label
    // can lie outside the area a radio button reacts to. The point 8 pixels from the left edge,
    // halfway down, falls at the indicator in a left-to-right layout.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// it is named after, which then runs once per row. Each test builds its own directory guard and
// main page, so no flag set on one page carries over to the next test.
class TestOptionsAbout : public QObject {
    Q_OBJECT

private slots:
    void optionsLayout();
    void optionsOpensOnTheCurrentMethod_data();
    void optionsOpensOnTheCurrentMethod();
    void optionsLeftWithoutOkChangesNothing_data();
    void optionsLeftWithoutOkChangesNothing();
    void optionsOkSetsTheFlag_data();
    void optionsOkSetsTheFlag();
    void methodSurvivesARestart();
    void aboutBox();
    void aboutLinkFollowsThePalette();
    void aboutEndsAnyWay_data();
    void aboutEndsAnyWay();
};

void TestOptionsAbout::optionsLayout() {
    // Declared before the page and therefore destroyed after it: the page lives its whole life
    // inside this directory.
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // Sampled before the dialog opens, so the checks compare with the starting state and work
    // whichever value it has.
    const bool toggle = TrayToggle;
    // The callback runs while the dialog is open and ends by closing it. QCOMPARE and QVERIFY in
    // it return from the lambda, not from the test function, which is why the result of RunDialog
    // is checked as well.
    QVERIFY(RunDialog<TfmOptions>(page->N17, [&](TfmOptions* dialog) {
        QCOMPARE(fmOptions, dialog);
        QCOMPARE(TrayToggle, !toggle);  // the tray icon is suspended
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Параметры"));
        // 322 x 108 as designed, grown only where the font needs room: no item is cut.
        QVERIFY(dialog->width() >= 322 && dialog->height() >= 108);
        for (int i = 0; i < 2; ++i) {
            QRadioButton* item = dialog->rgTransMethod->button(i);
            QVERIFY(item->width() >= item->sizeHint().width());
            // QRect::right() is left + width - 1, the last column covered. An item at x = 8 and
            // 300 wide ends at 307, so the group must be at least 308 wide.
            QVERIFY(item->geometry().right() < dialog->rgTransMethod->width());
        }
        QCOMPARE(dialog->rgTransMethod->title(), QStringLiteral("Методы перевода: "));
        // The group and its caption keep off the dialog's edges.
        const QRect groupBox = dialog->rgTransMethod->geometry();
        QVERIFY(groupBox.left() >= 6 && groupBox.top() >= 6);
        // Because right() is the last covered column, "> 6" leaves at least 6 free columns: in a
        // dialog 322 wide the group may end at 315, with 316 to 321 free.
        QVERIFY(dialog->width() - groupBox.right() > 6);
        QVERIFY(dialog->cbWholeWordCapitals->x() >= 6);
        QCOMPARE(dialog->rgTransMethod->button(0)->text(),
                 QStringLiteral("Через временный файл на диске (убыстряет процесс)."));
        QCOMPARE(dialog->rgTransMethod->button(1)->text(),
                 QStringLiteral("В физической памяти (если есть проблемы с диском)."));
        QCOMPARE(dialog->BitBtn1->text(), QStringLiteral("OK"));
        QCOMPARE(dialog->BitBtn2->text(), QStringLiteral("Отмена"));
        QCOMPARE(dialog->BitBtn1->size(), QSize(75, 25));
        // The distance is compared, not the positions, since both buttons move when the dialog
        // grows. 125 less the button width of 75 leaves a gap of 50.
        QCOMPARE(dialog->BitBtn2->x() - dialog->BitBtn1->x(), 186 - 61);
        // Equal margins mean x1 = width - (x2 + 75), that is x1 + 75 + x2 = width. With the
        // designed positions, 61 + 75 + 186 = 322. The tolerance of 1 covers an odd width, which
        // cannot be halved exactly.
        QVERIFY(qAbs(dialog->BitBtn1->x() + 75 + dialog->BitBtn2->x() - dialog->width()) <=
                1);  // centred pair
        QVERIFY(dialog->BitBtn1->y() >= dialog->rgTransMethod->geometry().bottom());
        QVERIFY(dialog->BitBtn1->isDefault());
        // Tab order: the group, the capitals option, OK, Cancel.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->rgTransMethod->button(0));
        // One Tab leaves the whole group, because exclusive radio buttons share a single tab stop.
        QTest::keyClick(Focused(dialog), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->cbWholeWordCapitals);
        QTest::keyClick(Focused(dialog), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->BitBtn1);
        QTest::keyClick(Focused(dialog), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->BitBtn2);
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    }));
    QCOMPARE(TrayToggle, toggle);
    // The global pointer is cleared and the page has no such child left, so the dialog was
    // destroyed and not merely hidden.
    QVERIFY(fmOptions == nullptr);
    QVERIFY(page->findChildren<TfmOptions*>().isEmpty());
}

void TestOptionsAbout::optionsOpensOnTheCurrentMethod_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("item");
    QTest::newRow("temp files") << 1 << 0;
    QTest::newRow("in memory") << 0 << 1;
    // The flag is a byte, and zero or non-zero decides: 5 selects item 0 just as 1 does.
    QTest::newRow("any non-zero byte") << 5 << 0;
}

void TestOptionsAbout::optionsOpensOnTheCurrentMethod() {
    QFETCH(int, flag);
    QFETCH(int, item);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // Set before the dialog opens, as the test is about the item selected on opening.
    page->UseTempFiles = static_cast<std::uint8_t>(flag);
    QVERIFY(RunDialog<TfmOptions>(page->N17, [&](TfmOptions* dialog) {
        QCOMPARE(dialog->rgTransMethod->itemIndex(), item);
        QVERIFY(dialog->rgTransMethod->button(item)->isChecked());
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    }));
}

void TestOptionsAbout::optionsLeftWithoutOkChangesNothing_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("how");  // 0 "Отмена", 1 Esc, 2 the close box
    QTest::newRow("Отмена") << 1 << 0;
    QTest::newRow("Esc") << 1 << 1;
    QTest::newRow("close box") << 1 << 2;
    QTest::newRow("Отмена, in memory") << 0 << 0;
    // A byte other than 0 or 1 shows that leaving the dialog does not write back a tidied value: 5
    // must stay 5, not become 1.
    QTest::newRow("Esc, byte 5") << 5 << 1;
}

void TestOptionsAbout::optionsLeftWithoutOkChangesNothing() {
    QFETCH(int, flag);
    QFETCH(int, how);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->UseTempFiles = static_cast<std::uint8_t>(flag);
    QVERIFY(RunDialog<TfmOptions>(page->N17, [&](TfmOptions* dialog) {
        // The item that is not selected at the start: flags 1 and 5 open on item 0, so item 1 is
        // clicked; flag 0 opens on item 1, so item 0 is. Without a real change of selection the
        // final comparison would prove nothing.
        QRadioButton* other = dialog->rgTransMethod->button(flag != 0 ? 1 : 0);
        ClickRadio(other);
        QVERIFY(other->isChecked());
        if (how == 0) {
            QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        } else if (how == 1) {
            QTest::keyClick(Focused(dialog), Qt::Key_Escape);
        } else {
            dialog->close();
        }
    }));
    // The cast gives both sides the type int, which QCOMPARE needs, and makes a failure print a
    // number instead of a character.
    QCOMPARE(int(page->UseTempFiles), flag);
}

void TestOptionsAbout::optionsOkSetsTheFlag_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("click");  // the item clicked, -1 for none
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<int>("expected");
    QTest::newRow("untouched, temp files") << 1 << -1 << false << 1;
    QTest::newRow("untouched, in memory, Enter") << 0 << -1 << true << 0;
    QTest::newRow("to in memory") << 1 << 1 << false << 0;
    QTest::newRow("to temp files, Enter") << 0 << 0 << true << 1;
    // OK writes the flag from the selected item, so 5 opens on item 0 and comes back as 1, in
    // contrast to the cancelled case, which keeps 5.
    QTest::newRow("byte 5 confirmed") << 5 << -1 << false << 1;
}

void TestOptionsAbout::optionsOkSetsTheFlag() {
    QFETCH(int, flag);
    QFETCH(int, click);
    QFETCH(bool, byEnter);
    QFETCH(int, expected);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->UseTempFiles = static_cast<std::uint8_t>(flag);
    QVERIFY(RunDialog<TfmOptions>(page->N17, [&](TfmOptions* dialog) {
        if (click >= 0) {
            ClickRadio(dialog->rgTransMethod->button(click));
        }
        if (byEnter) {
            // The key goes to the focused widget, not to the OK button; a radio button leaves
            // Return unhandled, and the dialog then presses its default button.
            QTest::keyClick(Focused(dialog), Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        }
    }));
    QCOMPARE(int(page->UseTempFiles), expected);
}

void TestOptionsAbout::methodSurvivesARestart() {
    ScopedCurrentDir cwd;
    {
        // The inner scope stands for one run of the program: the page is destroyed at its end,
        // before the settings file is read.
        auto page = NewMainPage();
        // In a fresh directory the flag starts at 1, so the 0 found later can come only from the
        // choice made here.
        QCOMPARE(int(page->UseTempFiles), 1);
        QVERIFY(RunDialog<TfmOptions>(page->N17, [&](TfmOptions* dialog) {
            ClickRadio(dialog->rgTransMethod->button(1));
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        }));
        QCOMPARE(int(page->UseTempFiles), 0);
    }
    const QByteArray saved = ReadBytes(cwd.settingsFile());
    // Must precede at(0), which requires a non-empty array.
    QVERIFY(!saved.isEmpty());
    QCOMPARE(saved.at(0), '\0');
    {
        auto page = NewMainPage();
        // This is a new page object in the same directory, so the value has come from the saved
        // settings.
        QCOMPARE(int(page->UseTempFiles), 0);
        QVERIFY(RunDialog<TfmOptions>(page->N17, [&](TfmOptions* dialog) {
            QCOMPARE(dialog->rgTransMethod->itemIndex(), 1);
            QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        }));
    }
    // The second run was cancelled and its page is gone too; the stored first byte must still be
    // 0.
    QCOMPARE(ReadBytes(cwd.settingsFile()).at(0), '\0');
}

void TestOptionsAbout::aboutBox() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    const bool toggle = TrayToggle;
    QVERIFY(RunDialog<TfmAbout>(page->miAbout, [&](TfmAbout* box) {
        QCOMPARE(fmAbout, box);
        QCOMPARE(TrayToggle, !toggle);
        QCOMPARE(box->windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(box->size(), QSize(338, 173));
        QCOMPARE(box->Label1->text(), QStringLiteral("Vedomix Translator v1.44"));
        QVERIFY(box->Label1->font().bold());
        QVERIFY(box->Label1->font().underline());
        QCOMPARE(box->Label2->text(), QStringLiteral("© Vedomix Translator developers"));
        QCOMPARE(box->Label3->text(), QString());
        QCOMPARE(box->Label4->text(), QString());
        QCOMPARE(box->BitBtn1->text(), QStringLiteral("OK"));
        QVERIFY(box->BitBtn1->icon().isNull());
        // Focus arrives through the event loop after the box is shown, hence the retrying
        // comparison.
        QTRY_COMPARE(QApplication::focusWidget(), box->BitBtn1);
        if (kHomePage.isEmpty()) {
            // A build without a home page shows no address and no line
            // announcing one.
            QVERIFY(!box->Label5->isVisible());
            QVERIFY(!box->Edit1->isVisible());
        } else {
            QCOMPARE(box->Label5->text(),
                     QStringLiteral("Официально распространяется на странице:"));
            QCOMPARE(box->Edit1->text(), kHomePage);
            QVERIFY(box->Edit1->isReadOnly());
            // Tab order: OK, then the address; the address can be selected, not changed.
            QTest::keyClick(box->BitBtn1, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), box->Edit1);
            // Letters test insertion and Backspace tests deletion; a read-only field must ignore
            // both.
            QTest::keyClicks(box->Edit1, "xyz");
            QTest::keyClick(box->Edit1, Qt::Key_Backspace);
            QCOMPARE(box->Edit1->text(), kHomePage);
            box->Edit1->selectAll();
            QCOMPARE(box->Edit1->selectedText(), kHomePage);
        }
        QTest::mouseClick(box->BitBtn1, Qt::LeftButton);
    }));
    QCOMPARE(TrayToggle, toggle);
    QVERIFY(fmAbout == nullptr);
    QVERIFY(page->findChildren<TfmAbout*>().isEmpty());
}

// The address is drawn in the palette's link colour, readable on a dark
// palette too.
void TestOptionsAbout::aboutLinkFollowsThePalette() {
    ScopedCurrentDir cwd;
    // The palette belongs to the whole application, so the old one is kept and put back for the
    // tests that follow.
    const QPalette previous = QApplication::palette();
    // This constructor derives the other colours from one button colour; the link colour is set
    // separately to a value the test can recognise.
    QPalette dark(QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    QApplication::setPalette(dark);
    auto page = NewMainPage();
    // Carried out of the callback; if the callback never assigned it, it would stay an invalid
    // colour and fail the comparison.
    QColor shown;
    QVERIFY(RunDialog<TfmAbout>(page->miAbout, [&](TfmAbout* box) {
        shown = box->Edit1->palette().color(QPalette::Text);
        box->accept();
    }));
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the dark palette in place.
    QApplication::setPalette(previous);
    QCOMPARE(shown, QColor(0x8a, 0xb4, 0xf8));
}

void TestOptionsAbout::aboutEndsAnyWay_data() {
    QTest::addColumn<int>("how");  // 0 Enter, 1 Esc, 2 the close box
    QTest::newRow("Enter") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
}

void TestOptionsAbout::aboutEndsAnyWay() {
    QFETCH(int, how);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // A known text in the editor: if the Enter that closes the box reached the editor too, the
    // last comparison would show it.
    page->LoadEditorText(QStringLiteral("Жук"));
    const bool toggle = TrayToggle;
    QVERIFY(RunDialog<TfmAbout>(page->N13, [&](TfmAbout* box) {  // the tray menu's item
        if (how == 0) {
            QTest::keyClick(Focused(box), Qt::Key_Return);
        } else if (how == 1) {
            QTest::keyClick(Focused(box), Qt::Key_Escape);
        } else {
            box->close();
        }
    }));
    QCOMPARE(TrayToggle, toggle);
    QCOMPARE(page->EditorText(), QStringLiteral("Жук"));
}

// Supplies main() with a QApplication and runs the slots. The .moc include after it is needed
// because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestOptionsAbout)
#include "test_options_about.moc"

// The edit and view commands: the enabling rule of the edit items and its
// shortcuts, the clipboard commands, word wrap, fonts, the character set and
// the toolbar panel.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFrame>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>

#include "tests/ui/support/fixture.h"
#include "tests/ui/support/keyboard.h"
#include "tests/ui/support/modal_script.h"
#include "ui/command_map.h"
#include "ui/mainpage.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

// Puts one of the four clipboard states of the enabling table in place. A kind other than text,
// picture or files falls through to clear(), which is how "empty" works, so a misspelled kind in a
// data row behaves like an empty clipboard.
void SetClipboard(const QString& kind) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (kind == "text") {
        clipboard->setText(QStringLiteral("из буфера"));
    } else if (kind == "picture") {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // setMimeData() hands the object over to the clipboard, so it is not deleted here.
        auto* data = new QMimeData;
        data->setImageData(picture);
        clipboard->setMimeData(data);
    } else if (kind == "files") {  // what a file manager's Copy offers
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/Жук.txt"))});
        clipboard->setMimeData(data);
    } else {
        clipboard->clear();
    }
}

// Leaves the anchor at from and the caret at to, both counted as document positions, where a line
// break takes one position like a letter does. textCursor() returns a copy, so the selection shows
// up in the editor only after setTextCursor().
void Select(QPlainTextEdit* editor, int from, int to) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

// Every character's format, for comparing the fonts of the whole text.
QList<QTextCharFormat> Formats(QTextDocument* doc) {
    QList<QTextCharFormat> formats;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of characters sharing one format, so its format is repeated for its
        // whole length. Line breaks belong to no fragment: "abc\nжук" gives 6 entries, and index 3
        // is "ж", which stands at document position 4.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (int i = 0; i < it.fragment().length(); ++i) {
                formats << it.fragment().charFormat();
            }
        }
    }
    return formats;
}

// A failed check here returns from this helper and not from the test that called it. The test is
// still recorded as failed, but its next lines run.
void ExpectCaretAtStart(QPlainTextEdit* editor) {
    QCOMPARE(editor->textCursor().position(), 0);
    QVERIFY(!editor->textCursor().hasSelection());
}

}  // namespace

// Each test builds its own page in its own scoped directory, but the clipboard is shared by the
// whole process. A test that reads the clipboard therefore first puts something there itself,
// directly or by a copy or cut.
class TestEdit : public QObject {
    Q_OBJECT

private slots:
    void enablingRule_data();
    void enablingRule();
    void shortcutsFollowTheRule();
    void everyEditShortcutRowIsRouted();
    void deleteLeavesTheClipboard();
    void cutPasteUndo();
    void clipboardGetsExactlyTheEditorsCharacters();
    void fontDialog();
    void aNewTextStartsInTheEditorsFont_data();
    void aNewTextStartsInTheEditorsFont();
    void wordWrapTwice();
    void russianCharSet();
    void toolbarPanel();
};

// The last four columns are the expected states: undo needs typed text, the three selection
// commands need a selection, paste needs text in the clipboard, and select all needs text that is
// not wholly selected yet.
void TestEdit::enablingRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");         // typed (undoable) or loaded
    QTest::addColumn<QString>("selection");  // none, part, all
    QTest::addColumn<QString>("clipboard");  // empty, text, picture, files
    QTest::addColumn<bool>("undo");
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<bool>("selectAll");

    QTest::newRow("empty editor, empty clipboard") << "" << false << "none"
                                                   << "empty" << false << false << false << false;
    QTest::newRow("loaded text, no selection") << "abc\nde" << false << "none"
                                               << "text" << false << false << true << true;
    QTest::newRow("typed text, part selected") << "abc" << true << "part"
                                               << "text" << true << true << true << true;
    // Select all is expected to be off although there is text, because everything is selected
    // already.
    QTest::newRow("all selected") << "abc\nde" << false << "all"
                                  << "text" << false << true << true << false;
    QTest::newRow("clipboard holds only a picture") << "abc" << false << "none"
                                                    << "picture" << false << false << false << true;
    // Qt's QMimeData::hasText() also answers true for a list of URLs, so a rule that asked nothing
    // more than that would enable paste here and fail this row.
    QTest::newRow("clipboard holds only a file list") << "abc" << false << "none"
                                                      << "files" << false << false << false << true;
}

void TestEdit::enablingRule() {
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(QString, selection);
    QFETCH(QString, clipboard);
    QFETCH(bool, undo);
    QFETCH(bool, withSelection);
    QFETCH(bool, paste);
    QFETCH(bool, selectAll);
    // Declared before the page, so it is destroyed after it: the page lives its whole life inside
    // this directory.
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // Typing goes on the undo stack while loading leaves nothing to undo, which is what the undo
    // column tells apart.
    if (typed) {
        TypeText(page->reOutput, text);
    } else {
        page->LoadEditorText(text);
    }
    if (selection == "part") {
        Select(page->reOutput, 1, 2);
    } else if (selection == "all") {
        page->reOutput->selectAll();
    }
    SetClipboard(clipboard);

    // An item of the popup menu and its twin in the main menu, which must agree. The table below
    // fills the fields by position, so their order matters.
    struct Pair {
        QAction* popup;
        QAction* main;
        bool expected;
    };
    const Pair pairs[] = {
        {page->miUndo, page->miUndomm, undo},
        {page->miCut, page->miCutmm, withSelection},
        {page->miCopy, page->miCopymm, withSelection},
        {page->miDelete, page->miDeletemm, withSelection},
        {page->miPaste, page->miPastemm, paste},
        {page->miSelectAll, page->miSelectAllmm, selectAll},
    };
    // Puts both twins into the opposite of the expected state. With undo expected on, for example,
    // both start off, so the check passes only if the rule has really set them and not because
    // they happened to be right.
    auto scramble = [&] {
        for (const Pair& pair : pairs) {
            pair.popup->setEnabled(!pair.expected);
            pair.main->setEnabled(!pair.expected);
        }
    };
    // The failed macro leaves the lambda, not the test, so after a failure with pmEdit the part
    // for Edit1 still runs. The argument how tells the two apart in the message.
    auto check = [&](const char* how) {
        for (const Pair& pair : pairs) {
            QVERIFY2(pair.popup->isEnabled() == pair.expected,
                     qPrintable(QString("%1 after %2").arg(pair.popup->objectName(), how)));
            QVERIFY2(pair.main->isEnabled() == pair.expected,
                     qPrintable(QString("%1 after %2").arg(pair.main->objectName(), how)));
        }
        // Never touched by the rule.
        QVERIFY(page->miVisibleEdit->isEnabled() && page->miVisibleEdit->isChecked());
        QVERIFY(page->miWrap->isEnabled() && page->miFont->isEnabled());
    };

    // A right click in the editor opens pmEdit.
    scramble();
    // The event carries the same point twice, in viewport and in screen coordinates. It goes to
    // the viewport because that is the widget under the mouse in a scroll area.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            page->reOutput->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(page->reOutput->viewport(), &click);
    QTRY_VERIFY(page->pmEdit->isVisible());
    // The menu is closed before the check, so the states set on opening have to outlast it.
    page->pmEdit->hide();
    check("pmEdit");

    // Opening "&Правка".
    scramble();
    // popup() returns at once, unlike exec(), and nothing here waits for events. The rule
    // therefore has to run while the menu is being opened, not in some later event.
    page->Edit1->popup(QPoint(0, 0));
    page->Edit1->hide();
    check("Edit1");
}

void TestEdit::shortcutsFollowTheRule() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // Qt matches shortcuts against the active window, so the key presses below would reach no
    // command before the window is active.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->reOutput->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    page->LoadEditorText(QStringLiteral("один два"));

    // Ctrl+C with nothing selected: the command stays disabled, the clipboard as it was.
    clipboard->setText(QStringLiteral("было"));
    // This spy keeps counting to the end of the test: 0 after the first Ctrl+C, then 1 after the
    // one that follows Ctrl+A.
    QSignalSpy copies(page->miCopymm, &QAction::triggered);
    QTest::keyClick(page->reOutput, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies.count(), 0);
    QVERIFY(!page->miCopymm->isEnabled());  // the rule ran without the menu opening
    QCOMPARE(clipboard->text(), QStringLiteral("было"));

    // Ctrl+A, then Ctrl+C copies the whole text; a second Ctrl+A does nothing.
    QSignalSpy selects(page->miSelectAllmm, &QAction::triggered);
    QTest::keyClick(page->reOutput, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selects.count(), 1);
    QCOMPARE(page->reOutput->textCursor().selectedText(), QStringLiteral("один два"));
    QTest::keyClick(page->reOutput, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selects.count(), 1);
    QTest::keyClick(page->reOutput, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies.count(), 1);
    QCOMPARE(clipboard->text(), QStringLiteral("один два"));

    // Ctrl+V with only a picture in the clipboard does nothing.
    SetClipboard("picture");
    QSignalSpy pastes(page->miPastemm, &QAction::triggered);
    QTest::keyClick(page->reOutput, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pastes.count(), 0);
    // The whole text is still selected from Ctrl+A, so a paste that did run would have replaced it
    // and shown up here.
    QCOMPARE(page->EditorText(), QStringLiteral("один два"));

    // Ctrl+Z with nothing to undo (the text was loaded) does nothing either.
    QSignalSpy undos(page->miUndomm, &QAction::triggered);
    QTest::keyClick(page->reOutput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undos.count(), 0);
}

// A row of the command map with kEditShortcut needs nothing else: each of its
// keys, pressed in the editor, runs its item once the rule has enabled it.
void TestEdit::everyEditShortcutRowIsRouted() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    int rows = 0;
    for (const MenuRow& menu : MenuMap()) {
        for (const CommandRow& row : menu.items) {
            if ((row.flags & kEditShortcut) == 0) {
                continue;
            }
            // Counted so that the last check can tell a tested map from one where no row carries
            // the flag and the loops had nothing to do.
            ++rows;
            // The map holds pointers to members and not actions, so the row is resolved against
            // this particular page.
            QAction* item = page.get()->*row.action;
            // One row may list several key sequences. They are read in the portable form, which
            // does not depend on the language of the system.
            for (const QKeySequence& keys : QKeySequence::listFromString(
                     QString::fromLatin1(row.shortcut), QKeySequence::PortableText)) {
                // Every item enabled: two undo steps with one undone, part of
                // the text selected, text in the clipboard.
                page->LoadEditorText(QStringLiteral("abcdef"));
                // The text goes from "abcdef" to "Xabcdef" to "XabcdefY", and undo takes the Y
                // away again. The two insertions are not next to each other, so they do not merge
                // into one step: X is left to undo and Y to redo.
                QTextCursor cursor(page->reOutput->document());
                cursor.insertText(QStringLiteral("X"));
                cursor.movePosition(QTextCursor::End);
                cursor.insertText(QStringLiteral("Y"));
                page->reOutput->undo();
                // Selects "ab" of "Xabcdef": something for cut, copy and delete to work on, yet
                // not the whole text, so select all still has something to do.
                Select(page->reOutput, 1, 3);
                QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
                QSignalSpy runs(item, &QAction::triggered);
                page->reOutput->setFocus();
                QTest::keySequence(page->reOutput, keys);
                QVERIFY2(runs.count() == 1,
                         qPrintable(row.name + QStringLiteral(" by ") + keys.toString()));
            }
        }
    }
    QVERIFY(rows > 0);
}

void TestEdit::deleteLeavesTheClipboard() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("abcdef"));
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    // Positions 1 to 3 are "bc", which leaves "adef" after the deletion.
    Select(page->reOutput, 1, 3);
    // trigger() does nothing on a disabled action, so miDelete has to be enabled by now. This call
    // takes the place of opening the menu on screen.
    page->pmEditPopup();
    page->miDelete->trigger();
    QCOMPARE(page->EditorText(), QStringLiteral("adef"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
    QVERIFY(page->reOutput->document()->isModified());
}

void TestEdit::cutPasteUndo() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->reOutput->setFocus();
    QTest::keyClicks(page->reOutput, QStringLiteral("abcdef"));
    Select(page->reOutput, 0, 2);
    QTest::keyClick(page->reOutput, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), QStringLiteral("cdef"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
    // The caret goes to the end first, so that the pasted "ab" lands behind "cdef" and the result
    // differs from the text before the cut.
    QTextCursor end = page->reOutput->textCursor();
    end.movePosition(QTextCursor::End);
    page->reOutput->setTextCursor(end);
    QTest::keyClick(page->reOutput, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), QStringLiteral("cdefab"));
    page->pmEditPopup();
    page->miUndo->trigger();
    // One undo takes back the paste as a single step and leaves the cut in force.
    QCOMPARE(page->EditorText(), QStringLiteral("cdef"));
}

void TestEdit::clipboardGetsExactlyTheEditorsCharacters() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // No-break spaces (0xA0 in code page 1251) and a line separator inside a line.
    const QString text = QStringLiteral("1\u00A0000\u00A0руб.\u2028вторая\nтретья\u00A0строка");
    page->LoadEditorText(text);
    // Qt's own toPlainText() turns a no-break space into a plain space and a line separator into a
    // line break, so this comparison holds only if EditorText() avoids that conversion. The
    // clipboard comparisons below ask the same of copy and cut.
    QCOMPARE(page->EditorText(), text);
    page->miSelectAllClick();
    page->miCopy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    page->miCut->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QVERIFY(page->EditorText().isEmpty());
    page->miPaste->trigger();
    QCOMPARE(page->EditorText(), text);
}

void TestEdit::fontDialog() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("первая\nвторая"));
    // A selection in the middle of the text, so that both later checks mean something: the dialog
    // has to widen it to the whole text, and closing has to drop it and move the caret to the
    // start.
    Select(page->reOutput, 2, 4);
    QTextDocument* doc = page->reOutput->document();
    const QList<QTextCharFormat> before = Formats(doc);
    const QFont defaultFont = doc->defaultFont();

    // Cancelled: fonts as they were, the caret at the start, nothing selected.
    QFont shown;
    // Runs while the dialog is open and stores its font in shown, which is compared after closing.
    // The length 13 is 6 letters, one paragraph separator and 6 letters. The lambda is used again
    // for the last opening.
    auto opened = [&](QWidget* widget) {
        auto* dialog = qobject_cast<QFontDialog*>(widget);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->objectName(), QStringLiteral("FontDialog1"));
        shown = dialog->currentFont();
        QCOMPARE(page->reOutput->textCursor().selectedText().size(), 13);  // all selected meanwhile
    };
    {
        // The script has to exist before trigger(), because that call does not return until the
        // modal dialog has been answered.
        ModalScript script({Inspect(opened, Press(QDialogButtonBox::Cancel))});
        page->miFont->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    // QFontInfo gives the font really used, while the default font may name a family that the
    // system substitutes.
    QCOMPARE(shown.family(), QFontInfo(defaultFont).family());
    QCOMPARE(Formats(doc), before);
    ExpectCaretAtStart(page->reOutput);

    // Confirmed without a change, with the dialog in Russian as the program
    // runs it: the text keeps the regular style it is shown in.
    {
        QTranslator russian;
        // Without the Qt translation on the machine the step still runs, with the dialog in its
        // built-in language.
        if (russian.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(&russian);
        }
        ModalScript script({Press(QDialogButtonBox::Ok)});
        page->miFont->trigger();
        // Taken out before the next dialogs open, so they run untranslated. If nothing was
        // installed, the call has no effect.
        QCoreApplication::removeTranslator(&russian);
        QCOMPARE(script.unexpected(), QStringList());
    }
    for (const QTextCharFormat& format : Formats(doc)) {
        // After OK the characters may carry explicit font properties, so the resolved fonts are
        // compared instead of the formats. Pixel sizes also match when one font was given in
        // points and the other in pixels.
        const QFontInfo real(format.font());
        QCOMPARE(real.family(), QFontInfo(defaultFont).family());
        QCOMPARE(real.pixelSize(), QFontInfo(defaultFont).pixelSize());
        QVERIFY(!real.bold() && !real.italic());
    }
    ExpectCaretAtStart(page->reOutput);

    // Confirmed with another font: the whole text takes it; the modified flag stays.
    const QStringList families = QFontDatabase::families();
    QVERIFY(!families.isEmpty());
    // Stays in use if no other family is installed. The size of 17 points and the bold weight are
    // then what the dialog changes.
    QString other = families.first();
    for (const QString& family : families) {
        if (family != shown.family()) {
            other = family;
            break;
        }
    }
    QFont chosen(other);
    chosen.setPointSize(17);
    chosen.setBold(true);
    // The dialog may settle on a near match of the font it is given, so the text is compared with
    // what the dialog reports back and not with chosen.
    QFont chosenResolved;
    {
        ModalScript script({Inspect(
            [&](QWidget* widget) {
                auto* dialog = static_cast<QFontDialog*>(widget);
                dialog->setCurrentFont(chosen);
                chosenResolved = dialog->currentFont();
            },
            Press(QDialogButtonBox::Ok))});
        page->sbFont->click();
        QCOMPARE(script.unexpected(), QStringList());
    }
    const QList<QTextCharFormat> after = Formats(doc);
    QCOMPARE(after.size(), before.size());
    for (const QTextCharFormat& format : after) {
        QCOMPARE(format.font().family(), chosenResolved.family());
        QCOMPARE(format.font().pointSize(), chosenResolved.pointSize());
        QCOMPARE(format.font().bold(), chosenResolved.bold());
    }
    ExpectCaretAtStart(page->reOutput);
    // Changing character formats marks a QTextDocument as modified by default, so the page has to
    // keep the flag as it was after loading.
    QVERIFY(!doc->isModified());

    // The next opening shows the editor's default font again.
    {
        ModalScript script({Inspect(opened, Press(QDialogButtonBox::Cancel))});
        page->miFont->trigger();
    }
    QCOMPARE(shown.family(), QFontInfo(defaultFont).family());
    // The chosen font went into the characters and left the document's default alone, which is why
    // the dialog shows the old family again.
    QCOMPARE(doc->defaultFont(), defaultFont);
}

void TestEdit::aNewTextStartsInTheEditorsFont_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("New") << "new";
    QTest::newRow("Open") << "open";
    QTest::newRow("clipboard translation into the editor") << "clipboard";
}

// A font chosen for one text does not carry over to the next: fonts belong to
// the characters on screen and a file has none.
void TestEdit::aNewTextStartsInTheEditorsFont() {
    QFETCH(QString, how);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("старый текст"));
    QFont bold(QFontInfo(page->reOutput->document()->defaultFont()).family(), 17);
    bold.setBold(true);
    {
        ModalScript script({Inspect(
            [&](QWidget* widget) { static_cast<QFontDialog*>(widget)->setCurrentFont(bold); },
            Press(QDialogButtonBox::Ok))});
        page->miFont->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    // Makes sure the bold font really reached the old text. Without that, the checks on the new
    // text would prove nothing.
    QVERIFY(Formats(page->reOutput->document()).first().font().bold());

    if (how == "new") {
        page->New1->trigger();
        // Typed characters take the format held at the caret, so New has to reset that format as
        // well as remove the text.
        TypeText(page->reOutput, QStringLiteral("новый"));
    } else if (how == "open") {
        QFile file(cwd.file(QStringLiteral("next.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xed\xee\xe2\xfb\xe9");  // "новый" in code page 1251
        file.close();
        ModalScript script({AcceptFile(file.fileName())});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    } else {
        QGuiApplication::clipboard()->setText(QStringLiteral("новый"));
        page->miTranslateClpbrdToEditClick();
    }
    QVERIFY(!page->EditorText().contains(QStringLiteral("старый")));
    const QList<QTextCharFormat> formats = Formats(page->reOutput->document());
    QVERIFY(!formats.isEmpty());
    // Taken by value because the character set is removed from the copy below. What is left must
    // be empty: with no property of its own, a character is drawn in the document's default font.
    // This is stricter than checking that it is not bold.
    for (QTextCharFormat format : formats) {
        QCOMPARE(format.intProperty(TfmMainPage::CharSetProperty), TfmMainPage::RussianCharSet);
        format.clearProperty(TfmMainPage::CharSetProperty);
        QVERIFY2(format.properties().isEmpty(), "a character keeps a font of its own");
    }
}

void TestEdit::wordWrapTwice() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QTest::keyClicks(page->reOutput, QString(300, QLatin1Char('w')));
    QVERIFY(page->reOutput->document()->isModified());
    page->miWrap->trigger();
    QVERIFY(!page->miWrap->isChecked());
    QCOMPARE(page->reOutput->lineWrapMode(), QPlainTextEdit::NoWrap);
    page->miWrap->trigger();
    QVERIFY(page->miWrap->isChecked());
    QCOMPARE(page->reOutput->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Wrapped lines exist in the layout alone, so switching the mode must put no line break into
    // the text. The modified flag, set by the typing, must stay set too.
    QCOMPARE(page->EditorText(), QString(300, QLatin1Char('w')));
    QVERIFY(page->reOutput->document()->isModified());
}

void TestEdit::russianCharSet() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("abc\nжук"));
    // Give part of the text another character set and a font of its own.
    QTextCharFormat western;
    western.setProperty(TfmMainPage::CharSetProperty, 0);
    western.setFontItalic(true);
    QTextCursor cursor(page->reOutput->document());
    // Positions 1 to 5 cover "b", "c", the line break and "ж". Formats() skips the break, so these
    // are the entries 1, 2 and 3 that must still be italic at the end.
    cursor.setPosition(1);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(western);
    // Two letters are selected here, yet the command must reach all six characters and then drop
    // the selection.
    Select(page->reOutput, 0, 2);

    page->sbRusCharSet->click();
    const QList<QTextCharFormat> formats = Formats(page->reOutput->document());
    QCOMPARE(formats.size(), 6);  // line ends carry no character
    for (int i = 0; i < formats.size(); ++i) {
        QCOMPARE(formats[i].property(TfmMainPage::CharSetProperty).toInt(),
                 TfmMainPage::RussianCharSet);
        QCOMPARE(formats[i].fontItalic(), i >= 1 && i < 4);  // the rest of the format stays
    }
    ExpectCaretAtStart(page->reOutput);
}

void TestEdit::toolbarPanel() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // The editor's position is trustworthy only once the window has been shown and laid out, and
    // it is the reference for both comparisons below.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const int editorTop = page->reOutput->geometry().top();
    page->miVisible->trigger();  // "Убрать панель"
    // isHidden() tells whether the panel itself was hidden, whatever the state of the windows
    // around it.
    QVERIFY(page->pnActions->isHidden());
    QVERIFY(!page->miVisiblemm->isChecked());
    QVERIFY(!page->miVisibleEdit->isChecked());
    // The layout moves the editor in a later event, so the new position is waited for.
    QTRY_VERIFY(page->reOutput->geometry().top() < editorTop);  // the editor takes the room

    // Sent to the window and not to the editor. The panel comes back, both check marks with it,
    // and the editor returns to exactly its former place.
    QTest::keyClick(page.get(), Qt::Key_F2);
    QVERIFY(!page->pnActions->isHidden());
    QVERIFY(page->miVisiblemm->isChecked());
    QVERIFY(page->miVisibleEdit->isChecked());
    QTRY_COMPARE(page->reOutput->geometry().top(), editorTop);

    page->miVisibleEdit->trigger();
    QVERIFY(page->pnActions->isHidden());
    QVERIFY(!page->miVisiblemm->isChecked() && !page->miVisibleEdit->isChecked());
}

// Supplies main() with a QApplication, which the widgets and the clipboard need before the first
// test runs. The include after it brings in the meta-object code for a Q_OBJECT class defined in a
// source file.
QTEST_MAIN(TestEdit)
#include "test_edit.moc"

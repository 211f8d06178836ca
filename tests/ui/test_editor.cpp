// What the editor adds to the window, driven by the keyboard as a user does:
// the find bar, replace, the caption's mark, the status line and its
// encodings, recent files, the usual shortcuts, new names and binary files.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "core/findtext.h"
#include "tests/ui/support/fixture.h"
#include "tests/ui/support/keyboard.h"
#include "tests/ui/support/modal_script.h"
#include "ui/findbar.h"
#include "ui/mainpage.h"
#include "ui/statusline.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

QString Selected(TfmMainPage* page) { return page->reOutput->textCursor().selectedText(); }
int SelectionStart(TfmMainPage* page) { return page->reOutput->textCursor().selectionStart(); }
QString Matches(TfmMainPage* page) { return page->pnFind->lbMatches->text(); }

// A key as the user presses it: into the active window, as a dialog that
// just closed gives the focus back.
void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* window = widget->window();
    const auto focused = [window] {
        return QGuiApplication::focusWindow() == window->windowHandle() &&
               QApplication::activeWindow() == window;
    };
    if (QApplication::activePopupWidget() == nullptr && !focused()) {
        window->activateWindow();
        if (!QTest::qWaitFor(focused, 5000)) {
            qWarning("the window did not get the focus back");
        }
    }
    QTest::keyClick(widget, key, modifiers);
}

// The shown page with the text, the caret at its start, unmodified.
std::unique_ptr<TfmMainPage> PageWith(const QString& text) {
    auto page = NewMainPage();
    if (!QTest::qWaitForWindowActive(page.get())) {
        qWarning("the window did not become active");
    }
    page->LoadEditorText(text);
    page->reOutput->document()->setModified(false);
    page->reOutput->setFocus();
    return page;
}

// The label texts of the status line.
QString Status(TfmMainPage* page) {
    QCoreApplication::processEvents();  // the line follows a command once it has ended
    TStatusLine* line = page->stStatus;
    return QStringList{line->lbCaret->text(), line->bbEncoding->text(), line->lbLineEnds->text(),
                       line->lbModified->text()}
        .join(QLatin1Char('|'));
}

QStringList RecentMenu(TfmMainPage* page) {
    QStringList items;
    for (QAction* action : page->miRecentFiles->actions()) {
        items << action->data().toString();
    }
    return items;
}

// Ctrl+O, the file typed in the dialog, then the answers to what follows.
void OpenThroughDialog(TfmMainPage* page, const QString& path, std::vector<ModalAnswer> then = {}) {
    then.insert(then.begin(), AcceptFile(path, 0));
    const std::size_t expected = then.size();
    ModalScript script(std::move(then));
    Key(page->reOutput, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(script.seen().size(), static_cast<qsizetype>(expected));
    QCOMPARE(script.seen().first(), QStringLiteral("dlOpenSourceFile"));
}

}  // namespace

class TestEditor : public QObject {
    Q_OBJECT

private slots:
    void findBarFindsByItsOptions();
    void replaceOneAndAllUndoneInOneStep();
    void replaceAllRightAfterOpenComesBackWhole();
    void replaceAllOfFewOrManyMatches_data();
    void replaceAllOfFewOrManyMatches();
    void captionAndStatusLineFollowTheDocument();
    void encodingMenuReopensAndSaves();
    void recentFilesAreKeptAndAGoneOneDropped();
    void shortcutsAndTheDialogsFolder();
    void aNameThatDoesNotExistStartsANewDocument();
    void binaryFileAsksAndKeepsEveryByte();
    void waitCursorWhileBigWorkRuns();
};

void TestEditor::findBarFindsByItsOptions() {
    ScopedCurrentDir cwd;
    auto page = PageWith(QStringLiteral("Щука и щука, ЩУКА; щукарь.\nЁж и еж, Hello hello."));
    TFindBar* bar = page->pnFind;
    QVERIFY(!bar->isVisible());
    Key(page->reOutput, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QVERIFY(!bar->edReplace->isVisible());
    QVERIFY(bar->edFind->hasFocus());

    TypeText(bar->edFind, QStringLiteral("щука"));
    QTRY_COMPARE(Matches(page.get()), QStringLiteral("Найдено: 4"));
    Key(bar->edFind, Qt::Key_Return);
    QCOMPARE(SelectionStart(page.get()), 0);
    QCOMPARE(Selected(page.get()), QStringLiteral("Щука"));
    QCOMPARE(Matches(page.get()), QStringLiteral("1 из 4"));

    bar->cbWholeWords->click();  // щукарь is another word
    QTRY_COMPARE(Matches(page.get()), QStringLiteral("Найдено: 3"));
    Key(bar->edFind, Qt::Key_Return);
    Key(bar->edFind, Qt::Key_Return);
    QCOMPARE(Selected(page.get()), QStringLiteral("ЩУКА"));
    Key(bar->edFind, Qt::Key_Return);  // wraps to the start
    QCOMPARE(SelectionStart(page.get()), 0);
    Key(bar->edFind, Qt::Key_Return, Qt::ShiftModifier);  // and back over the start
    QCOMPARE(Selected(page.get()), QStringLiteral("ЩУКА"));

    bar->cbMatchCase->click();
    QTRY_COMPARE(Matches(page.get()), QStringLiteral("Найдено: 1"));
    bar->cbWrap->click();  // from ЩУКА on, without wrapping, nothing follows
    QVERIFY(!bar->FindNext());
    QCOMPARE(Selected(page.get()), QStringLiteral("ЩУКА"));
    QVERIFY(bar->FindPrevious());
    QCOMPARE(SelectionStart(page.get()), 7);

    // Ё for Е, both ways, and Latin letters.
    bar->cbMatchCase->click();
    bar->edFind->clear();
    TypeText(bar->edFind, QStringLiteral("еж"));
    QTRY_COMPARE(Matches(page.get()), QStringLiteral("Найдено: 1"));
    bar->cbYoAsYe->click();
    QTRY_COMPARE(Matches(page.get()), QStringLiteral("Найдено: 2"));
    bar->edFind->clear();
    TypeText(bar->edFind, QStringLiteral("HELLO"));
    QTRY_COMPARE(Matches(page.get()), QStringLiteral("Найдено: 2"));
    bar->edFind->clear();
    TypeText(bar->edFind, QStringLiteral("щукарь!"));
    QTRY_COMPARE(Matches(page.get()), QStringLiteral("Не найдено"));

    Key(bar->edFind, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(page->reOutput->hasFocus());
    // Ctrl+F takes a selection of one line as the text to find.
    QTextCursor cursor = page->reOutput->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    page->reOutput->setTextCursor(cursor);
    Key(page->reOutput, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(bar->edFind->text(), QStringLiteral("ка"));
}

void TestEditor::replaceOneAndAllUndoneInOneStep() {
    ScopedCurrentDir cwd;
    const QString text = QStringLiteral("кот, Кот и КОТ.\nкотёнок и кот\n");
    auto page = PageWith(text);
    Key(page->reOutput, Qt::Key_H, Qt::ControlModifier);
    TFindBar* bar = page->pnFind;
    QVERIFY(bar->edReplace->isVisible());
    TypeText(bar->edFind, QStringLiteral("кот"));
    bar->cbWholeWords->click();
    TypeText(bar->edReplace, QStringLiteral("пёс"));
    // Enter in the replace field: the first finds, the next replaces and goes on.
    Key(bar->edReplace, Qt::Key_Return);
    QCOMPARE(Selected(page.get()), QStringLiteral("кот"));
    QCOMPARE(page->EditorText(), text);
    Key(bar->edReplace, Qt::Key_Return);
    QCOMPARE(page->EditorText(), QStringLiteral("пёс, Кот и КОТ.\nкотёнок и кот\n"));
    QCOMPARE(Selected(page.get()), QStringLiteral("Кот"));

    bar->bbReplaceAll->click();
    QCOMPARE(page->EditorText(), QStringLiteral("пёс, пёс и пёс.\nкотёнок и пёс\n"));
    QCOMPARE(Matches(page.get()), QStringLiteral("Заменено: 3"));
    QVERIFY(page->reOutput->document()->isModified());
    // One Ctrl+Z takes back the whole of Replace all, the single one stays.
    page->reOutput->setFocus();
    Key(page->reOutput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), QStringLiteral("пёс, Кот и КОТ.\nкотёнок и кот\n"));
    // Nothing to replace changes nothing.
    bar->edFind->setText(QStringLiteral("мышь"));
    QCOMPARE(bar->ReplaceAll(), 0u);
    QCOMPARE(page->EditorText(), QStringLiteral("пёс, Кот и КОТ.\nкотёнок и кот\n"));
}

void TestEditor::replaceAllRightAfterOpenComesBackWhole() {
    // With nothing typed yet, Replace all is one whole-text step of the undo:
    // the text before the first match and after the last one, a character
    // beyond the basic plane and the line breaks must all come back.
    ScopedCurrentDir cwd;
    const QString text = QStringLiteral("😀 начало\nкот и кот\n\nКОТ, котёнок\nконец 😀");
    const QString replaced = QStringLiteral("😀 начало\nпёс и пёс\n\nпёс, котёнок\nконец 😀");
    const QString path = cwd.file("кот.txt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    auto page = PageWith(QString());
    page->OpenDocumentFile(path);
    QCOMPARE(page->EditorText(), text);
    Key(page->reOutput, Qt::Key_H, Qt::ControlModifier);
    TFindBar* bar = page->pnFind;
    TypeText(bar->edFind, QStringLiteral("кот"));
    bar->cbWholeWords->click();
    TypeText(bar->edReplace, QStringLiteral("пёс"));
    bar->bbReplaceAll->click();
    QCOMPARE(page->EditorText(), replaced);
    QCOMPARE(Matches(page.get()), QStringLiteral("Заменено: 3"));
    QVERIFY(page->reOutput->document()->isModified());
    // The caret stands after the last replacement.
    QCOMPARE(page->reOutput->textCursor().position(),
             replaced.indexOf(QStringLiteral(", котёнок")));

    page->reOutput->setFocus();
    Key(page->reOutput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), text);
    QVERIFY(!page->reOutput->document()->isModified());
    Key(page->reOutput, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), replaced);
    // Typing over it, then undoing both, goes back through the same step.
    Key(page->reOutput, Qt::Key_End, Qt::ControlModifier);
    TypeText(page->reOutput, QStringLiteral("!"));
    Key(page->reOutput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), replaced);
    Key(page->reOutput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), text);
    // The search still finds in the text that came back.
    QVERIFY(bar->FindNext());
    QCOMPARE(Selected(page.get()), QStringLiteral("кот"));
}

void TestEditor::replaceAllOfFewOrManyMatches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    // A few matches on many lines are edited where they stand, many matches
    // replaced as one stretch: both must give what core's replacement of the
    // whole text gives, the caret after the last one, and one Ctrl+Z back.
    QString few;
    QString many;
    for (int line = 0; line < 40; ++line) {
        const bool match = line == 0 || line == 17 || line == 39;
        few += match ? QStringLiteral("😀 кот и котёнок, КОТ\n") : QStringLiteral("пёс и котёнок\n");
        many += QStringLiteral("кот, кот 😀\n");
    }
    for (const auto& [name, replacement] :
         {std::pair{"longer", QStringLiteral("собака")}, std::pair{"shorter", QStringLiteral("ё")},
          std::pair{"nothing", QString()}}) {
        QTest::addRow("few, %s", name) << few << replacement;
        QTest::addRow("many, %s", name) << many << replacement;
    }
}

void TestEditor::replaceAllOfFewOrManyMatches() {
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    ScopedCurrentDir cwd;
    auto page = PageWith(text);
    TypeText(page->reOutput, QStringLiteral("x"));  // an edit of the user's own below it
    const QString typed = page->EditorText();
    const FindOptions options{false, true, false};
    const TextFinder finder(u"кот", options);
    std::size_t count = 0;
    const std::u16string expected =
        finder.ReplaceAll(typed.toStdU16String(), replacement.toStdU16String(), count);
    const std::size_t last = finder.FindPrevious(typed.toStdU16String(), typed.size());

    Key(page->reOutput, Qt::Key_H, Qt::ControlModifier);
    TFindBar* bar = page->pnFind;
    TypeText(bar->edFind, QStringLiteral("кот"));
    bar->cbWholeWords->click();
    bar->edReplace->setText(replacement);
    QCOMPARE(bar->ReplaceAll(), count);
    QCOMPARE(page->EditorText(), QString::fromStdU16String(expected));
    // The caret right after the last replacement: the rest is the old text's.
    const QString shown = page->EditorText();
    const int caret = page->reOutput->textCursor().position();
    QCOMPARE(shown.mid(caret), typed.mid(static_cast<qsizetype>(last) + 3));
    QCOMPARE(shown.mid(caret - replacement.size(), replacement.size()), replacement);
    page->reOutput->setFocus();
    Key(page->reOutput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), typed);
    Key(page->reOutput, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), QString::fromStdU16String(expected));
}

void TestEditor::captionAndStatusLineFollowTheDocument() {
    ScopedCurrentDir cwd;
    auto page = PageWith(QString());
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - Безымянный"));
    QCOMPARE(Status(page.get()), QStringLiteral("Стр 1, стлб 1|Windows-1251|CR LF|"));
    TypeText(page->reOutput, QStringLiteral("аб\nв😀г"));
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - *Безымянный"));
    // A character beyond the basic plane is one column.
    QCOMPARE(Status(page.get()), QStringLiteral("Стр 2, стлб 4|Windows-1251|CR LF|Изменён"));
    Key(page->reOutput, Qt::Key_Up);
    QCOMPARE(Status(page.get()), QStringLiteral("Стр 1, стлб 3|Windows-1251|CR LF|Изменён"));

    {
        // The emoji makes the save ask; it is saved as UTF-8 instead.
        ModalScript script({AcceptFile(cwd.file("письмо.txt"), 0), Press(QMessageBox::Yes)});
        Key(page->reOutput, Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(script.seen().size(), 2);
    }
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - письмо.txt"));
    QCOMPARE(Status(page.get()), QStringLiteral("Стр 1, стлб 3|UTF-8|CR LF|"));
    // Undo back to the saved text and past it: the mark follows the flag.
    Key(page->reOutput, Qt::Key_End);
    TypeText(page->reOutput, QStringLiteral("!"));
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - *письмо.txt"));
    Key(page->reOutput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - письмо.txt"));

    WriteBytes(cwd.file("unix.txt"), QByteArray("\xd0\xb6\xd1\x83\xd0\xba\n"));
    OpenThroughDialog(page.get(), cwd.file("unix.txt"));
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - unix.txt"));
    QCOMPARE(Status(page.get()), QStringLiteral("Стр 1, стлб 1|UTF-8|LF|"));
}

void TestEditor::encodingMenuReopensAndSaves() {
    ScopedCurrentDir cwd;
    auto page = PageWith(QString());
    const QByteArray utf8("\xd0\xb6\xd1\x83\xd0\xba\r\n");  // "жук"
    const QString path = cwd.file("жук.txt");
    WriteBytes(path, utf8);
    TStatusLine* line = page->stStatus;
    QAction* reopen = line->findChild<QAction*>(QStringLiteral("miReopen1251"));
    Status(page.get());
    QVERIFY(!reopen->isVisible());  // an untitled text has no file to read again
    OpenThroughDialog(page.get(), path);
    QCOMPARE(page->EditorText(), QStringLiteral("жук\n"));
    Status(page.get());
    QVERIFY(reopen->isVisible());

    const auto choose = [&](const char* item) {
        line->bbEncoding->click();
        QTRY_VERIFY(line->pmEncoding->isVisible());
        QAction* action = line->pmEncoding->findChild<QAction*>(QString::fromLatin1(item));
        QVERIFY(action != nullptr);
        line->pmEncoding->setActiveAction(action);
        Key(line->pmEncoding, Qt::Key_Return);
        QTRY_VERIFY(!line->pmEncoding->isVisible());
    };
    choose("miReopen1251");
    QCOMPARE(page->EditorText(), QStringLiteral("Р¶СѓРє\n"));
    QCOMPARE(Status(page.get()), QStringLiteral("Стр 1, стлб 1|Windows-1251|CR LF|"));
    choose("miReopenUtf8");
    QCOMPARE(page->EditorText(), QStringLiteral("жук\n"));

    // A modified text asks first; Cancel keeps it.
    TypeText(page->reOutput, QStringLiteral("большой "));
    {
        ModalScript script({Press(QMessageBox::Cancel)});
        choose("miReopen866");
        QCOMPARE(script.seen().size(), 1);
    }
    QCOMPARE(page->EditorText(), QStringLiteral("большой жук\n"));
    choose("miSave1251");
    QCOMPARE(ReadBytes(path), Cp1251(QStringLiteral("большой жук\r\n")));
    QCOMPARE(Status(page.get()), QStringLiteral("Стр 1, стлб 9|Windows-1251|CR LF|"));
    choose("miSaveUtf8");
    QCOMPARE(ReadBytes(path), QStringLiteral("большой жук\r\n").toUtf8());
    QCOMPARE(Status(page.get()), QStringLiteral("Стр 1, стлб 9|UTF-8|CR LF|"));
}

void TestEditor::recentFilesAreKeptAndAGoneOneDropped() {
    ScopedCurrentDir cwd;
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << cwd.file(QStringLiteral("file %1.txt").arg(i));
        WriteBytes(paths.last(), "text");
    }
    {
        auto page = PageWith(QString());
        QVERIFY(!page->miRecentFiles->isEnabled());
        for (const QString& path : paths) {
            OpenThroughDialog(page.get(), path);
        }
        OpenThroughDialog(page.get(), paths[5]);  // to the top again, once
        QStringList expected{paths[5], paths[11], paths[10], paths[9], paths[8],
                             paths[7], paths[6],  paths[4],  paths[3], paths[2]};
        QCOMPARE(RecentMenu(page.get()), expected);
        page->reOutput->document()->setModified(false);
    }
    QVERIFY(QFile::exists(cwd.recentFiles()));
    // The next start has the list; a file that has gone is dropped with a message.
    auto page = PageWith(QString());
    QCOMPARE(RecentMenu(page.get()).first(), paths[5]);
    QVERIFY(QFile::remove(paths[11]));
    QAction* gone = page->miRecentFiles->actions().at(1);
    QVERIFY(gone->text().startsWith(QStringLiteral("&2 ")));
    QVERIFY(gone->text().endsWith(QStringLiteral("file 11.txt")));
    {
        ModalScript script({Press(QMessageBox::Ok)});
        gone->trigger();
        QCOMPARE(script.seen().size(), 1);
        QVERIFY(script.texts().value(0).contains(paths[11]));
    }
    QVERIFY(!RecentMenu(page.get()).contains(paths[11]));
    QVERIFY(!ReadBytes(cwd.recentFiles()).contains(QFile::encodeName(paths[11])));
    QCOMPARE(FileName, kUntitled);
    // One that is there opens as Open does.
    page->miRecentFiles->actions().at(1)->trigger();
    QCOMPARE(FileName, paths[10]);
    QCOMPARE(page->EditorText(), QStringLiteral("text"));
}

void TestEditor::shortcutsAndTheDialogsFolder() {
    ScopedCurrentDir cwd;
    const QString folder = cwd.file("папка");
    WriteBytes(folder + QStringLiteral("/doc.txt"), "abc");
    auto page = PageWith(QString());
    OpenThroughDialog(page.get(), folder + QStringLiteral("/doc.txt"));
    QDir::setCurrent(cwd.path());

    QString shownFolder;
    QString shownName;
    const auto look = [&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        shownFolder = dialog->directory().absolutePath();
        shownName = dialog->selectedFiles().value(0);
    };
    {
        ModalScript script({Inspect(look, Reject())});
        Key(page->reOutput, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(script.seen().size(), 1);
    }
    QCOMPARE(shownFolder, folder);
    {
        ModalScript script({Inspect(look, AcceptFile(QStringLiteral("copy.txt"), 0))});
        Key(page->reOutput, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(script.seen().size(), 1);
    }
    QCOMPARE(shownFolder, folder);
    QCOMPARE(shownName, folder + QStringLiteral("/doc.txt"));
    QCOMPARE(FileName, folder + QStringLiteral("/copy.txt"));
    QCOMPARE(ReadBytes(FileName), QByteArray("abc"));

    // Ctrl+W closes the document as New does, with the save question.
    TypeText(page->reOutput, QStringLiteral("x"));
    {
        ModalScript script({Press(QMessageBox::No)});
        Key(page->reOutput, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(script.seen().size(), 1);
    }
    QCOMPARE(FileName, kUntitled);
    QCOMPARE(page->EditorText(), QString());
    // Ctrl+Q ends the program as Exit does.
    Key(page->reOutput, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!page->isVisible());
}

void TestEditor::aNameThatDoesNotExistStartsANewDocument() {
    ScopedCurrentDir cwd;
    auto page = PageWith(QString());
    const QString path = cwd.file("новый.txt");
    page->OpenDocumentFile(path);
    QCOMPARE(FileName, path);
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - новый.txt"));
    QVERIFY(!QFile::exists(path));
    TypeText(page->reOutput, QStringLiteral("Привет"));
    {
        ModalScript script;  // saved under its name, without a dialog
        Key(page->reOutput, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(script.seen(), QStringList());
    }
    QCOMPARE(ReadBytes(path), Cp1251(QStringLiteral("Привет")));
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - новый.txt"));
}

void TestEditor::binaryFileAsksAndKeepsEveryByte() {
    ScopedCurrentDir cwd;
    QByteArray bytes(
        "\x7f"
        "ELF\x02\x01\x01\0\0\0\r\n\r\r\n\n",
        16);
    for (int b = 0; b < 256; ++b) {
        bytes.append(static_cast<char>(b));
    }
    bytes.append("\0\r", 2);
    const QString path = cwd.file("program.bin");
    WriteBytes(path, bytes);
    auto page = PageWith(QStringLiteral("прежний текст"));
    OpenThroughDialog(page.get(), path, {Press(QMessageBox::No)});
    QCOMPARE(page->EditorText(), QStringLiteral("прежний текст"));
    QCOMPARE(FileName, kUntitled);
    OpenThroughDialog(page.get(), path, {Press(QMessageBox::Yes)});
    QCOMPARE(FileName, path);
    QCOMPARE(Status(page.get()).section(QLatin1Char('|'), 1, 1), QStringLiteral("Двоичный файл"));
    // Saved as it is, every byte comes back.
    QFile::remove(path);
    Key(page->reOutput, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadBytes(path), bytes);
    // One letter typed over "E": only that byte changes.
    QTextCursor cursor = page->reOutput->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    page->reOutput->setTextCursor(cursor);
    TypeText(page->reOutput, QStringLiteral("Ж"));
    Key(page->reOutput, Qt::Key_S, Qt::ControlModifier);
    QByteArray edited = bytes;
    edited[1] = '\xc6';
    QCOMPARE(ReadBytes(path), edited);
    // Save As with the UTF-8 type writes the text as it shows, and from then
    // on the document is a UTF-8 text.
    const QString text = page->EditorText();
    {
        ModalScript script({AcceptFile(cwd.file("as-text.txt"), 1)});
        Key(page->reOutput, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(script.seen().size(), 1);
    }
    QCOMPARE(ReadBytes(cwd.file("as-text.txt")), text.toUtf8());
    QCOMPARE(Status(page.get()).section(QLatin1Char('|'), 1, 2), QStringLiteral("UTF-8|LF"));
    QVERIFY(
        ReadBytes(cwd.file("as-text.txt")).startsWith("\x7f\xd0\x96LF\x02\x01\x01\xe2\x90\x80"));
}

void TestEditor::waitCursorWhileBigWorkRuns() {
    // Work on a big text keeps the window from answering for seconds: the
    // pointer says so while it runs, and is itself again afterwards, also
    // when the work fails. A small text goes without it.
    ScopedCurrentDir cwd;
    QString big;
    while (big.size() < 1'200'000) {
        big += QStringLiteral("кот и пёс\n");
    }
    const QString path = cwd.file("big.txt");
    WriteBytes(path, big.toUtf8());
    auto page = PageWith(QStringLiteral("кот"));
    QList<int> shapes;  // the override cursor's shape at each change of the text, -1 for none
    connect(page->reOutput->document(), &QTextDocument::contentsChange, page.get(), [&shapes] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapes << (cursor != nullptr ? int(cursor->shape()) : -1);
    });
    const auto shownThroughout = [&shapes](const char* what) {
        const bool shown = !shapes.isEmpty() && shapes.count(int(Qt::WaitCursor)) == shapes.size();
        if (!shown || QGuiApplication::overrideCursor() != nullptr) {
            QStringList seen;
            for (const int shape : shapes) {
                seen << QString::number(shape);
            }
            qWarning("%s: shapes %s; one left after: %d", what, qPrintable(seen.join(',')),
                     QGuiApplication::overrideCursor() != nullptr);
        }
        shapes.clear();
        return shown && QGuiApplication::overrideCursor() == nullptr;
    };

    Key(page->reOutput, Qt::Key_H, Qt::ControlModifier);
    TFindBar* bar = page->pnFind;
    TypeText(bar->edFind, QStringLiteral("кот"));
    TypeText(bar->edReplace, QStringLiteral("кит"));
    shapes.clear();
    bar->bbReplaceAll->click();
    QCOMPARE(shapes, QList<int>{-1});  // a small text: no wait cursor

    shapes.clear();
    page->OpenDocumentFile(path);
    QCOMPARE(page->EditorText().size(), big.size());
    QVERIFY(shownThroughout("open"));
    bar->bbReplaceAll->click();
    QVERIFY(page->EditorText().startsWith(QStringLiteral("кит и пёс\n")));
    QVERIFY(shownThroughout("replace all"));
    page->reOutput->setFocus();
    Key(page->reOutput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText().size(), big.size());
    QVERIFY(shownThroughout("undo"));
    Key(page->reOutput, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(shownThroughout("redo"));
    page->sbTranslate->click();
    QVERIFY(!page->EditorText().startsWith(QStringLiteral("кит")));
    QVERIFY(shownThroughout("translate"));
    page->sbTransUndo->click();
    QVERIFY(page->EditorText().startsWith(QStringLiteral("кит")));
    QVERIFY(shownThroughout("undo translation"));

    // A save that fails says so with the usual pointer, and leaves none behind.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    bool arrowInBox = false;
    {
        ModalScript script(
            {Inspect([&](QWidget*) { arrowInBox = QGuiApplication::overrideCursor() == nullptr; },
                     Press(QMessageBox::Ok))});
        Key(page->reOutput, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(script.answered(), 1);
    }
    QVERIFY(arrowInBox);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestEditor)
#include "test_editor.moc"

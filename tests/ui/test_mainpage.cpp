// The main window: its start state, enabling, both translation methods, Undo
// translation, the temporary files, and the exception display.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSvgRenderer>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <unistd.h>

#include "core/codepage.h"
#include "core/errors.h"
#include "core/system.h"
#include "platform/tempdir.h"
#include "tests/core/support/table_helpers.h"
#include "tests/ui/support/fixture.h"
#include "ui/command.h"
#include "ui/command_map.h"
#include "ui/mainpage.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

// Drives a real main window through its buttons, menu actions and keys, then compares the editor's
// text, the enabled state of commands and the files on disk with fixed expectations. A test that
// needs a window first makes a ScopedCurrentDir and then the page, so the page is destroyed before
// the folder it worked in. Besides the page, tests look at state held outside it: the paths in
// TempInPath and TempOutPath, and UndoShowsSource, which tells whether the next Undo translation
// shows the source or the translation. A message box blocks the command that opens it, so its
// answer has to be arranged with OnNextModal or ModalScript before that command is triggered.
QImage Blank(int size) {
    // QImage equality looks at the format as well as the pixels, so a comparison with a pixmap's
    // image means something only when both have the same format.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without the fill the comparisons with a blank
    // picture would be random, and so would the background behind a drawn one.
    image.fill(Qt::transparent);
    return image;
}

// The picture as QtSvg draws it, to compare the icons with.
QImage Rendered(const QString& file, int size) {
    // Starting from the transparent canvas keeps the uncovered parts of the picture equal to those
    // of an icon's pixmap.
    QImage image = Blank(size);
    QSvgRenderer renderer(file);
    QPainter painter(&image);
    // Without a target rectangle the renderer fills the whole paint device, so the picture is
    // scaled to size by size.
    renderer.render(&painter);
    return image;
}

}  // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data
// runs before its namesake and fills a table, and the namesake then runs once for each row.
class TestMainPage : public QObject {
    Q_OBJECT

private slots:
    void startState();
    void menusAndToolbarAsLaidOut();
    void typingEnablesTheTextCommands();
    void translationByBothMethods_data();
    void translationByBothMethods();
    void tempFilesAreCp1251WithCrLfInAPrivateFolder();
    void charactersOutsideCp1251SurviveBothMethods();
    void bigTextTranslatesWholeByBothMethods();
    void piecesEndBetweenWordsAndKeepMarks_data();
    void piecesEndBetweenWordsAndKeepMarks();
    void undoTranslationCycle();
    void inMemoryAfterTempFileKeepsUndoArmed();
    void undoWithVanishedFileReportsAndKeepsState();
    void translationChangesTheDocument_data();
    void translationChangesTheDocument();
    void undoAndRedoStepOverTranslations();
    void undoOfABigTranslationLosesNothing_data();
    void undoOfABigTranslationLosesNothing();
    void aNewDocumentEndsTheTranslationPair_data();
    void aNewDocumentEndsTheTranslationPair();
    void unusableTempFolderEndsTheCommandWithAMessage();
    void halfFailedTranslationKeepsEachFileReadable();
    void tempFilesGoAtCloseAndStayWhenCloseIsStopped();
    void logoutAsksAboutAModifiedText_data();
    void logoutAsksAboutAModifiedText();
    void exceptionDisplayFullStopRule_data();
    void exceptionDisplayFullStopRule();
};

void TestMainPage::startState() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // A window that is not active has no focus widget, so the focus check below would fail without
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    QCOMPARE(page->windowTitle(), QStringLiteral("Vedomix Translator - Безымянный"));
    QCOMPARE(FileName, QStringLiteral("Безымянный"));
    QVERIFY(page->reOutput->document()->isEmpty());
    QCOMPARE(QApplication::focusWidget(), page->reOutput);
    QCOMPARE(page->reOutput->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(page->reOutput->font().pixelSize(), 13);
    QCOMPARE(page->reOutput->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!page->reOutput->tabChangesFocus());
    // The buttons are looked up by object name, so a renamed button fails here with its name in
    // the message.
    for (const char* name : {"sbSaveFile", "sbPrint", "sbTranslate", "sbTransUndo"}) {
        auto* button = page->findChild<QToolButton*>(QLatin1String(name));
        QVERIFY2(button != nullptr, name);
        QVERIFY2(!button->isEnabled(), name);
    }
    QVERIFY(!page->miTranslate->isEnabled());
    QVERIFY(!page->miTransUndo->isEnabled());
    // The menu's save and print items stay enabled with an empty text, although the toolbar
    // buttons sbSaveFile and sbPrint are disabled: the two are enabled separately.
    QVERIFY(page->Save1->isEnabled());
    QVERIFY(page->SaveAs1->isEnabled());
    QVERIFY(page->Print1->isEnabled());
    QVERIFY(page->miWrap->isChecked());
    QVERIFY(page->miVisiblemm->isChecked());
    QVERIFY(page->miVisibleEdit->isChecked());
    QVERIFY(!page->miVisible->isCheckable());
    // 1 selects translation through temporary files and 0 translation in memory; a new page starts
    // with the files.
    QCOMPARE(page->UseTempFiles, 1);
    QCOMPARE(page->AssignmentName, std::string("Default Assignment"));
    QVERIFY(SameEffectiveTexts(page->Assignment, DefaultTable));
    // True means that the next Undo translation shows the source. The flag lives outside the page,
    // so a new page has to bring it to this value.
    QVERIFY(UndoShowsSource);
    QVERIFY(TrayToggle);  // the constructor's one modify call turned it
}

// Walks both command maps and holds the built widgets against them, so a row added to a map is
// checked without a change here.
void TestMainPage::menusAndToolbarAsLaidOut() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    // Every menu holds the items of its row of the command map, in order, as
    // the row says: name, caption, shortcut, enabled and check state.
    QStringList bar;
    for (QAction* action : page->menuBar()->actions()) {
        bar << action->text();
    }
    QStringList barRows;
    for (const MenuRow& row : MenuMap()) {
        // The row holds a pointer to a member of the page, not a menu, so the map can exist before
        // any page does; applying it to this page gives the real menu.
        QMenu* menu = page.get()->*row.menu;
        QVERIFY2(menu != nullptr, row.name);
        QCOMPARE(menu->objectName(), QString::fromLatin1(row.name));
        // A row without a caption is a menu that does not hang in the menu bar. It is still
        // checked item by item, but left out of the comparison with the bar.
        if (row.caption != nullptr) {
            barRows << QString::fromUtf8(row.caption);
        }
        QList<QAction*> actions = menu->actions();
        // Submenus (the recent files) are not commands of the map.
        actions.removeIf([](QAction* action) { return action->menu() != nullptr; });
        // A failed QCOMPARE leaves the function, so this also protects the indexing below from
        // running past the end of the actions.
        QCOMPARE(actions.size(), static_cast<qsizetype>(row.items.size()));
        for (std::size_t i = 0; i < row.items.size(); ++i) {
            const CommandRow& item = row.items[i];
            QAction* action = actions[static_cast<qsizetype>(i)];
            QCOMPARE(action->objectName(), QString::fromLatin1(item.name));
            // A row without an action stands for a separator, which has a name but no caption,
            // shortcut or flags to compare.
            if (item.action == nullptr) {
                QVERIFY2(action->isSeparator(), item.name);
                continue;
            }
            QCOMPARE(action, page.get()->*item.action);
            QCOMPARE(action->text(), QString::fromUtf8(item.caption));
            // One row may hold several shortcuts in one string. PortableText reads the key names
            // the same way in every locale.
            const QList<QKeySequence> keys =
                *item.shortcut == '\0'
                    ? QList<QKeySequence>()
                    : QKeySequence::listFromString(QString::fromLatin1(item.shortcut),
                                                   QKeySequence::PortableText);
            QCOMPARE(action->shortcuts(), keys);
            QCOMPARE(action->isEnabled(), (item.flags & kStartsDisabled) == 0);
            // One flag decides both checks: an item that can be checked is also expected to start
            // checked, so a checkable item that starts off would fail on the next line.
            QCOMPARE(action->isCheckable(), (item.flags & kHandlerChecks) != 0);
            QCOMPARE(action->isChecked(), (item.flags & kHandlerChecks) != 0);
        }
    }
    // Compared as whole lists, so an extra menu, a missing one and a changed order all show up.
    QCOMPARE(bar, barRows);

    for (const ToolbarRow& row : ToolbarMap()) {
        // A row without a button is a dividing line; it is checked for its place and size and has
        // no action or icon.
        if (row.button == nullptr) {
            auto* bevel = page->pnActions->findChild<QFrame*>(QLatin1String(row.name));
            QVERIFY2(bevel != nullptr && bevel == page.get()->*row.bevel, row.name);
            QCOMPARE(bevel->geometry(), QRect(row.x, 5, 2, 19));
            continue;
        }
        auto* button = page->pnActions->findChild<QToolButton*>(QLatin1String(row.name));
        // The lookup by name and the page's member must lead to the same object, so a second
        // button with the same name would be noticed.
        QVERIFY2(button != nullptr && button == page.get()->*row.button, row.name);
        QCOMPARE(button->geometry(), QRect(row.x, 2, 25, 25));
        QCOMPARE(button->toolTip(), QString::fromUtf8(row.hint));
        // One command, one action: the button and its menu item are the same.
        QCOMPARE(button->defaultAction(), page.get()->*row.action);
        // A non-null icon does not prove that its picture was found and drawn, hence the
        // comparison with a blank image further down.
        QVERIFY2(!button->icon().isNull(), row.name);
        // Drawn from its picture, and from its grey one when it is disabled.
        const QImage shown = button->icon().pixmap(16, QIcon::Normal).toImage();
        QCOMPARE(shown.size(), QSize(16, 16));
        QVERIFY2(shown != Blank(16), row.name);
        const QString grey = QStringLiteral(":/icons/%1-disabled.svg").arg(row.picture);
        // With a grey picture of its own the disabled icon must match it pixel for pixel.
        // Otherwise the grey is derived from the normal icon, and all that can be asked is that it
        // differs from the normal one and is not blank.
        if (QFile::exists(grey)) {
            QCOMPARE(button->icon().pixmap(16, QIcon::Disabled).toImage(), Rendered(grey, 16));
        } else {
            const QImage greyed = button->icon().pixmap(16, QIcon::Disabled).toImage();
            QVERIFY2(greyed != shown && greyed != Blank(16), row.name);
        }
    }
    // The heights fit together: a button takes 2 + 25 and leaves 2 below it, and a dividing line
    // takes 5 + 19 and leaves 5, which makes 29 both times.
    QCOMPARE(page->pnActions->height(), 29);
    // The toolbar's own save and print start disabled with the empty text.
    QVERIFY(!page->sbSaveFile->isEnabled());
    QVERIFY(!page->sbPrint->isEnabled());
    QVERIFY(!page->sbTranslate->isEnabled());
    QVERIFY(page->sbRusCharSet->isEnabled());
}

// The enabling follows whether the editor is empty: one typed letter turns the commands on, and
// deleting that letter turns them off again.
void TestMainPage::typingEnablesTheTextCommands() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("ж"));
    for (QToolButton* button : {page->sbSaveFile, page->sbPrint, page->sbTranslate}) {
        QVERIFY(button->isEnabled());
    }
    QVERIFY(page->miTranslate->isEnabled());
    QTest::keyClick(page->reOutput, Qt::Key_Backspace);
    for (QToolButton* button : {page->sbSaveFile, page->sbPrint, page->sbTranslate}) {
        QVERIFY(!button->isEnabled());
    }
    QVERIFY(!page->miTranslate->isEnabled());
    // Ctrl+T on an empty editor does nothing.
    QTest::keyClick(page->reOutput, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(page->reOutput->document()->isEmpty());
    QVERIFY(!page->miTransUndo->isEnabled());
    // A translation updates the enabling like typing does.
    page->LoadEditorText(QStringLiteral("Щ"));
    QVERIFY(page->sbTranslate->isEnabled());
}

void TestMainPage::translationByBothMethods_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // Both methods get the same rows with the same expected text, so a difference between them
    // fails in one of the two.
    for (int method : {1, 0}) {
        const char* m = method ? "tempfile" : "inmemory";
        // The default table works letter by letter, whatever the case of the neighbours: ЖЁЛТЫЙ
        // becomes J, Yo, L, T, Y, Y, so the small o stays inside a word of capitals, and ъ becomes
        // an apostrophe.
        QTest::addRow("%s: examples", m) << method << "Default Assignment"
                                         << "Щука\nОбъём\nЖЁЛТЫЙ"
                                         << "Schuka\nOb'yom\nJYoLTYY";
        // A letter may turn into several signs that are not letters: Ж becomes the three
        // characters >|<, then у gives y and к gives K.
        QTest::addRow("%s: lookalike", m) << method << "Pycckue bykBbI"
                                          << "Жук"
                                          << ">|<yK";
        // Empty first and last lines, a tab and a space before a line break are easily lost on the
        // way through a file, so they are part of the text.
        QTest::addRow("%s: line breaks kept", m) << method << "Default Assignment"
                                                 << "\nабв\n\n\tгде \n"
                                                 << "\nabv\n\n\tgde \n";
        // Cyrillic letters that Russian does not use have no entry in the table and pass through
        // unchanged, like the Latin text and the signs.
        QTest::addRow("%s: no letters", m) << method << "Default Assignment"
                                           << "Hello, world! 123\n«ІЇЄҐЎЈ №»"
                                           << "Hello, world! 123\n«ІЇЄҐЎЈ №»";
        // The character 0x1A was once an end-of-file mark in text files; what follows it must not
        // be cut off. In the literal the hex escape ends at the next character because that one is
        // not a hex digit.
        QTest::addRow("%s: ctrl-z passes", m) << method << "Default Assignment"
                                              << "до\x1Aпосле"
                                              << "do\x1Aposle";
    }
}

void TestMainPage::translationByBothMethods() {
    QFETCH(int, method);
    QFETCH(QString, table);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->UseTempFiles = static_cast<std::uint8_t>(method);
    // The table is copied into the page's own one. The lookup result is dereferenced unchecked, so
    // the row has to name a built-in table.
    CopyTable(page->Assignment, *BuiltInTable(table.toStdString()));
    page->LoadEditorText(source);
    // click() does nothing on a disabled button, so the text has to be loaded first.
    page->sbTranslate->click();
    QCOMPARE(page->EditorText(), expected);
    QCOMPARE(page->reOutput->textCursor().position(), 0);
    QVERIFY(!page->reOutput->textCursor().hasSelection());
    // Undo translation reads its texts from the temporary files. The in-memory method writes none,
    // so on a new page the command stays disabled.
    QCOMPARE(page->miTransUndo->isEnabled(), method == 1);
    QCOMPARE(page->sbTransUndo->isEnabled(), method == 1);
}

void TestMainPage::tempFilesAreCp1251WithCrLfInAPrivateFolder() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("Привет\nмир"));
    page->sbTranslateClick();
    QCOMPARE(QFileInfo(TempInPath).fileName(), QStringLiteral("tempin.vdx"));
    QCOMPARE(QFileInfo(TempOutPath).fileName(), QStringLiteral("tempout.vdx"));
    // The editor's single line feed becomes CR LF in the file. In code page 1251 each letter is
    // one byte, so the source takes 6 + 2 + 3 = 11 bytes.
    QCOMPARE(ReadBytes(TempInPath), Cp1251(QStringLiteral("Привет\r\nмир")));
    QCOMPARE(ReadBytes(TempOutPath), QByteArray("Privet\r\nmir"));
    const QFileInfo folder(QFileInfo(TempInPath).absolutePath());
    // The mask keeps the six rights of the group and of others; all of them must be off, whatever
    // the owner may do.
    QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    // The files lie in a folder of their own and not directly in the system's temporary folder.
    QVERIFY(folder.absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
}

// Code page 1251 has no é, ü, Chinese characters or emoji. Writing the files in it would replace
// them, so the text needs another encoding on its way through the files.
void TestMainPage::charactersOutsideCp1251SurviveBothMethods() {
    const QString source = QStringLiteral("café Жук 漢字 \U0001F600\nü");
    const QString expected = QStringLiteral("café Juk 漢字 \U0001F600\nü");
    for (int method : {1, 0}) {
        ScopedCurrentDir cwd;
        auto page = NewMainPage();
        page->UseTempFiles = static_cast<std::uint8_t>(method);
        page->LoadEditorText(source);
        page->sbTranslateClick();
        QCOMPARE(page->EditorText(), expected);
        if (method == 1) {
            // The source is read back from its file here, which shows that the file kept the
            // characters and not just the editor.
            page->sbTransUndoClick();
            QCOMPARE(page->EditorText(), source);
        }
    }
}

// Translate reads a big text in pieces of about a million characters: a
// line break, a surrogate pair and a no-break space on a piece's edge, and
// text that 1251 lacks only in the last piece, come out whole.
void TestMainPage::bigTextTranslatesWholeByBothMethods() {
    // One line has 9 characters, with a no-break space and a line separator inside, both of which
    // a text editor may turn into something plainer.
    const QString line = QStringLiteral("Жук\u00A0ёж\u2028Щ\n");
    QString source;
    QString expected;
    // The loop stops at 116508 lines, or 1048572 characters, and three letters a then bring the
    // source to 1048575. The emoji's two halves land at indexes 1048575 and 1048576, on either
    // side of the edge at 2^20.
    while (source.size() < (1 << 20) - 1 - line.size()) {
        source += line;
        expected += QStringLiteral("Juk\u00A0yoj\u2028Sch\n");
    }
    // The emoji's first half is the last character of the first piece.
    while (source.size() < (1 << 20) - 1) {
        source += QLatin1Char('a');
        expected += QLatin1Char('a');
    }
    source += QStringLiteral("\U0001F600\n\u00A0Ж");
    expected += QStringLiteral("\U0001F600\n\u00A0J");
    // The second tail puts a character outside 1251 at the very end of the text, after everything
    // before it has been read.
    for (const QString& tail : {QString(), QStringLiteral(" 漢")}) {
        for (int method : {1, 0}) {
            ScopedCurrentDir cwd;
            auto page = NewMainPage();
            page->UseTempFiles = static_cast<std::uint8_t>(method);
            page->LoadEditorText(source + tail);
            page->sbTranslateClick();
            // A plain comparison with the method's number as the message keeps a million
            // characters out of the test log.
            QVERIFY2(page->EditorText() == expected + tail, qPrintable(QString::number(method)));
            if (method == 1) {
                page->sbTransUndoClick();
                QVERIFY(page->EditorText() == source + tail);
            }
        }
    }
}

// A document longer than one piece, with an all-capital word or a letter and
// its combining mark where a piece of a million characters would end: the
// pieces end elsewhere, so the translation is that of the whole text.
void TestMainPage::piecesEndBetweenWordsAndKeepMarks_data() {
    QTest::addColumn<QString>("straddle");
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("method");
    // In each text the second character continues what the first began: a capital in the same
    // word, or a combining mark that makes й or ё of its letter. A cut between them would take
    // away the context that the translation needs.
    const struct {
        const char* name;
        QString straddle;
    } texts[] = {
        {"capital word", QStringLiteral("ЩУКА")},
        {"letter and breve", QStringLiteral("И\u0306")},
        {"letter and diaeresis", QStringLiteral("е\u0308")},
    };
    for (const auto& text : texts) {
        // The empty name stands for translation by the letter table; the other one selects a
        // system. With three texts and two methods this makes 12 rows.
        for (const char* system : {"bgn-pcgn", ""}) {
            for (int method : {0, 1}) {
                QTest::addRow("%s, %s, method %d", text.name, *system ? system : "table", method)
                    << text.straddle << QString::fromLatin1(system) << method;
            }
        }
    }
}

void TestMainPage::piecesEndBetweenWordsAndKeepMarks() {
    QFETCH(QString, straddle);
    QFETCH(QString, system);
    QFETCH(int, method);
    // The line has 15 characters, so the first loop ends at exactly 69904 lines, or 1048560
    // characters, and the second adds 14 letters a.
    const QString line = QStringLiteral("Ель и ёж, ЩУКА\n");
    QString source;
    // The straddling text's first character ends the first million.
    while (source.size() < (1 << 20) - 1 - line.size()) {
        source += line;
    }
    while (source.size() < (1 << 20) - 2) {
        source += QLatin1Char('a');
    }
    // The space takes index 1048574 and the first straddling character 1048575, the last before
    // 2^20, so its partner starts the second million. The letters ЩЕ follow without a space and
    // lengthen the capital word.
    source += QLatin1Char(' ') + straddle + QStringLiteral("ЩЕ ель й\n") + line;
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->UseTempFiles = static_cast<std::uint8_t>(method);
    if (!system.isEmpty()) {
        // The system has to be set before the expected text is made, because CurrentRule is asked
        // for the rule that the page will use.
        page->AssignmentSystem = FindSystem(system.toStdString());
        QVERIFY(page->AssignmentSystem != nullptr);
    }
    // The expected text comes from translating the whole source in one call, so the test compares
    // pieces with no pieces and needs no text written out by hand.
    const QString expected = TranslateWithRule(page->CurrentRule(), source);
    // If the rule changed nothing, the comparison below would pass without proving anything.
    QVERIFY(expected != source);
    page->LoadEditorText(source);
    page->sbTranslateClick();
    const QString result = page->EditorText();
    // Comparing the sizes first gives a short message when characters are lost or doubled. The
    // next check shows just the 80 characters around position 2^20 of each result.
    QCOMPARE(result.size(), expected.size());
    QVERIFY2(result == expected, qPrintable(result.mid((1 << 20) - 40, 80) + QStringLiteral(" / ") +
                                            expected.mid((1 << 20) - 40, 80)));
}

void TestMainPage::undoTranslationCycle() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("Жук"));
    page->sbTranslateClick();
    QCOMPARE(page->EditorText(), QStringLiteral("Juk"));
    // Each click shows the other file's text and turns the flag over: the source first, then the
    // translation, then the source again.
    page->sbTransUndo->click();
    QCOMPARE(page->EditorText(), QStringLiteral("Жук"));
    QVERIFY(!UndoShowsSource);
    page->sbTransUndo->click();
    QCOMPARE(page->EditorText(), QStringLiteral("Juk"));
    QCOMPARE(page->reOutput->textCursor().position(), 0);

    // Edits made in between are lost: the next click shows the files' texts.
    QTest::keyClicks(page->reOutput, QStringLiteral("xyz"));
    // Typing changed the editor but neither file nor the flag, so this click shows the source just
    // as it would have without the typing.
    page->sbTransUndoClick();
    QCOMPARE(page->EditorText(), QStringLiteral("Жук"));
    page->sbTransUndoClick();
    QCOMPARE(page->EditorText(), QStringLiteral("Juk"));
    QVERIFY(page->reOutput->document()->isModified());  // the typing made it so

    // Translating the translation: Latin comes back unchanged, and Undo now
    // alternates between the first translation and the second.
    page->LoadEditorText(QStringLiteral("Juk Ёж"));
    // This translation writes both files anew, so the pair is now this text and its result and no
    // longer Жук and Juk.
    page->sbTranslateClick();
    QCOMPARE(page->EditorText(), QStringLiteral("Juk Yoj"));
    page->sbTransUndoClick();
    QCOMPARE(page->EditorText(), QStringLiteral("Juk Ёж"));
}

// The in-memory method leaves the two files and the flag alone, so Undo translation keeps the pair
// of the last translation made through the files.
void TestMainPage::inMemoryAfterTempFileKeepsUndoArmed() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("Ёж"));
    page->sbTranslateClick();
    page->UseTempFiles = 0;
    page->LoadEditorText(QStringLiteral("Кот"));
    page->sbTranslateClick();
    QCOMPARE(page->EditorText(), QStringLiteral("Kot"));
    QVERIFY(page->miTransUndo->isEnabled());
    QVERIFY(UndoShowsSource);
    // The editor came from Кот, but the source file still holds Ёж, and that is what the command
    // reads.
    page->sbTransUndoClick();
    QCOMPARE(page->EditorText(), QStringLiteral("Ёж"));  // the older source

    // Empty editor: the in-memory method only moves the caret; the temp-file
    // method writes two empty files and arms Undo translation.
    page->reOutput->clear();
    // The slot is called directly because the button is disabled while the editor is empty, and a
    // click on it would not get this far.
    page->sbTranslateClick();
    QVERIFY(page->reOutput->document()->isEmpty());
    page->UseTempFiles = 1;
    page->sbTranslateClick();
    QVERIFY(page->reOutput->document()->isEmpty());
    QCOMPARE(ReadBytes(TempInPath), QByteArray());
    QVERIFY(QFile::exists(TempOutPath));
}

void TestMainPage::undoWithVanishedFileReportsAndKeepsState() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("Жук"));
    page->sbTranslateClick();
    // The command is still enabled at this point: it learns that the file is gone when it tries to
    // open it.
    QFile::remove(TempInPath);
    QString shown;
    OnNextModal([&](QWidget* box) {
        shown = MessageBoxText(box);
        PressStandardButton(box, QMessageBox::Ok);
    });
    // The call returns after the box has been answered, so the text in shown can be checked right
    // away.
    page->miTransUndo->trigger();
    QCOMPARE(shown, QStringLiteral("Cannot open file %1.").arg(TempInPath));
    QCOMPARE(page->EditorText(), QStringLiteral("Juk"));  // nothing of the text is lost
    // The flag turns over after a successful read and not before. Otherwise a failed attempt would
    // skip the source and the next click would show the translation.
    QVERIFY(UndoShowsSource);  // the next click tries the same file again
}

void TestMainPage::translationChangesTheDocument_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("typed");
    for (int method : {1, 0}) {
        QTest::addRow("%s, typed", method == 1 ? "temp files" : "in memory") << method << true;
        QTest::addRow("%s, opened", method == 1 ? "temp files" : "in memory") << method << false;
    }
}

// A translation is a change of the document: New asks before it goes. Undo
// translation (and Ctrl+Z) back to the text of the file leave it unmodified.
void TestMainPage::translationChangesTheDocument() {
    QFETCH(int, method);
    QFETCH(bool, typed);
    ScopedCurrentDir cwd;
    WriteBytes(cwd.file("a.txt"), QStringLiteral("Жук").toUtf8());
    auto page = NewMainPage();
    page->UseTempFiles = static_cast<std::uint8_t>(method);
    if (typed) {
        TypeText(page->reOutput, QStringLiteral("Жук"));
    } else {
        page->OpenDocumentFile(cwd.file("a.txt"));
    }
    auto modified = [&] { return page->reOutput->document()->isModified(); };
    // Typed text belongs to no file and is modified from the start, while an opened file is not;
    // the same difference must return when the source is back.
    QCOMPARE(modified(), typed);
    page->miTranslate->trigger();
    QCOMPARE(page->EditorText(), QStringLiteral("Juk"));
    QVERIFY(modified());
    if (method == 1) {
        // Three steps end on the source, and the fourth after the loop shows the translation
        // again, so both methods go on from Juk.
        for (const char* shown : {"Жук", "Juk", "Жук"}) {
            page->miTransUndo->trigger();
            QCOMPARE(page->EditorText(), QString::fromUtf8(shown));
            // The document counts as unmodified when it is back at the text of the opened file. A
            // typed text stays modified whichever of the pair is shown.
            QCOMPARE(modified(), typed || page->EditorText() != QStringLiteral("Жук"));
        }
        page->miTransUndo->trigger();
    }
    {
        ModalScript script({Press(QMessageBox::Cancel)});
        page->New1->trigger();
        QCOMPARE(script.answered(), 1);  // the translation is unsaved work
    }
    QCOMPARE(page->EditorText(), QStringLiteral("Juk"));
    page->pmEditPopup();
    // One step back is enough for both methods: with the files it takes back the last Undo
    // translation, and in memory the translation itself.
    page->miUndomm->trigger();
    QCOMPARE(page->EditorText(), QStringLiteral("Жук"));
    QCOMPARE(modified(), typed);
}

// Translate and Undo translation are steps of the editor's undo: Ctrl+Z and
// Redo go back and forth over them, and the next Undo translation still shows
// the other text of the pair.
void TestMainPage::undoAndRedoStepOverTranslations() {
    ScopedCurrentDir cwd;
    WriteBytes(cwd.file("a.txt"), QStringLiteral("Жук").toUtf8());
    auto page = NewMainPage();
    // Menu shortcuts work in the active window, so keys sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->OpenDocumentFile(cwd.file("a.txt"));
    page->reOutput->setFocus();
    struct Step {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool modified;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The steps build on each other, and the modified flag is false exactly where the opened
    // file's text is shown. What Undo translation shows follows the text, not the number of
    // presses: after Ctrl+Z back to Juk it shows Жук, and after Ctrl+Z back to Жук it shows Juk.
    const Step steps[] = {
        {"Translate", Qt::Key_T, ctrl, "Juk", true},
        {"Undo", Qt::Key_Z, ctrl, "Жук", false},
        {"Redo by Ctrl+Y", Qt::Key_Y, ctrl, "Juk", true},
        {"nothing to redo", Qt::Key_Z, ctrlShift, "Juk", true},
        {"Undo translation", Qt::Key_U, ctrl, "Жук", false},
        {"Undo of it", Qt::Key_Z, ctrl, "Juk", true},
        {"Undo translation again shows the source", Qt::Key_U, ctrl, "Жук", false},
        {"Undo", Qt::Key_Z, ctrl, "Juk", true},
        {"Undo of Translate", Qt::Key_Z, ctrl, "Жук", false},
        {"Undo translation now shows the translation", Qt::Key_U, ctrl, "Juk", true},
        {"Undo", Qt::Key_Z, ctrl, "Жук", false},
        {"Redo by Ctrl+Shift+Z", Qt::Key_Z, ctrlShift, "Juk", true},
        {"Undo translation", Qt::Key_U, ctrl, "Жук", false},
    };
    for (const Step& step : steps) {
        // The keys go to the editor, which has undo keys of its own, so this also shows that the
        // whole way from key press to result works.
        QTest::keyClick(page->reOutput, step.key, step.modifiers);
        QVERIFY2(page->EditorText() == QString::fromUtf8(step.text), step.what);
        QVERIFY2(page->reOutput->document()->isModified() == step.modified, step.what);
    }
    // Typed text is a step of its own, kept through Translate.
    QTest::keyClicks(page->reOutput, QStringLiteral("xy"));
    const QString typed = page->EditorText();
    page->miTranslate->trigger();
    QTest::keyClick(page->reOutput, Qt::Key_Z, ctrl);
    QCOMPARE(page->EditorText(), typed);
}

// A text of more than a million characters (the pieces the undo keeps its
// texts in), with characters code page 1251 lacks, a surrogate pair across
// the first piece's end and line separators: Translate, Ctrl+Z, Redo and
// Undo translation give back every character, by both methods, with nothing
// else in the undo, after typing, and with typing over the translation.
void TestMainPage::undoOfABigTranslationLosesNothing_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("typedFirst");
    QTest::newRow("temporary files") << 1 << false;
    QTest::newRow("in memory") << 0 << false;
    QTest::newRow("temporary files, after typing") << 1 << true;
    QTest::newRow("in memory, after typing") << 0 << true;
}

void TestMainPage::undoOfABigTranslationLosesNothing() {
    QFETCH(int, method);
    QFETCH(bool, typedFirst);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->UseTempFiles = static_cast<std::uint8_t>(method);
    QString text = QStringLiteral("Ёжик → домой 😀\u00a0\tщи\n");
    text = text.repeated((1 << 20) / text.size());
    text.truncate((1 << 20) - 1);
    text += QStringLiteral("😀 — «съешь»\u2028ещё\n");
    // The added part is 15000 whole copies of the first 20-character line. It holds no quotation
    // mark or line separator, so the counts of 1 further down stay right.
    text += text.left(300000);
    page->LoadEditorText(text);
    page->reOutput->setFocus();
    if (typedFirst) {
        QTest::keyClicks(page->reOutput, QStringLiteral("x"));
    }
    // Taken from the editor and not from the variable, so that it includes the typed letter.
    const QString source = page->EditorText();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::keyClick(page->reOutput, Qt::Key_T, ctrl);
    const QString translation = page->EditorText();
    // Translated, with what the table has no letter for passed through.
    QVERIFY(!translation.contains(QStringLiteral("ж")));
    QCOMPARE(translation.count(QStringLiteral("→")), source.count(QStringLiteral("→")));
    QCOMPARE(translation.count(QStringLiteral("😀 — «")), 1);
    QCOMPARE(translation.count(QStringLiteral("\u2028")), 1);
    // Undo translation only after a translation through the files.
    const bool pair = method == 1;
    // The texts are held by reference, which spares copies of strings with more than a million
    // characters; source and translation must outlive the array.
    const struct {
        Qt::Key key;
        const QString& text;
    } steps[] = {
        {Qt::Key_Z, source},
        {Qt::Key_Y, translation},
        {pair ? Qt::Key_U : Qt::Key_Z, source},
        {pair ? Qt::Key_Z : Qt::Key_Y, translation},
        {Qt::Key_Z, source},
        {Qt::Key_Y, translation},
    };
    // With the files the third step is an Undo translation, which adds a step of its own, and the
    // fourth takes it back. In memory the same two places are plain undo and redo, so both methods
    // pass through the same texts.
    for (const auto& step : steps) {
        QTest::keyClick(page->reOutput, step.key, ctrl);
        QVERIFY(page->EditorText() == step.text);
    }
    // Typed over the translation, then undone and redone across it.
    QTest::keyClick(page->reOutput, Qt::Key_End, ctrl);
    QTest::keyClicks(page->reOutput, QStringLiteral("end"));
    const QString typed = page->EditorText();
    QCOMPARE(typed, translation + QStringLiteral("end"));
    // The three letters form one undo step: the first Ctrl+Z removes them all and the second the
    // translation, and two redos bring both back. The pairs hold pointers so that the long strings
    // are not copied.
    for (const auto& [key, shown] : {std::pair{Qt::Key_Z, &translation},
                                     {Qt::Key_Z, &source},
                                     {Qt::Key_Y, &translation},
                                     {Qt::Key_Y, &typed}}) {
        QTest::keyClick(page->reOutput, key, ctrl);
        QVERIFY(page->EditorText() == *shown);
    }
    if (typedFirst) {
        // The three steps take back the word typed at the end, the translation and the letter
        // typed first, in that order.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(page->reOutput, Qt::Key_Z, ctrl);
        }
        QVERIFY(page->EditorText() == text);
    }
}

// New, Open and a clipboard translation into the editor start a document of
// their own: Undo translation cannot bring the last one's text into it.
void TestMainPage::aNewDocumentEndsTheTranslationPair_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("New") << "New";
    QTest::newRow("Open") << "Open";
    QTest::newRow("clipboard into the editor, in memory") << "clipboard";
}

void TestMainPage::aNewDocumentEndsTheTranslationPair() {
    QFETCH(QString, command);
    ScopedCurrentDir cwd;
    WriteBytes(cwd.file("a.txt"), QStringLiteral("Ёж").toUtf8());
    WriteBytes(cwd.file("b.txt"), QStringLiteral("Кот").toUtf8());
    auto page = NewMainPage();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->OpenDocumentFile(cwd.file("a.txt"));
    page->miTranslate->trigger();
    // Makes sure that there is a pair to lose; without it the disabled state checked later would
    // mean nothing.
    QVERIFY(page->miTransUndo->isEnabled());
    QString expected;
    if (command == "New") {
        // The translation made the document modified, so New asks first, and No throws the text
        // away.
        ModalScript script({Press(QMessageBox::No)});
        page->New1->trigger();
        TypeText(page->reOutput, QStringLiteral("новый"));
        expected = QStringLiteral("новый");
    } else if (command == "Open") {
        // The answers are used in order: first No to the question about changes, then the file
        // dialog.
        ModalScript script({Press(QMessageBox::No), AcceptFile(cwd.file("b.txt"))});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
        expected = QStringLiteral("Кот");
    } else {
        // Through the files the clipboard translation would make a pair of its own, so this row
        // uses the other method.
        page->UseTempFiles = 0;
        QGuiApplication::clipboard()->setText(QStringLiteral("Рыба"));
        ModalScript script({Press(QMessageBox::No)});
        page->miTranslateClpbrdToEditClick();
        expected = QStringLiteral("Ryba");
    }
    QCOMPARE(page->EditorText(), expected);
    QVERIFY(!page->miTransUndo->isEnabled());
    QVERIFY(!page->sbTransUndo->isEnabled());
    page->reOutput->setFocus();
    // The disabled action must stop its shortcut as well; otherwise the text of the earlier
    // document would appear.
    QTest::keyClick(page->reOutput, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), expected);
    // The next Translate arms it again, with the new text.
    page->UseTempFiles = 1;
    page->miTranslate->trigger();
    // Undo translation shows the source of the newest translation, which is the text the editor
    // held just before it.
    page->miTransUndo->trigger();
    QCOMPARE(page->EditorText(), expected);
}

void TestMainPage::unusableTempFolderEndsTheCommandWithAMessage() {
    ScopedCurrentDir cwd;
    // A system temporary folder nobody may write to: read-only rights, or for
    // root (who ignores rights) the immutable attribute.
    const QString locked = cwd.file(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    const bool root = ::geteuid() == 0;
    if (root) {
        // A missing program or a file system without this attribute gives a result other than 0;
        // the test is then skipped, because root could still write to the folder.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) != 0) {
            QSKIP("cannot make a folder unwritable for root here (chattr +i refused)");
        }
    } else {
        // Reading and entering stay allowed and writing does not, so creating something inside the
        // folder fails.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    }
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("Жук"));
    // A temporary folder that already exists would be used again, and the command would succeed;
    // after removal it has to be created anew.
    platform::RemoveTempFolder();
    const QByteArray previous = qgetenv("TMPDIR");
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Cleared so that this variable cannot offer another folder to write in while TMPDIR points to
    // the locked one.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(locked));
    QString shown;
    OnNextModal([&](QWidget* box) {
        shown = MessageBoxText(box);
        PressStandardButton(box, QMessageBox::Ok);
    });
    page->miTranslate->trigger();
    // The environment and the folder's attribute are put back before the first check, because a
    // failing check leaves the function at once and later tests would inherit the changes.
    qputenv("TMPDIR", previous);
    if (!previousRuntime.isEmpty()) {
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
    }
    if (root) {
        // The attribute must come off again, or the folder could not be deleted when the test
        // cleans up.
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    }
    QVERIFY2(shown.startsWith(QStringLiteral("Cannot create the temporary folder")),
             qPrintable(shown));
    QCOMPARE(page->EditorText(), QStringLiteral("Жук"));
    QVERIFY(!page->miTransUndo->isEnabled());
}

// The source file is written in UTF-8, the translation file cannot be
// written: Undo translation must still read the new source as UTF-8.
void TestMainPage::halfFailedTranslationKeepsEachFileReadable() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("Жук"));
    page->sbTranslateClick();
    QVERIFY(QFile::remove(TempOutPath));
    // A folder cannot be opened as a file for writing, not even by root, so this failure needs no
    // change of rights.
    QVERIFY(QDir().mkdir(TempOutPath));  // a folder in the file's place
    // The first translation fitted code page 1251 and this text does not. The source file
    // therefore changes its encoding while the translation is never written.
    const QString source = QStringLiteral("漢字 Ёж");
    page->LoadEditorText(source);
    QString shown;
    OnNextModal([&](QWidget* box) {
        shown = MessageBoxText(box);
        PressStandardButton(box, QMessageBox::Ok);
    });
    page->miTranslate->trigger();
    QCOMPARE(shown, QStringLiteral("Cannot create file %1.").arg(TempOutPath));
    QCOMPARE(page->EditorText(), source);
    // The text is read from the new source file; decoded as 1251, its bytes would come out as
    // other characters.
    page->sbTransUndoClick();
    QCOMPARE(page->EditorText(), source);
    // rmdir removes an empty folder and fails otherwise, so this also shows that nothing was left
    // inside.
    QVERIFY(QDir().rmdir(TempOutPath));
}

void TestMainPage::tempFilesGoAtCloseAndStayWhenCloseIsStopped() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("Жук"));
    page->sbTranslateClick();
    // The paths are copied because the checks after closing must not depend on what closing does
    // to the globals.
    const QString in = TempInPath;
    const QString out = TempOutPath;
    const QString folder = QFileInfo(in).absolutePath();

    QTest::keyClicks(page->reOutput, QStringLiteral("!"));
    QVERIFY(page->reOutput->document()->isModified());
    // Cancel stops the closing. The files must outlast that, since Undo translation still needs
    // them in the open window.
    OnNextModal([](QWidget* box) { PressStandardButton(box, QMessageBox::Cancel); });
    page->Exit1->trigger();
    QVERIFY(page->isVisible());
    QVERIFY(QFile::exists(in));
    QVERIFY(QFile::exists(out));

    // An unmodified document closes without a question, so no answer is prepared for the second
    // attempt.
    page->reOutput->document()->setModified(false);
    page->Exit1->trigger();
    QVERIFY(!page->isVisible());
    QVERIFY(!QFile::exists(in));
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestMainPage::logoutAsksAboutAModifiedText_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");  // the button pressed; 0 for no question
    QTest::addColumn<bool>("goOn");
    QTest::newRow("not modified") << false << 0 << true;
    QTest::newRow("Cancel") << true << int(QMessageBox::Cancel) << false;
    QTest::newRow("No") << true << int(QMessageBox::No) << true;
    QTest::newRow("Yes, saved") << true << int(QMessageBox::Yes) << true;
}

void TestMainPage::logoutAsksAboutAModifiedText() {
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, goOn);
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    const QString document = cwd.file(QStringLiteral("doc.txt"));
    // With a name already set, answering Yes can save directly and no file dialog has to be
    // answered.
    page->SetDocumentName(document);
    page->LoadEditorText(QStringLiteral("Жук"));
    // Set after loading, so that the row's value is the one in force when CommitData looks at it.
    page->reOutput->document()->setModified(modified);
    QString asked;
    // A handler is prepared for the rows that expect a question; in the other row the text in
    // asked must stay empty.
    if (answer != 0) {
        OnNextModal([&](QWidget* box) {
            asked = MessageBoxText(box);
            PressStandardButton(box, answer);
        });
    }
    QCOMPARE(page->CommitData(), goOn);
    QCOMPARE(asked, answer != 0 ? QStringLiteral("Сохранить изменения?") : QString());
    QCOMPARE(page->EditorText(), QStringLiteral("Жук"));
    // The file does not exist beforehand, so finding it means that it was saved, and that may
    // happen after Yes and in no other case.
    QCOMPARE(QFile::exists(document), answer == QMessageBox::Yes);
}

// A full stop is added after a letter, Latin or Cyrillic, and after a slash. It is not added after
// a full stop, a closing bracket or a comma, and an empty message stays empty.
void TestMainPage::exceptionDisplayFullStopRule_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Cannot open file /tmp/x"
                            << "Cannot open file /tmp/x.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("bracket") << "Failed (disk)"
                             << "Failed (disk)";
    QTest::newRow("slash") << "Path /"
                           << "Path /.";
    QTest::newRow("comma") << "Oops,"
                           << "Oops,";
    QTest::newRow("cyrillic") << "Ошибка"
                              << "Ошибка.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMainPage::exceptionDisplayFullStopRule() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ExceptionDisplayText(message), shown);
    // Through the command wrapper: a real box, captioned with the title.
    QString text;
    QString caption;
    OnNextModal([&](QWidget* box) {
        text = MessageBoxText(box);
        caption = box->windowTitle();
        PressStandardButton(box, QMessageBox::Ok);
    });
    // The exception carries the message as UTF-8 bytes, so the Cyrillic row also checks that they
    // are turned back into the right letters.
    RunCommand([&] { throw std::runtime_error(message.toStdString()); });
    QCOMPARE(text, shown);
    QCOMPARE(caption, QStringLiteral("Vedomix Translator"));
    // Turned to false by the handler if a box appears; SilentAbort has to end the command without
    // one.
    bool silent = true;
    OnNextModal(
        [&](QWidget* box) {
            silent = false;
            box->close();
        },
        200);
    RunCommand([] { throw SilentAbort(); });
    // The event loop must run for a box to be noticed, and 250 is a little more than the 200 given
    // to the handler.
    QTest::qWait(250);
    // The script counts its timer's ticks, which come late on a busy machine:
    // still waiting, it would answer the next row's box.
    CancelPendingModals();
    QVERIFY(silent);
}

// The class is defined in a source file and not in a header, so the code that moc generates for
// Q_OBJECT has to be included here, after the definition.
QTEST_MAIN(TestMainPage)
#include "test_mainpage.moc"

// New, Open, Save, Save As, Print and the save-changes question, through the
// real window, its real dialogs and real files.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QUrl>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <csignal>

#include "core/textfile.h"
#include "platform/tempdir.h"
#include "tests/ui/support/fixture.h"
#include "tests/ui/support/keyboard.h"
#include "tests/ui/support/modal_script.h"
#include "ui/command.h"
#include "ui/mainpage.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

// The window title expected for a document. It takes the bare file name, while FileName holds the
// whole path: after a save to saved.txt the tests expect Caption("saved.txt") beside the full path
// in fileName.
QString Caption(const QString& name) { return TitlePrefix + name; }

// Reads the flag of the editor's own QTextDocument, the same one that some tests set by hand with
// setModified to choose whether a save question will come.
bool Modified(TfmMainPage* page) { return page->reOutput->document()->isModified(); }

// What the document is: text, name, caption, modified flag.
struct DocumentState {
    QString text;
    // The whole path as the program holds it, or kUntitled for a text without a file.
    QString fileName;
    QString caption;
    bool modified;
    bool operator==(const DocumentState&) const = default;
};

// FileName is not reached through the page, so a snapshot is of the moment it is taken. Tests take
// one before a command that must fail or be cancelled and compare it with another taken
// afterwards.
DocumentState StateOf(TfmMainPage* page) {
    return {page->EditorText(), FileName, page->windowTitle(), Modified(page)};
}

// QCOMPARE finds this overload by the argument's namespace and prints both states with it when
// they differ. The returned string is allocated by QTest::toString and released by QCOMPARE.
char* toString(const DocumentState& s) {
    return QTest::toString(QStringLiteral("text=%1 FileName=%2 caption=%3 modified=%4")
                               .arg(s.text, s.fileName, s.caption)
                               .arg(s.modified));
}

// Fills a small disk with one file, then frees `leave` bytes of it again.
void FillDisk(const QString& filler, qint64 leave) {
    // Unbuffered, so each write reaches the file system at once and its result tells whether the
    // disk still had room; with a buffer the last blocks would seem to succeed. QVERIFY here
    // leaves only this function, not the test that called it.
    QFile file(filler);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    qint64 size = 0;
    // Ends when write returns 0 or -1, that is when the disk takes no more. A short write counts
    // with the bytes it really put, so size stays the true length of the file.
    for (qint64 put = 0; (put = file.write(block)) > 0;) {
        size += put;
    }
    // Shortening the file gives the space back: a filler of 61440 bytes with leave 4096 is cut to
    // 57344. The lower bound of 0 matters when less was written than is to be freed.
    QVERIFY(file.resize(std::max<qint64>(0, size - leave)));
}

// Starts the program without a shell, so paths with spaces or Cyrillic letters arrive as they are.
// The exit code and the error output are not looked at: a program that fails to start or runs over
// 30 seconds gives empty or partial text, and the caller's comparison then fails.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared, and a slot with a matching _data
// slot once for each of its rows. Each test makes its own directory object and its own main page,
// so none relies on a document left by another.
class TestDocument : public QObject {
    Q_OBJECT

private slots:
    void saveQuestion_data();
    void saveQuestion();
    void openDosAndWindowsText();
    void fileTypeKeptBetweenOpens();
    void dosTypeOnAUtf8File_data();
    void dosTypeOnAUtf8File();
    void openFailureKeepsTheDocument_data();
    void openFailureKeepsTheDocument();
    void saveAndSaveAs();
    void allByteValuesSurviveOpenAndSave();
    void documentsKeepTheirFormat_data();
    void documentsKeepTheirFormat();
    void utf8FileTypes();
    void failedWriteKeepsEverything_data();
    void failedWriteKeepsEverything();
    void charactersOutsideCp1251AskFirst_data();
    void charactersOutsideCp1251AskFirst();
    void dropOnTheEditor_data();
    void dropOnTheEditor();
    void printToPdf_data();
    void printToPdf();
};

// Three commands by three answers give nine rows, and the one added after the loops makes ten. The
// const char* values are stored as QString by Qt Test, which is why the columns can be declared
// and fetched as QString.
void TestDocument::saveQuestion_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    for (const char* command : {"New", "Open", "Close"}) {
        for (const char* answer : {"Yes", "No", "Cancel"}) {
            QTest::addRow("%s %s", command, answer) << command << answer;
        }
    }
    // Here the question is answered Yes but no name is given. The expected result is the same as
    // for Cancel: nothing saved, nothing changed, the command not carried out.
    QTest::newRow("New Yes, save dialog cancelled") << "New"
                                                    << "YesThenCancel";
}

// Makes a modified, untitled text, gives one command and answers the windows that follow from a
// list prepared in advance. The number of windows answered and the list of unexpected ones
// together prove that exactly the planned dialogs appeared, in the planned order.
void TestDocument::saveQuestion() {
    QFETCH(QString, command);
    QFETCH(QString, answer);
    ScopedCurrentDir cwd;
    WriteBytes(cwd.file("other.txt"), "xyz");
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("текст"));
    QVERIFY(Modified(page.get()));
    const DocumentState before = StateOf(page.get());
    const QString saved = cwd.file("saved.txt");

    // One entry for each window in order of appearance. Yes on an untitled text leads to the save
    // dialog, so it needs a second answer, while Cancel ends the matter with the question itself.
    std::vector<ModalAnswer> answers;
    if (answer == "Yes") {
        answers = {Press(QMessageBox::Yes), AcceptFile(saved)};
    } else if (answer == "YesThenCancel") {
        answers = {Press(QMessageBox::Yes), Reject()};
    } else if (answer == "No") {
        answers = {Press(QMessageBox::No)};
        // After No, Open goes on to its own dialog, which New and Close do not have. The 0 picks
        // the first type, Windows text.
        if (command == "Open") {
            answers.push_back(AcceptFile(cwd.file("other.txt"), 0));
        }
    } else {
        answers = {Press(QMessageBox::Cancel)};
    }
    // Kept as a lambda because the Yes rows give the same command twice, the second time on a text
    // already saved.
    auto give = [&] {
        if (command == "New") {
            page->New1->trigger();
        } else if (command == "Open") {
            page->Open1->trigger();
        } else {
            page->close();
        }
    };
    {
        // The script has to exist before the command is given, since the windows come up while
        // trigger() or close() is still running. The inner block ends it before the Yes branch
        // sets up a second one.
        ModalScript script(answers);
        give();
        // A question that never came would leave an answer unused and make this count too small,
        // even though nothing unexpected was seen.
        QCOMPARE(script.answered(), static_cast<int>(answers.size()));
        QCOMPARE(script.unexpected(), QStringList());
        // value(0) gives an empty string when no window came, so the test fails with a message
        // instead of reading past the end of the list.
        QCOMPARE(script.texts().value(0), QStringLiteral("Сохранить изменения?"));
    }

    if (answer == "Yes") {
        // Saved, and the command itself was not carried out.
        QCOMPARE(ReadBytes(saved), Cp1251(QStringLiteral("текст")));
        // The text is the one from before, but it now has the saved path, a new caption and a
        // cleared flag. For New and Open this also shows that the text was not replaced.
        QCOMPARE(StateOf(page.get()),
                 (DocumentState{before.text, saved, Caption("saved.txt"), false}));
        QVERIFY(page->isVisible());
        // Given again, it goes ahead without a question.
        ModalScript again(command == "Open"
                              ? std::vector<ModalAnswer>{AcceptFile(cwd.file("other.txt"))}
                              : std::vector<ModalAnswer>{});
        give();
        QCOMPARE(again.unexpected(), QStringList());
        if (command == "New") {
            QCOMPARE(StateOf(page.get()),
                     (DocumentState{"", kUntitled, Caption(kUntitled), false}));
        } else if (command == "Open") {
            QCOMPARE(page->EditorText(), QStringLiteral("xyz"));
        } else {
            QVERIFY(!page->isVisible());
        }
    } else if (answer == "No") {
        QVERIFY(!QFile::exists(saved));
        if (command == "New") {
            QCOMPARE(StateOf(page.get()),
                     (DocumentState{"", kUntitled, Caption(kUntitled), false}));
        } else if (command == "Open") {
            QCOMPARE(StateOf(page.get()),
                     (DocumentState{"xyz", cwd.file("other.txt"), Caption("other.txt"), false}));
        } else {
            QVERIFY(!page->isVisible());
        }
    } else {
        // Reached for Cancel and for Yes with the save dialog dismissed. The snapshot includes the
        // modified flag, so the text must still count as unsaved.
        QCOMPARE(StateOf(page.get()), before);
        QVERIFY(page->isVisible());
        QVERIFY(!QFile::exists(saved));
    }
}

// Reads one file as DOS text, saves it, then puts the bytes back and reads them as Windows text
// and as "all files". The sample mixes CR LF, a bare LF, a bare CR, box-drawing characters and a
// Ctrl-Z, because the two ways of reading treat these differently.
void TestDocument::openDosAndWindowsText() {
    ScopedCurrentDir cwd;
    // "Привет" CR LF "мир" LF "a" CR "b" CR LF "┌─┐" CR LF "конец" Ctrl-Z "хвост", in 866.
    const QByteArray dos = QByteArray(
        "\x8f\xe0\xa8\xa2\xa5\xe2\r\n\xac\xa8\xe0\na\rb\r\n\xda\xc4\xbf\r\n"
        "\xaa\xae\xad\xa5\xe6\x1a\xe5\xa2\xae\xe1\xe2");
    const QString path = cwd.file("dos.txt");
    WriteBytes(path, dos);
    // The file with this name in the temporary folder must not exist once a DOS text has been
    // opened. A copy that was already there would fail the check too.
    const QString tempwin = platform::GetTempPath() + QStringLiteral("tempwin.vdx");
    auto page = NewMainPage();

    {
        ModalScript script({AcceptFile(path, 1)});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    // How the sample comes out: CR LF and the bare LF both break the line, the bare CR between a
    // and b vanishes and gives "ab", the three box characters become "+-+", and the text stops at
    // Ctrl-Z, so "хвост" is gone.
    const QString expected = QStringLiteral("Привет\nмир\nab\n+-+\nконец");
    QCOMPARE(StateOf(page.get()), (DocumentState{expected, path, Caption("dos.txt"), false}));
    QVERIFY(!QFile::exists(tempwin));

    // Save writes the text back to the DOS file, now in code page 1251.
    QTest::keyClick(page->reOutput, Qt::Key_End, Qt::ControlModifier);
    TypeText(page->reOutput, QStringLiteral("!"));
    {
        ModalScript script;
        page->Save1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    // Saving does not restore the old bytes. The bare LF after "мир" is now CR LF like the others,
    // and the dropped CR, the box characters and the tail behind Ctrl-Z stay lost.
    QCOMPARE(ReadBytes(path), Cp1251(QStringLiteral("Привет\r\nмир\r\nab\r\n+-+\r\nконец!")));
    QCOMPARE(page->windowTitle(), Caption("dos.txt"));

    // Windows text and "all files" take the bytes as they are, unconverted.
    WriteBytes(path, dos);
    QString raw = QString::fromStdU16String(DecodeCp1251(dos.toStdString()));
    // The pairs have to go first: replacing single CRs before them would turn each CR LF into two
    // line breaks. Unlike in the DOS reading, a bare CR breaks the line here, so a and b end up on
    // separate lines.
    raw.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (int fileType : {0, 3}) {
        ModalScript script({AcceptFile(path, fileType)});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(page->EditorText(), raw);
        QVERIFY(!Modified(page.get()));
    }
}

// Opens the same one-byte file twice and names the file type only the first time. The byte 80
// reads as a different letter in each code page, so the text shows which conversion was really
// used, whatever the dialog displays.
void TestDocument::fileTypeKeptBetweenOpens() {
    ScopedCurrentDir cwd;
    WriteBytes(cwd.file("a.txt"), "\x80");  // А in 866, Ђ in 1251
    WriteBytes(cwd.file("README"), "no dot");
    auto page = NewMainPage();
    QStringList captions;
    QStringList allFilesPatterns;
    // Runs inside the open dialog, before the answer that accepts it. A failing QVERIFY leaves
    // only this lambda, but Qt Test still marks the test as failed.
    auto look = [&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QVERIFY(dialog != nullptr);
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(combo != nullptr);
        for (int i = 0; i < combo->count(); ++i) {
            captions << combo->itemText(i);
        }
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Открытие файла"));
        QCOMPARE(combo->currentIndex(), 0);  // the first time
        // Selecting "all files" makes the dialog hand its patterns to the file system model, where
        // the next line reads them. Outside Windows "*.*" matches only names with a dot, so README
        // would be hidden by it; the model must hold "*".
        dialog->selectNameFilter(dialog->nameFilters().value(3));
        allFilesPatterns = dialog->findChild<QFileSystemModel*>()->nameFilters();
    };
    {
        // The inspection leaves the dialog on "all files"; the 1 given here then chooses DOS text,
        // and that is the type the second opening has to start with.
        ModalScript script({Inspect(look, AcceptFile(cwd.file("a.txt"), 1))});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    QCOMPARE(captions, QStringList({"Текстовый файл Windows (*.txt)", "Текстовый файл DOS (*.txt)",
                                    "Текстовый файл UTF-8 (*.txt)", "Все файлы (*.*)"}));
    QCOMPARE(allFilesPatterns, QStringList({"*"}));  // names without a dot are listed too
    QCOMPARE(page->EditorText(), QStringLiteral("А"));

    // No valid index is -1, so the comparison below also fails if the dialog never appeared.
    int typeOnSecondOpen = -1;
    auto second = [&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QVERIFY(dialog != nullptr);
        typeOnSecondOpen =
            dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentIndex();
    };
    {
        // AcceptFile without a type leaves the dialog's choice alone, so the file is read with
        // whatever type was kept.
        ModalScript script({Inspect(second, AcceptFile(cwd.file("a.txt")))});
        page->Open1->trigger();
    }
    QCOMPARE(typeOnSecondOpen, 1);
    QCOMPARE(page->EditorText(), QStringLiteral("А"));  // converted again
}

// The text column is what the editor must show after the answer. The empty text of the Cancel row
// marks that the earlier document has to stay.
void TestDocument::dosTypeOnAUtf8File_data() {
    QTest::addColumn<int>("button");    // 0: Enter, the default
    QTest::addColumn<QString>("text");  // empty: the document as it was
    const QByteArray utf8 = QStringLiteral("Щука").toUtf8();
    QTest::newRow("Yes: read as UTF-8") << int{QMessageBox::Yes} << QStringLiteral("Щука");
    QTest::newRow("Enter: read as UTF-8") << 0 << QStringLiteral("Щука");
    // DecodeDosText writes into a buffer supplied by the caller and returns the length it used, so
    // the buffer is made large first and cut afterwards. "Щука" is 8 bytes in UTF-8, which gives
    // room for 16 characters.
    std::u16string dos(utf8.size() * 2, u'\0');
    dos.resize(DecodeDosText(utf8.toStdString(), dos.data()));
    QTest::newRow("No: read as DOS") << int{QMessageBox::No} << QString::fromStdU16String(dos);
    QTest::newRow("Cancel: nothing opened") << int{QMessageBox::Cancel} << QString();
}

// The DOS type kept from the last Open meets a UTF-8 file: the window says so
// and offers UTF-8; a DOS reading is never saved back over the UTF-8 file
// without a name chosen anew.
void TestDocument::dosTypeOnAUtf8File() {
    // Opens a real DOS file first so that the type is kept, then a UTF-8 file without naming a
    // type. The bytes 80 81 cannot begin a UTF-8 text, so the first file raises no question.
    QFETCH(int, button);
    QFETCH(QString, text);
    ScopedCurrentDir cwd;
    WriteBytes(cwd.file("dos.txt"), "\x80\x81");  // АБ in 866
    const QByteArray utf8 = QStringLiteral("Щука").toUtf8();
    WriteBytes(cwd.file("utf8.txt"), utf8);
    auto page = NewMainPage();
    {
        ModalScript script({AcceptFile(cwd.file("dos.txt"), 1)});
        page->Open1->trigger();
        QCOMPARE(script.seen(), QStringList({"dlOpenSourceFile"}));  // no question
    }
    QCOMPARE(page->EditorText(), QStringLiteral("АБ"));
    QString question;
    {
        // Button 0 stands for pressing Enter in the box instead of a given button, which tests
        // what the default button is. The question's text is copied out during the inspection,
        // while the box still exists.
        ModalScript script(
            {AcceptFile(cwd.file("utf8.txt")),
             Inspect([&](QWidget* box) { question = MessageBoxText(box); },
                     button != 0 ? Press(button)
                                 : [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); })});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    QVERIFY2(question.contains(QStringLiteral("UTF-8")), qPrintable(question));
    if (text.isEmpty()) {
        QCOMPARE(page->EditorText(), QStringLiteral("АБ"));
        QCOMPARE(FileName, cwd.file("dos.txt"));
        return;
    }
    QCOMPARE(page->EditorText(), text);
    QCOMPARE(FileName, cwd.file("utf8.txt"));
    QVERIFY(!Modified(page.get()));
    // Goes in at the cursor, which is at the start of a freshly opened text; hence "!" stands
    // before the word in the comparison at the end.
    page->reOutput->insertPlainText(QStringLiteral("!"));
    if (button == QMessageBox::No) {
        // Ctrl+S asks for a name, and then whether to replace the file.
        ModalScript script({AcceptFile(cwd.file("utf8.txt")), Press(QMessageBox::No), Reject()});
        page->Save1->trigger();
        QCOMPARE(script.seen().value(0), QStringLiteral("dlSaveResult"));
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(ReadBytes(cwd.file("utf8.txt")), utf8);
        return;
    }
    // For Yes and Enter the document is UTF-8 like its file, so Save writes at once. The empty
    // script would show any window in seen().
    ModalScript script;
    page->Save1->trigger();
    QCOMPARE(script.seen(), QStringList());
    QCOMPARE(ReadBytes(cwd.file("utf8.txt")), "!" + utf8);
}

// Three kinds of name by two file types give six rows, since the DOS type goes through a
// conversion that the Windows type does not need.
void TestDocument::openFailureKeepsTheDocument_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("kind");  // what has the name: nothing, a FIFO, a device
    for (const char* kind : {"missing", "fifo", "device"}) {
        QTest::addRow("Windows text, %s", kind) << 0 << kind;
        QTest::addRow("DOS text, %s", kind) << 1 << kind;
    }
}

void TestDocument::openFailureKeepsTheDocument() {
    QFETCH(int, fileType);
    QFETCH(QString, kind);
    ScopedCurrentDir cwd;
    const QString missing = cwd.file(kind + ".txt");
    QString expected = "Cannot open file " + missing + ".";
    // A FIFO without a writer, or a device without end, used to hang the window.
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(missing).constData(), 0600), 0);
    } else if (kind == "device") {
        // Making a device node takes privileges, so without them the two device rows are skipped
        // rather than failed.
        if (::mknod(QFile::encodeName(missing).constData(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
            QSKIP("only root may make a device node");
        }
    }
    if (kind != "missing") {
        expected = "Cannot open file " + missing + ": it is not a regular file.";
    }
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("abc"));
    // Typing set the modified flag. Left on, it would bring up the save question before the open
    // dialog, and the prepared answers would no longer fit the windows.
    page->reOutput->document()->setModified(false);
    const DocumentState before = StateOf(page.get());
    {
        // Two windows are expected: the dialog naming the bad file, then the error message, which
        // is closed with Ok.
        ModalScript script({AcceptFile(missing, fileType), Press(QMessageBox::Ok)});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(script.texts(), QStringList({expected}));
    }
    QCOMPARE(StateOf(page.get()), before);
    // A DOS reading that fails must not leave its converted file behind in the temporary folder
    // either.
    QVERIFY(!QFile::exists(platform::GetTempPath() + QStringLiteral("tempwin.vdx")));
}

// One long run in which each step starts from the document the last one left: untitled, then
// письмо.txt, then old.txt. The steps cannot be reordered without changing the expected bytes.
void TestDocument::saveAndSaveAs() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("раз"));
    QTest::keyClick(page->reOutput, Qt::Key_Return);
    TypeText(page->reOutput, QStringLiteral("два"));

    // Save As with a name typed without an extension gets ".txt".
    QString title;
    {
        ModalScript script({Inspect([&](QWidget* widget) { title = widget->windowTitle(); },
                                    AcceptFile(cwd.file("письмо"), 0))});
        page->Save1->trigger();  // untitled: Save is Save As
        QCOMPARE(script.unexpected(), QStringList());
    }
    QCOMPARE(title, QStringLiteral("Сохранение файла"));
    const QString letter = cwd.file("письмо.txt");
    QCOMPARE(ReadBytes(letter), Cp1251(QStringLiteral("раз\r\nдва")));
    QCOMPARE(StateOf(page.get()),
             (DocumentState{"раз\nдва", letter, Caption("письмо.txt"), false}));

    // Save of a named text: no dialog, the caption stays.
    TypeText(page->reOutput, QStringLiteral("три"));
    QVERIFY(Modified(page.get()));
    {
        ModalScript script;
        page->Save1->trigger();
        QCOMPARE(script.seen(), QStringList());
    }
    QCOMPARE(ReadBytes(letter), Cp1251(QStringLiteral("раз\r\nдватри")));
    QCOMPARE(StateOf(page.get()),
             (DocumentState{"раз\nдватри", letter, Caption("письмо.txt"), false}));

    // The toolbar's button always asks for a name. An existing file is
    // replaced only after a question, whose No (and Enter) keeps it and
    // returns to the dialog.
    WriteBytes(cwd.file("old.txt"), "old");
    // Yes has to come last, because it overwrites old.txt while the two rounds before it expect
    // "old" there. The value Cancel is only a label in this loop: its round presses Enter and
    // never a Cancel button.
    for (int press : {int{QMessageBox::No}, int{QMessageBox::Cancel}, int{QMessageBox::Yes}}) {
        std::vector<ModalAnswer> answers{AcceptFile(cwd.file("old.txt"))};
        if (press == QMessageBox::Cancel) {
            // Enter: the question's default button.
            answers.push_back([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        } else {
            answers.push_back(Press(press));
        }
        // A refused replacement returns to the file dialog, which then needs an answer of its own.
        // So No and Enter take three answers and Yes takes two.
        if (press != QMessageBox::Yes) {
            answers.push_back(Reject());
        }
        ModalScript script(answers);
        page->sbSaveFileAction->trigger();
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(script.answered(), static_cast<int>(answers.size()));
        QCOMPARE(script.seen().value(0), QStringLiteral("dlSaveResult"));
        QCOMPARE(ReadBytes(cwd.file("old.txt")), press == QMessageBox::Yes
                                                     ? Cp1251(QStringLiteral("раз\r\nдватри"))
                                                     : QByteArray("old"));
    }
    QCOMPARE(page->windowTitle(), Caption("old.txt"));

    // Cancelling the save dialog changes nothing.
    TypeText(page->reOutput, QStringLiteral("!"));
    // Taken after the "!" was typed, so the flag is set in the snapshot, and a cancelled Save As
    // must not clear it.
    const DocumentState before = StateOf(page.get());
    {
        ModalScript script({Reject()});
        page->SaveAs1->trigger();
    }
    QCOMPARE(StateOf(page.get()), before);
    QCOMPARE(ReadBytes(cwd.file("old.txt")), Cp1251(QStringLiteral("раз\r\nдватри")));
}

// Each of the two lines holds the values 1 to 255 without CR and LF, 253 bytes, so the file is 510
// bytes with its line ends. Zero is left out. The set includes 1A, which ends a DOS text but must
// not end this one.
void TestDocument::allByteValuesSurviveOpenAndSave() {
    ScopedCurrentDir cwd;
    QByteArray line;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            line.append(static_cast<char>(b));
        }
    }
    const QByteArray bytes = line + "\r\n" + line + "\r\n";
    const QString path = cwd.file("all.bin");
    WriteBytes(path, bytes);
    auto page = NewMainPage();
    {
        // Type 3 is "all files", which takes the bytes without the DOS conversion.
        ModalScript script({AcceptFile(path, 3)});
        page->Open1->trigger();
    }
    QVERIFY(!Modified(page.get()));
    // With the file gone, the bytes compared at the end can only come from the new save. It also
    // means that Save has to write a text that was not modified.
    QFile::remove(path);
    {
        ModalScript script;
        page->Save1->trigger();
        QCOMPARE(script.seen(), QStringList());  // no question: every character fits
    }
    QCOMPARE(ReadBytes(path), bytes);
}

// Each row pairs an encoding with a line end. The text column always has plain LF and no byte
// order mark, so these must be remembered apart from the text to be written again. The row "1251,
// CR LF" has no final line end, and none may be added.
void TestDocument::documentsKeepTheirFormat_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("fileType");  // in the open dialog
    QTest::addColumn<QString>("text");
    const QByteArray shchuka = QStringLiteral("Щука").toUtf8();
    QTest::newRow("UTF-8, LF") << shchuka + "\nёж\n" << 0 << QStringLiteral("Щука\nёж\n");
    QTest::newRow("UTF-8, CR LF") << shchuka + "\r\n" << 0 << QStringLiteral("Щука\n");
    QTest::newRow("UTF-8 with BOM, LF") << "\xEF\xBB\xBF" + shchuka + "\n"
                                        << 0 << QStringLiteral("Щука\n");
    QTest::newRow("UTF-8, CR") << shchuka + "\ra\r" << 0 << QStringLiteral("Щука\na\n");
    QTest::newRow("1251, CR LF") << Cp1251(QStringLiteral("Щука\r\nёж")) << 0
                                 << QStringLiteral("Щука\nёж");
    QTest::newRow("1251, LF") << Cp1251(QStringLiteral("Щука\n")) << 0 << QStringLiteral("Щука\n");
    QTest::newRow("UTF-8 as all files") << shchuka + "\n" << 3 << QStringLiteral("Щука\n");
    QTest::newRow("UTF-8 type, BOM")
        << QByteArray("\xEF\xBB\xBFok\n") << 2 << QStringLiteral("ok\n");
}

// Opened through the dialog, shown right, saved unchanged byte for byte.
void TestDocument::documentsKeepTheirFormat() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, fileType);
    QFETCH(QString, text);
    ScopedCurrentDir cwd;
    const QString path = cwd.file("doc.txt");
    WriteBytes(path, bytes);
    auto page = NewMainPage();
    {
        ModalScript script({AcceptFile(path, fileType)});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    QCOMPARE(page->EditorText(), text);
    QFile::remove(path);
    {
        ModalScript script;
        page->Save1->trigger();
        QCOMPARE(script.seen(), QStringList());
    }
    QCOMPARE(ReadBytes(path), bytes);
}

// Follows the document's encoding through Save, Save As, Open and New. The type numbers differ
// between the dialogs: UTF-8 is 1 when saving but 2 when opening, where 1 is DOS text.
void TestDocument::utf8FileTypes() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QStringList saveTypes;
    auto look = [&](QWidget* widget) {
        auto* combo = widget->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(combo != nullptr);
        for (int i = 0; i < combo->count(); ++i) {
            saveTypes << combo->itemText(i);
        }
    };
    // A new document: code page 1251 with CR LF, as always.
    TypeText(page->reOutput, QStringLiteral("Ж"));
    page->reOutput->insertPlainText(QStringLiteral("\nж"));
    {
        ModalScript script({Inspect(look, AcceptFile(cwd.file("new.txt"), 0))});
        page->Save1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    QCOMPARE(saveTypes, QStringList({"Текстовый файл Windows-1251 (*.txt)",
                                     "Текстовый файл UTF-8 (*.txt)", "Все файлы (*.*)"}));
    QCOMPARE(ReadBytes(cwd.file("new.txt")), Cp1251(QStringLiteral("Ж\r\nж")));

    // Save As with the UTF-8 type: UTF-8 with LF, and Save keeps it so.
    {
        // Type 1 is UTF-8 in the save dialog. The name has no extension, and the file is then
        // looked for as utf8.txt.
        ModalScript script({AcceptFile(cwd.file("utf8"), 1)});
        page->SaveAs1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    QCOMPARE(ReadBytes(cwd.file("utf8.txt")), QStringLiteral("Ж\nж").toUtf8());
    page->reOutput->insertPlainText(QStringLiteral("\n☺"));
    {
        ModalScript script;
        page->Save1->trigger();
        QCOMPARE(script.seen(), QStringList());  // UTF-8 holds every character
    }
    QCOMPARE(ReadBytes(cwd.file("utf8.txt")), QStringLiteral("Ж\nж\n☺").toUtf8());

    // The dialog starts on the document's own encoding; the Windows-1251 type
    // writes a UTF-8 document in code page 1251, with CR LF.
    page->reOutput->undo();
    // Overwritten at each opening of the dialog: 1 while the document is UTF-8, then 0 once it has
    // been saved as Windows-1251. The second dialog is opened just to read this and is dismissed.
    int startType = -1;
    auto start = [&](QWidget* widget) {
        startType = widget->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentIndex();
    };
    {
        ModalScript script({Inspect(start, AcceptFile(cwd.file("cp1251.txt"), 0))});
        page->SaveAs1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    QCOMPARE(startType, 1);
    QCOMPARE(ReadBytes(cwd.file("cp1251.txt")), Cp1251(QStringLiteral("Ж\r\nж")));
    {
        ModalScript script({Inspect(start, Reject())});
        page->SaveAs1->trigger();
    }
    QCOMPARE(startType, 0);

    // The UTF-8 open type reads a plain ASCII file as UTF-8 with its CR LF, so
    // what is typed into it is saved as UTF-8.
    WriteBytes(cwd.file("ascii.txt"), "a\r\nb");
    {
        ModalScript script({AcceptFile(cwd.file("ascii.txt"), 2)});
        page->Open1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
    }
    // The cursor is moved because an opened text has it at the start. The added line break is
    // saved as CR LF, as the file had it, and only the letter shows the encoding.
    page->reOutput->moveCursor(QTextCursor::End);
    page->reOutput->insertPlainText(QStringLiteral("\nЖ"));
    page->Save1->trigger();
    QCOMPARE(ReadBytes(cwd.file("ascii.txt")), "a\r\nb\r\n" + QStringLiteral("Ж").toUtf8());

    // New starts over in code page 1251.
    page->New1->trigger();
    page->reOutput->insertPlainText(QStringLiteral("Ж\n"));
    {
        ModalScript script({AcceptFile(cwd.file("again.txt"), 0)});
        page->Save1->trigger();
    }
    QCOMPARE(ReadBytes(cwd.file("again.txt")), Cp1251(QStringLiteral("Ж\r\n")));
}

// The keys tell the test how to make the target unwritable. In the "full-disk-" rows the number at
// the end is the count of bytes left free.
void TestDocument::failedWriteKeepsEverything_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a folder of that name") << "folder";
    QTest::newRow("a path under a regular file") << "under-file";
    QTest::newRow("a read-only folder") << "read-only";
    QTest::newRow("a full device") << "dev-full";
    QTest::newRow("the file size limit reached, as on a full disk") << "size-limit";
    // Texts under Qt's write buffer, which used to fail only at the final flush.
    QTest::newRow("a FIFO no one reads") << "fifo";
    QTest::newRow("a full disk, a short text") << "full-disk-0";
    QTest::newRow("4 kB left on the disk, an 8 kB text") << "full-disk-4096";
}

// Prepares a target that cannot be written, tries to save to it, and expects one message and an
// otherwise untouched document. The preparation differs by row, while the checks are shared as far
// as the row has an old file to protect.
void TestDocument::failedWriteKeepsEverything() {
    QFETCH(QString, how);
    ScopedCurrentDir cwd;
    QString target = cwd.file("doc.txt");
    const QByteArray old = "old content";
    QString text = QStringLiteral("новый текст");
    QString unmount;
    // QVERIFY and QCOMPARE return from the test on failure, so the unmounting is left to a guard
    // that runs on every way out. Declared after cwd, it runs before cwd is destroyed. MNT_DETACH
    // lets it work even if something on the disk is still open.
    const auto unmountAtEnd = qScopeGuard([&] {
        if (!unmount.isEmpty()) {
            ::umount2(QFile::encodeName(unmount).constData(), MNT_DETACH);
        }
    });
    if (how == "folder") {
        QVERIFY(QDir(cwd.path()).mkdir("doc.txt"));
    } else if (how == "under-file") {
        WriteBytes(cwd.file("plain"), old);
        target = cwd.file("plain/doc.txt");
    } else if (how == "read-only") {
        // Permissions do not hold root back, so the save would succeed and the row would prove
        // nothing.
        if (::geteuid() == 0) {
            QSKIP("root writes into read-only folders; the other rows fail writes for root too");
        }
        QVERIFY(QDir(cwd.path()).mkdir("ro"));
        target = cwd.file("ro/doc.txt");
        WriteBytes(target, old);
        // Reading and entering stay allowed, so the old file can still be compared, but no new
        // entry can be made in the folder. The file's own permissions are not changed.
        QVERIFY(QFile::setPermissions(cwd.file("ro"), QFile::ReadOwner | QFile::ExeOwner));
    } else if (how == "dev-full") {
        if (!QFileInfo(QStringLiteral("/dev/full")).exists()) {
            QSKIP("no /dev/full here");
        }
        target = QStringLiteral("/dev/full");
    } else if (how == "fifo") {
        // Opening it for writing used to wait for a reader, freezing the window.
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (how.startsWith("full-disk")) {
        const QString disk = cwd.file("disk");
        QVERIFY(QDir().mkdir(disk));
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0) {
            QSKIP("mounting a small file system needs root");
        }
        // Set only after the mount has succeeded. From here on a non-empty value means both that
        // there is something to unmount and that the disk's contents are to be checked.
        unmount = disk;
        target = disk + "/doc.txt";
        // The old file must be written before the filler takes the rest of the space.
        WriteBytes(target, old);
        // mid(10) cuts off "full-disk-" and leaves the number: 0 for the first of these rows, 4096
        // for the second. The second gets a text of 8192 letters, so that its beginning fits and
        // its end does not.
        FillDisk(disk + "/filler", how.mid(10).toLongLong());
        if (how != "full-disk-0") {
            text = QString(8 * 1024, QLatin1Char('x'));
        }
    } else {
        WriteBytes(target, old);
        // 20000 characters lie well above the limit of 4096 bytes set below, so the write is
        // stopped partway through.
        text = QString(20000, QLatin1Char('x'));
    }

    auto page = NewMainPage();
    page->LoadEditorText(text);
    // Typing marks the text as modified, so the snapshot can show that a failed save does not
    // clear the flag. The name is set directly, which lets Save go to the target without a dialog.
    TypeText(page->reOutput, QStringLiteral("!"));
    page->SetDocumentName(target);
    const DocumentState before = StateOf(page.get());

    rlimit savedLimit{};
    if (how == "size-limit") {
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write return an error instead, as a full disk does. Only the soft limit is
        // lowered, because a process may raise that again up to the hard one.
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
        rlimit small = savedLimit;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // Results are copied out and compared only after the limit is lifted. It applies to the whole
    // process, and a comparison that fails returns at once and would leave it in force for the
    // tests that follow.
    QStringList texts;
    QStringList unexpected;
    {
        ModalScript script({Press(QMessageBox::Ok)});
        page->Save1->trigger();
        texts = script.texts();
        unexpected = script.unexpected();
    }
    if (how == "size-limit") {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit);
    }
    QCOMPARE(unexpected, QStringList());
    // Whatever the cause, there is the same single message, naming the target.
    QCOMPARE(texts, QStringList({ExceptionDisplayText("Cannot create file " + target)}));
    QCOMPARE(StateOf(page.get()), before);
    // Only these rows had a file with old content at the target. In the others the name belongs to
    // a folder, a device or a FIFO, or lies under a regular file.
    if (how == "read-only" || how == "size-limit" || !unmount.isEmpty()) {
        QCOMPARE(ReadBytes(target), old);
    }
    if (!unmount.isEmpty()) {
        // Hidden files are listed too, so a half-written file under a dot name would be noticed.
        // The order is by name, the default of entryList.
        QCOMPARE(QDir(unmount).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"doc.txt", "filler"}));
    }
    if (how == "read-only") {
        // Write permission on the folder is needed again before its contents can be deleted.
        QFile::setPermissions(cwd.file("ro"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Nothing left behind beside the file.
    QStringList left = QDir(cwd.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // Both names were made by the test itself in some rows; removing a name that is not in the
    // list does nothing.
    left.removeAll("plain");
    left.removeAll("doc.txt");
    QCOMPARE(left, QStringList());
    if (how == "dev-full") {
        // A save that puts a new file in place of the old name would turn the device into a
        // regular file.
        QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());  // still the device
    }
}

void TestDocument::charactersOutsideCp1251AskFirst_data() {
    QTest::addColumn<int>("button");        // 0: Enter, the default
    QTest::addColumn<QByteArray>("saved");  // empty: nothing saved
    QTest::newRow("Yes: saved as UTF-8")
        << int{QMessageBox::Yes} << QStringLiteral("Жук ☺ 😀").toUtf8();
    QTest::newRow("Enter: saved as UTF-8") << 0 << QStringLiteral("Жук ☺ 😀").toUtf8();
    // The emoji is two UTF-16 units but one character, so exactly one question mark is expected
    // for it, as for ☺.
    QTest::newRow("No: saved with ?") << int{QMessageBox::No} << Cp1251(QStringLiteral("Жук ? ?"));
    QTest::newRow("Cancel: nothing saved") << int{QMessageBox::Cancel} << QByteArray();
}

// The document is named before the text is typed, so Save goes straight to the encoding question
// without a file dialog. The same run checks the window's caption, its buttons, its default button
// and the bytes that result.
void TestDocument::charactersOutsideCp1251AskFirst() {
    QFETCH(int, button);
    QFETCH(QByteArray, saved);
    ScopedCurrentDir cwd;
    const QString path = cwd.file("doc.txt");
    WriteBytes(path, "old");
    auto page = NewMainPage();
    page->SetDocumentName(path);
    TypeText(page->reOutput, QStringLiteral("Жук ☺ "));
    page->reOutput->insertPlainText(QStringLiteral("😀"));  // pasted: keys give no such character
    const DocumentState before = StateOf(page.get());
    QString caption;
    QStringList buttons;
    // Collects the caption and all button texts while the box is open, since they are compared
    // only after it has been answered.
    auto look = [&](QWidget* box) {
        caption = box->windowTitle();
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            buttons << b->text();
        }
    };
    {
        ModalScript script({Inspect(
            look, button != 0 ? Press(button)
                              : [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); })});
        page->Save1->trigger();
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(script.answered(), 1);
    }
    QCOMPARE(caption, kAppTitle);
    // The three ways are named on their buttons.
    QVERIFY2(buttons.contains(QStringLiteral("Сохранить в UTF-8")), qPrintable(buttons.join('|')));
    if (saved.isEmpty()) {
        QCOMPARE(ReadBytes(path), QByteArray("old"));
        // The snapshot was taken after typing, so Cancel must leave the text, the name and the
        // modified flag as they were.
        QCOMPARE(StateOf(page.get()), before);
        return;
    }
    QCOMPARE(ReadBytes(path), saved);
    QVERIFY(!Modified(page.get()));
    // Saved as UTF-8, the document stays UTF-8: the next Save asks nothing.
    if (button != QMessageBox::No) {
        // A line break shows the line ends as well. The answer changes only the encoding: CR LF
        // stays, whereas choosing the UTF-8 type in Save As gives LF.
        page->reOutput->insertPlainText(QStringLiteral("\n"));
        ModalScript script;
        page->Save1->trigger();
        QCOMPARE(script.seen(), QStringList());
        QCOMPARE(ReadBytes(path), saved + "\r\n");  // a new document's line ends: CR LF
    }
}

// An answer of 0 means that no question is expected. The question belongs only to a file dropped
// on a modified text.
void TestDocument::dropOnTheEditor_data() {
    QTest::addColumn<QString>("what");   // file, text, remote (a list of non-local addresses)
    QTest::addColumn<bool>("modified");  // the document before the drop
    QTest::addColumn<int>("answer");     // to the save question
    QTest::newRow("a file") << "file" << false << 0;
    QTest::newRow("a file on a modified text, No") << "file" << true << int{QMessageBox::No};
    QTest::newRow("a file on a modified text, Cancel")
        << "file" << true << int{QMessageBox::Cancel};
    QTest::newRow("text") << "text" << false << 0;
    QTest::newRow("addresses only") << "remote" << false << 0;
}

// A file dropped from a file manager opens (after the save question); text
// dropped is inserted; a list of addresses is no text.
void TestDocument::dropOnTheEditor() {
    QFETCH(QString, what);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    ScopedCurrentDir cwd;
    const QString path = cwd.file("dropped.txt");
    WriteBytes(path, QStringLiteral("Щука\n").toUtf8());
    auto page = NewMainPage();
    page->LoadEditorText(QStringLiteral("было"));
    page->reOutput->document()->setModified(modified);
    const DocumentState before = StateOf(page.get());

    // The events only point to the data and do not own it, so it has to outlive the last of them
    // and is deleted by the test itself.
    auto* data = new QMimeData;
    if (what == "file") {
        data->setUrls({QUrl::fromLocalFile(path)});
        // With both kinds on offer the file has to win; otherwise its address would be inserted
        // into the text.
        data->setText(QUrl::fromLocalFile(path).toString());  // as file managers also offer
    } else if (what == "text") {
        data->setText(QStringLiteral("новое "));
    } else {
        // QMimeData also offers addresses as text when no text was set, so an editor that only
        // asks for text would insert this one.
        data->setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
    }
    // In a scroll area the mouse and drag events go to the viewport and not to the editor widget
    // itself.
    QWidget* viewport = page->reOutput->viewport();
    // Close to the top left corner, so dropped text goes in before the first character: "новое "
    // and "было" give "новое было".
    const QPoint at(2, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QCOMPARE(move.isAccepted(), what != "remote");
    // Set up before the drop and kept through the wait below, so a save question is answered
    // whether it comes during the drop or shortly after it.
    ModalScript script(answer != 0 ? std::vector<ModalAnswer>{Press(answer)}
                                   : std::vector<ModalAnswer>{});
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // Lets the event loop run, so that work put off until after the drop is finished before the
    // checks.
    QTest::qWait(100);
    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.answered(), answer != 0 ? 1 : 0);
    if (what == "file" && answer != QMessageBox::Cancel) {
        QCOMPARE(StateOf(page.get()),
                 (DocumentState{"Щука\n", path, Caption("dropped.txt"), false}));
    } else if (what == "text") {
        QCOMPARE(page->EditorText(), QStringLiteral("новое было"));
    } else {
        // Left for the cancelled file and for the addresses. For the latter the drop was sent
        // although the move had been refused, and it must still do nothing.
        QCOMPARE(StateOf(page.get()), before);
    }
    delete data;
}

// The middle row is long enough to need several pages. In the last one lines is 1, but the test
// replaces that line with one of 60 words.
void TestDocument::printToPdf_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("wrapOff");
    QTest::newRow("empty text right after New") << 0 << false;
    QTest::newRow("long text") << 300 << false;
    // The page wraps what the editor lets run on.
    QTest::newRow("one long line, word wrap off") << 1 << true;
}

// Prints into a PDF through the real print dialog and reads it back with two outside programs:
// pdfinfo for the title and page count, pdftotext for the words.
void TestDocument::printToPdf() {
    QFETCH(int, lines);
    QFETCH(bool, wrapOff);
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdfinfo.isEmpty() || pdftotext.isEmpty()) {
        QSKIP("poppler-utils (pdfinfo, pdftotext) not installed");
    }
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QStringList text;
    for (int i = 1; i <= lines; ++i) {
        text << QStringLiteral("строка %1").arg(i);
    }
    QStringList words;
    if (wrapOff) {
        for (int i = 1; i <= 60; ++i) {
            words << QStringLiteral("слово%1").arg(i);
        }
        text = QStringList{words.join(QLatin1Char(' '))};
        page->miWrap->trigger();
        // The menu item is a switch, so this makes sure that it turned wrapping off and not on.
        QCOMPARE(page->reOutput->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
    if (lines > 0) {
        page->LoadEditorText(text.join('\n'));
        page->SetDocumentName(cwd.file("длинный.txt"));
    } else {
        page->New1->trigger();
    }
    const QString pdf = cwd.file("out.pdf");
    // Set before the dialog opens, so that its Ok prints into the file.
    page->PrintSetup().setOutputFormat(QPrinter::PdfFormat);
    page->PrintSetup().setOutputFileName(pdf);
    {
        ModalScript script({Press(QDialogButtonBox::Ok)});
        page->Print1->trigger();
        QCOMPARE(script.seen(), QStringList({"PrintDialog1"}));
        QCOMPARE(script.unexpected(), QStringList());
    }
    QVERIFY(QFile::exists(pdf));

    const QString info = Run(pdfinfo, {pdf});
    // Multiline mode lets ^ and $ match at each line of the output. If there is no title the
    // capture is empty and the comparison fails.
    const QString title =
        QRegularExpression("^Title:\\s*(.*)$", QRegularExpression::MultilineOption)
            .match(info)
            .captured(1)
            .trimmed();
    QCOMPARE(title, page->windowTitle());
    const int pages = QRegularExpression("^Pages:\\s*(\\d+)", QRegularExpression::MultilineOption)
                          .match(info)
                          .captured(1)
                          .toInt();

    if (lines == 0) {
        QCOMPARE(pages, 1);
        return;
    }
    if (wrapOff) {
        // simplified() turns line breaks and runs of spaces into single spaces, so the words
        // compare equal wherever the page wrapped them, while a word cut off at the margin would
        // be missed.
        const QString printed = Run(pdftotext, {pdf, "-"}).simplified();
        QCOMPARE(printed, words.join(QLatin1Char(' ')));
        return;
    }
    // As many pages as the lines need at the editor's line height over the
    // printable area, give or take the layout's rounding.
    const QFontMetricsF metrics(page->reOutput->document()->defaultFont());
    // Inches times the window's dots per inch gives the page height in the same pixels as the font
    // metrics.
    const qreal pageHeight = page->Printer->pageRect(QPrinter::Inch).height() * page->logicalDpiY();
    // The inner floor is the number of whole lines on a page. height() leaves out the leading
    // between lines and lineSpacing() includes it, so the first gives the smaller page count. If
    // 60 and 55 lines fitted, 300 lines would need 5 or 6 pages, and 5 to 7 would be accepted.
    const int tight =
        static_cast<int>(std::ceil(lines / std::floor(pageHeight / metrics.height())));
    const int loose =
        static_cast<int>(std::ceil(lines / std::floor(pageHeight / metrics.lineSpacing())));
    QVERIFY2(pages >= tight && pages <= loose + 1,
             qPrintable(QString("pages %1, expected %2..%3").arg(pages).arg(tight).arg(loose + 1)));
    // On a single page the checks below would say nothing about the passage from one page to the
    // next.
    QVERIFY(pages > 1);

    // Every line once, in order, page after page, and nothing else (no page numbers).
    const QString printed = Run(pdftotext, {"-layout", pdf, "-"});
    // pdftotext ends each page with a form feed. The empty part after the last one is skipped, so
    // the number of parts must equal the page count.
    const QStringList pageTexts = printed.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    QStringList seen;
    for (const QString& pageText : pageTexts) {
        const QStringList pageLines = pageText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!pageLines.isEmpty());
        for (const QString& line : pageLines) {
            // Blank lines and the spaces that -layout puts in for the margin are dropped; what
            // remains must equal the 300 lines in order.
            if (!line.trimmed().isEmpty()) {
                seen << line.trimmed();
            }
        }
    }
    QCOMPARE(seen, text);
}

// Supplies main() with an application object and runs the class. The .moc file is included after
// it because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestDocument)
#include "test_document.moc"

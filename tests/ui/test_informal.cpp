// The way back for informal Latin in the window: Ctrl+R with a table reads
// the text word by word, the close calls are marked, and Alt+Down or the
// context menu gives a marked word its other readings, each an ordinary step
// of the editor's undo.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "tests/ui/support/fixture.h"
#include "ui/informal_marks.h"
#include "ui/mainpage.h"
#include "ui/statusline.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

const QString kLatin = QStringLiteral(
    "Privet, SHCHAS budu. On kurit, a svoi dela brosil. iPhone i https://example.org");
const QString kRussian =
    QStringLiteral("Привет, ЩАС буду. Он курить, а свои дела бросил. iPhone и https://example.org");

QString WithWord(const QString& word) {
    QString text = kRussian;
    return text.replace(QStringLiteral("курить"), word);
}

void Key(TfmMainPage* page, int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(page->reOutput, static_cast<Qt::Key>(key), modifiers);
}

int MarkedWords(TfmMainPage* page) {
    return page->InformalMarks == nullptr ? 0 : page->InformalMarks->count();
}

void PutCaret(TfmMainPage* page, int position) {
    QTextCursor caret = page->reOutput->textCursor();
    caret.setPosition(position);
    page->reOutput->setTextCursor(caret);
}

}  // namespace

class TestInformal : public QObject {
    Q_OBJECT

private slots:
    void reverseReadsInformalLatin();
    void markedWordCyclesAndUndoes();
    void contextMenuOffersTheOtherReading();
    void trayItemReadsTheClipboardBack();
    void loneSurrogatesStayWhereTheyWere();
};

void TestInformal::reverseReadsInformalLatin() {
    ScopedCurrentDir cwd;
    WriteBytes(cwd.settingsFile(), QByteArray("\x01"
                                              "Default Assignment"));
    auto page = NewMainPage();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->reOutput->setFocus();
    page->LoadEditorText(kLatin);
    // A table has no way back of its own: no box, the informal reading.
    Key(page.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), kRussian);
    QCOMPARE(page->reOutput->textCursor().position(), 0);
    // One close call, marked in the editor and nowhere in the text itself.
    QCOMPARE(MarkedWords(page.get()), 1);
    const QList<QTextEdit::ExtraSelection> marks = page->reOutput->extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].cursor.selectedText(), QStringLiteral("курить"));
    QCOMPARE(page->reOutput->document()->begin().textFormats().size(), 1);
    QVERIFY(page->stStatus->currentMessage().contains(QStringLiteral("Alt+Вниз")));

    // Cyrillic and Latin kept on purpose stay: a second Ctrl+R changes nothing.
    Key(page.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), kRussian);
}

void TestInformal::markedWordCyclesAndUndoes() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->reOutput->setFocus();
    page->LoadEditorText(kLatin);
    page->miReverse->trigger();
    QCOMPARE(page->EditorText(), kRussian);
    const int word = static_cast<int>(kRussian.indexOf(QStringLiteral("курить")));

    // Away from a marked word the key does nothing.
    Key(page.get(), Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(page->EditorText(), kRussian);

    // On it, each press gives the next reading, the word as typed last, and
    // then the first again; the caret stays with the word.
    PutCaret(page.get(), word + 2);
    const QStringList cycle{QStringLiteral("курит"), QStringLiteral("kurit"),
                            QStringLiteral("курить")};
    for (const QString& reading : cycle) {
        Key(page.get(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(page->EditorText(), WithWord(reading));
        QCOMPARE(page->reOutput->textCursor().position(), word + reading.size());
        QCOMPARE(MarkedWords(page.get()), 1);
    }

    // Undo takes the readings back one by one, then the way back itself;
    // redo brings the reading back with its mark.
    for (const QString& reading :
         {QStringLiteral("kurit"), QStringLiteral("курит"), QStringLiteral("курить")}) {
        Key(page.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->EditorText(), WithWord(reading));
        QCOMPARE(MarkedWords(page.get()), 1);
    }
    Key(page.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), kLatin);
    QCOMPARE(MarkedWords(page.get()), 0);
    QVERIFY(page->reOutput->extraSelections().isEmpty());
    Key(page.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(page->EditorText(), kRussian);
    QCOMPARE(MarkedWords(page.get()), 1);

    // Typing into the word unmarks it; undoing the typing marks it again.
    PutCaret(page.get(), word + 3);
    TypeText(page->reOutput, QStringLiteral("ы"));
    QCOMPARE(MarkedWords(page.get()), 0);
    Key(page.get(), Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(page->EditorText(), QStringLiteral("Привет, ЩАС буду. Он курыить, а свои дела "
                                                "бросил. iPhone и https://example.org"));
    Key(page.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), kRussian);
    QCOMPARE(MarkedWords(page.get()), 1);
    Key(page.get(), Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(page->EditorText(), WithWord(QStringLiteral("курит")));
}

void TestInformal::contextMenuOffersTheOtherReading() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->reOutput->setFocus();
    page->LoadEditorText(kLatin);
    page->miReverse->trigger();
    const int word = static_cast<int>(kRussian.indexOf(QStringLiteral("курить")));

    // A right click on the marked word: the menu names the reading it gives.
    PutCaret(page.get(), word + 2);
    const QPoint on = page->reOutput->cursorRect().center();
    PutCaret(page.get(), 0);
    QWidget* viewport = page->reOutput->viewport();
    QTest::mousePress(viewport, Qt::RightButton, {}, on);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, on, viewport->mapToGlobal(on));
    QApplication::sendEvent(viewport, &menu);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, on);
    QTRY_VERIFY(page->pmEdit->isVisible());
    QVERIFY(page->miNextReadingEdit->isVisible());
    QCOMPARE(page->miNextReadingEdit->text(), QStringLiteral("Другое прочтение: курит"));
    page->miNextReadingEdit->trigger();
    page->pmEdit->hide();
    QCOMPARE(page->EditorText(), WithWord(QStringLiteral("курит")));
    Key(page.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(page->EditorText(), kRussian);

    // Elsewhere the item is not there.
    PutCaret(page.get(), 0);
    page->pmEditPopup();
    QVERIFY(!page->miNextReadingEdit->isVisible());
}

// The tray's item reads the clipboard's Latin back in place; the editor and
// its text stay as they were.
void TestInformal::trayItemReadsTheClipboardBack() {
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("мой текст"));
    QCOMPARE(page->miTranslateClpbrdReverse->text(),
             QStringLiteral("Обратный перевод буфера обмена"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(kLatin);
    page->pmTaskBarPopup();
    QVERIFY(page->miTranslateClpbrdReverse->isEnabled());
    page->miTranslateClpbrdReverse->trigger();
    QCOMPARE(clipboard->text(), kRussian);
    QCOMPARE(page->EditorText(), QStringLiteral("мой текст"));

    // No text: the warning, the clipboard left alone.
    clipboard->clear();
    ModalScript script({Press(QMessageBox::Ok)});
    page->miTranslateClpbrdReverse->trigger();
    QCOMPARE(script.answered(), 1);
    QVERIFY(script.texts().value(0).contains(QStringLiteral("нет текста")));
}

// A lone surrogate the editor holds (an unpaired UTF-16 unit, which UTF-8
// cannot carry) stays where it was, unit for unit; the close call is still
// marked on its word, after them.
void TestInformal::loneSurrogatesStayWhereTheyWere() {
    const auto withLone = [](QString text) {
        text.insert(static_cast<int>(text.indexOf(QStringLiteral("://"))) + 7, QChar(0xDFFF));
        text.insert(static_cast<int>(text.indexOf(QStringLiteral(". "))) + 1, QChar(0xDC00));
        return QString(QChar(0xD800)) + text + QChar(0xDBFF);
    };
    ScopedCurrentDir cwd;
    auto page = NewMainPage();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->LoadEditorText(withLone(kLatin));
    QCOMPARE(page->EditorText(), withLone(kLatin));
    page->miReverse->trigger();
    QCOMPARE(page->EditorText(), withLone(kRussian));
    const QList<QTextEdit::ExtraSelection> marks = page->reOutput->extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].cursor.selectedText(), QStringLiteral("курить"));
}

QTEST_MAIN(TestInformal)
#include "test_informal.moc"

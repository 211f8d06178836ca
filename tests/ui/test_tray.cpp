// Background mode against a fake notification area: the icon layer's add,
// modify and delete rules, the window's states and their transitions with
// TrayToggle, the mouse on the icon, the tray menu and the clipboard
// translation.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <functional>
#include <vector>

#include "platform/messagebox.h"
#include "platform/notifyicon.h"
#include "platform/traymessage.h"
#include "tests/ui/support/fake_tray.h"
#include "tests/ui/support/fixture.h"
#include "ui/command.h"
#include "ui/mainpage.h"

using namespace vedomix;
using namespace vedomix::platform;
using namespace vedomix::testing;

namespace {

// The fake notification area of the window created last.
FakeNotifyIconBackend* g_shell = nullptr;
// The factory copies this into the fake when a window is made, so a test must change it before
// NewMainPage. init sets it back to true.
bool g_shellAvailable = true;

// Hears the window messages the icon sends, as a window would.
class MessageRecorder : public QWidget {
public:
    // The values are copied out because Qt deletes a posted event once it has been delivered.
    struct Message {
        unsigned message, wParam, lParam;
    };
    // Kept in order of arrival, so a test can look at the newest with back() or compare the size
    // to show that nothing came.
    std::vector<Message> messages;

protected:
    bool event(QEvent* e) override {
        // The type is checked before the cast, which is valid only for this event. Other events go
        // on to QWidget.
        if (e->type() == WindowMessageEvent::EventType()) {
            auto* m = static_cast<WindowMessageEvent*>(e);
            messages.push_back({m->message, m->wParam, m->lParam});
            return true;
        }
        return QWidget::event(e);
    }
};

// Builds a full request with message, icon and tip flagged, so the tests vary just the window, the
// callback number and the tip. The identifier is TrayIconId; a test for a foreign icon changes it
// afterwards.
NotifyIconData Request(QWidget* window, unsigned callback,
                       const QString& tip = QStringLiteral("tip")) {
    NotifyIconData data;
    data.window = window;
    data.id = TrayIconId;
    data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.callbackMessage = callback;
    data.tip = tip;
    return data;
}

// Plays a mouse action on the icon and lets the window handle what reaches it.
void Mouse(unsigned mouseMessage) {
    // The fake only posts the message, so the queue is emptied before returning. If the message
    // opens a modal box, this call comes back only after the box has been answered; OnNextModal
    // therefore has to be armed first.
    g_shell->Mouse(mouseMessage);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void SetClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// Puts data without text on the clipboard instead of clearing it, so a test can later tell an
// untouched clipboard by its image/x-test format. The clipboard takes ownership of the object.
void ClearClipboardText() {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/x-test"), QByteArray("not text"));
    QGuiApplication::clipboard()->setMimeData(data);
}

QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

// What can be seen of the window from outside. The checks compare whole states, so a transition
// that gets three fields right and one wrong still fails.
struct State {
    bool visible;
    bool icon;
    unsigned callback;  // 0: none registered
    bool toggle;
    bool operator==(const State&) const = default;
};

// Fields run visible, icon, callback, toggle. While editing there is no icon, hence callback 0.
const State kEditing{true, false, 0, true};
const State kBackground{false, true, TrayCallbackMessage, true};
// A dialog opened from the tray keeps the icon but registers WM_USER in place of
// TrayCallbackMessage and turns TrayToggle off. Clicks then arrive under a number that starts
// nothing.
const State kSuspended{false, true, WM_USER, false};
// The same bracket around a dialog opened from the window: there is no icon to re-register, so
// just the toggle drops.
const State kDialogOverEditor{true, false, 0, false};

// g_shell must belong to this page, so the page has to be the window created last. The icon counts
// only if the layer and the fake agree on it, and the callback is read as 0 without an icon,
// whatever number was registered before.
State StateOf(TfmMainPage* page) {
    NotifyIcon* icon = page->trayIcon();
    return {page->isVisible(), icon->exists() && g_shell->visible,
            icon->exists() ? icon->callbackMessage() : 0u, TrayToggle};
}

QString Describe(const State& s) {
    return QStringLiteral("visible=%1 icon=%2 callback=0x%3 toggle=%4")
        .arg(s.visible)
        .arg(s.icon)
        .arg(s.callback, 0, 16)
        .arg(s.toggle);
}

}  // namespace

// A slot ending in _data supplies rows to the slot of the same name, which runs once for each row.
// init runs before every such run, so no row inherits the clipboard of another.
class TestTray : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void layerAddModifyDelete();
    void layerWithoutNotificationArea();
    void stateTransitions();
    void middleClickWithText_data();
    void middleClickWithText();
    void clipboardTranslationCancelledKeepsTheText_data();
    void clipboardTranslationCancelledKeepsTheText();
    void middleClickWithAnEmptyTranslationEmptiesTheClipboard();
    void middleClickWithoutTextWarnsWhileTheIconIsSuspended();
    void rightClickMenuGreysTheClipboardItemsWithoutText();
    void rightClickWithUnreadableCursorShowsTheWindow();
    void otherMouseActionsDoNothing();
    void translateIntoEditorShowsTheWindowFirst();
    void noNotificationAreaKeepsTheWindowAndSaysWhy();
    void closingFromTheTrayBracketsTheSaveQuestion_data();
    void closingFromTheTrayBracketsTheSaveQuestion();
    void destroyingTheWindowDeletesTheIcon();
    void lostHostInsideADialogLeavesBackgroundMode();
    void everyTrayItemIsGreyedAndInertWhileSuspended();
    void clipboardItemsWithoutTextWarn();
};

// Runs once, before the first window, so that each page built later gets a fake in place of the
// desktop's notification area.
void TestTray::initTestCase() {
    NotifyIcon::SetBackendFactory([] {
        auto shell = std::make_unique<FakeNotifyIconBackend>();
        shell->available = g_shellAvailable;
        // The raw pointer is kept just before ownership passes to the icon. It is valid only as
        // long as the window that owns the icon.
        g_shell = shell.get();
        return shell;
    });
}

// The cursor and the clipboard outlive a test's window, so they are put into a known state here: a
// readable position and no text.
void TestTray::init() {
    g_shellAvailable = true;
    QCursor::setPos(100, 100);
    ClearClipboardText();
}

// Works on the icon layer alone. The backend is handed in directly, so the factory is not used and
// g_shell stays as it was.
void TestTray::layerAddModifyDelete() {
    MessageRecorder window;
    NotifyIcon icon(std::make_unique<FakeNotifyIconBackend>());
    auto* shell = static_cast<FakeNotifyIconBackend*>(icon.backend());
    // Unlike Mouse, this delivers just the events posted to the recorder, with no general turn of
    // the event loop.
    const auto deliver = [&](unsigned mouse) {
        shell->Mouse(mouse);
        QCoreApplication::sendPostedEvents(&window);
    };

    // Without an icon: modify and delete are refused and reach nothing; the
    // mouse reaches nobody.
    QVERIFY(!icon.Shell_NotifyIcon(NIM_MODIFY, Request(&window, TrayCallbackMessage)));
    QVERIFY(!icon.Shell_NotifyIcon(NIM_DELETE, Request(&window, TrayCallbackMessage)));
    deliver(WM_RBUTTONUP);
    // The fake records the requests that reach it, so an empty list shows that the layer itself
    // did the refusing.
    QVERIFY(shell->requests.empty());
    QVERIFY(window.messages.empty());

    // Seventy characters are seven more than fit; the add must succeed with a shortened tip
    // instead of failing.
    QVERIFY(
        icon.Shell_NotifyIcon(NIM_ADD, Request(&window, TrayCallbackMessage, QString(70, u'x'))));
    QVERIFY(icon.exists());
    QVERIFY(shell->visible);
    QCOMPARE(shell->tip.size(), 63);  // what the shell's 64-byte tip holds

    // A second add is refused and changes nothing.
    QVERIFY(!icon.Shell_NotifyIcon(NIM_ADD, Request(&window, WM_USER, QStringLiteral("other"))));
    QCOMPARE(icon.callbackMessage(), TrayCallbackMessage);
    // Still one request: the second add was turned down before it reached the backend.
    QCOMPARE(shell->requests.size(), std::size_t{1});

    deliver(WM_MBUTTONUP);
    QCOMPARE(window.messages.size(), std::size_t{1});
    QCOMPARE(window.messages[0].message, TrayCallbackMessage);
    // wParam names the icon and lParam carries the mouse action, while the message number is
    // whatever was registered for the icon.
    QCOMPARE(window.messages[0].wParam, TrayIconId);
    QCOMPARE(window.messages[0].lParam, WM_MBUTTONUP);

    // Modify changes the registered message; the icon and tip stay.
    QVERIFY(icon.Shell_NotifyIcon(NIM_MODIFY,
                                  Request(&window, WM_USER, QStringLiteral("Vedomix Translator"))));
    QCOMPARE(shell->tip, QStringLiteral("Vedomix Translator"));
    deliver(WM_LBUTTONDBLCLK);
    QCOMPARE(window.messages.size(), std::size_t{2});
    QCOMPARE(window.messages[1].message, WM_USER);
    QCOMPARE(window.messages[1].lParam, WM_LBUTTONDBLCLK);

    // Requests for another identifier name no icon of ours.
    NotifyIconData other = Request(&window, TrayCallbackMessage);
    // Requests are matched by identifier. After both refusals the icon must still exist under
    // WM_USER, its last registration.
    other.id = TrayIconId + 1;
    QVERIFY(!icon.Shell_NotifyIcon(NIM_MODIFY, other));
    QVERIFY(!icon.Shell_NotifyIcon(NIM_DELETE, other));
    QCOMPARE(icon.callbackMessage(), WM_USER);
    QVERIFY(icon.exists());

    // The message posted is the one registered when the mouse acted.
    shell->Mouse(WM_RBUTTONUP);
    // The click above was played without emptying the queue, so it is still waiting when the
    // registration changes. It must arrive as WM_USER, not under the new number.
    QVERIFY(icon.Shell_NotifyIcon(NIM_MODIFY, Request(&window, TrayCallbackMessage)));
    QCoreApplication::sendPostedEvents(&window);
    QCOMPARE(window.messages.back().message, WM_USER);

    QVERIFY(icon.Shell_NotifyIcon(NIM_DELETE, Request(&window, TrayCallbackMessage)));
    QVERIFY(!icon.exists());
    QVERIFY(!shell->visible);
    QVERIFY(!icon.Shell_NotifyIcon(NIM_DELETE, Request(&window, TrayCallbackMessage)));
    // The count is taken after the delete, so equal counts afterwards show that the double click
    // reached nobody.
    const std::size_t heard = window.messages.size();
    deliver(WM_LBUTTONDBLCLK);
    QCOMPARE(window.messages.size(), heard);

    // Deleted, it can be added again.
    QVERIFY(icon.Shell_NotifyIcon(NIM_ADD, Request(&window, TrayCallbackMessage)));
    QVERIFY(shell->visible);
}

// A failed add must leave the layer as if nothing had been asked: no icon, a refused modify and a
// silent mouse.
void TestTray::layerWithoutNotificationArea() {
    MessageRecorder window;
    auto fake = std::make_unique<FakeNotifyIconBackend>();
    // Set before the fake is moved into the icon, since the add below already depends on it.
    fake->available = false;
    NotifyIcon icon(std::move(fake));
    auto* shell = static_cast<FakeNotifyIconBackend*>(icon.backend());
    QVERIFY(!icon.Shell_NotifyIcon(NIM_ADD, Request(&window, TrayCallbackMessage)));
    QVERIFY(!icon.exists());
    QVERIFY(!shell->visible);
    QVERIFY(!icon.Shell_NotifyIcon(NIM_MODIFY, Request(&window, WM_USER)));
    shell->Mouse(WM_LBUTTONDBLCLK);
    QCoreApplication::sendPostedEvents(&window);
    QVERIFY(window.messages.empty());
}

// Each row: what the user does, the state while a box or dialog it opens is
// up (if any), and the state afterwards.
void TestTray::stateTransitions() {
    // The rows share one window, and each starts in the state the row before left behind. Their
    // order is part of the test: a row moved or inserted elsewhere can start from another state
    // and open a box that nobody answers.
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    TfmMainPage* p = page.get();

    struct Row {
        const char* what;
        std::function<void()> act;
        // Receives the modal that the step opens and must close it, or the step would not return.
        std::function<void(QWidget*)> answer;  // empty: the step opens nothing
        State inside;
        State after;
    };
    // The cast holds because the modals answered here are dialogs; QMessageBox is a QDialog too.
    const auto reject = [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    const auto ok = [](QWidget* w) { PressStandardButton(w, QMessageBox::Ok); };
    const auto cancel = [](QWidget* w) { PressStandardButton(w, QMessageBox::Cancel); };
    const std::vector<Row> rows = {
        {"enter background mode", [p] { p->sbTaskBar->click(); }, {}, {}, kBackground},
        {"Параметры... from the tray", [p] { p->N18->trigger(); }, reject, kSuspended, kBackground},
        {"Настройка соответствий... from the tray", [p] { p->N16->trigger(); }, reject, kSuspended,
         kBackground},
        {"О программе... from the tray", [p] { p->N13->trigger(); }, reject, kSuspended,
         kBackground},
        {"middle click without text", [] { Mouse(WM_MBUTTONUP); }, ok, kSuspended, kBackground},
        {"middle click with text",
         [] {
             // The text also serves later rows. They need text on the clipboard, as a clipboard
             // item without it opens a warning, so the click without text has to come earlier.
             SetClipboardText(QStringLiteral("Жук"));
             Mouse(WM_MBUTTONUP);
         },
         {},
         {},
         kBackground},
        {"Перевести буфер в самого себя",
         [p] { p->miTranslateClpbrdToClpbrd->trigger(); },
         {},
         {},
         kBackground},
        {"double click", [] { Mouse(WM_LBUTTONDBLCLK); }, {}, {}, kEditing},
        {"Параметры... from the window", [p] { p->N17->trigger(); }, reject, kDialogOverEditor,
         kEditing},
        {"О программе... from the window", [p] { p->miAbout->trigger(); }, reject,
         kDialogOverEditor, kEditing},
        {"File menu's Фоновый режим", [p] { p->N10->trigger(); }, {}, {}, kBackground},
        {"right click, cursor unreadable",
         [] {
             // A position far off the screens makes the menu impossible to place, and the right
             // click shows the window instead. The icon stays, which gives the mixed state
             // expected below: visible window and live icon.
             QCursor::setPos(-20000, -20000);
             Mouse(WM_RBUTTONUP);
             // Put back at once, so later rows start with a readable cursor.
             QCursor::setPos(100, 100);
         },
         {},
         {},
         State{true, true, TrayCallbackMessage, true}},
        {"background mode asked again", [p] { p->sbTaskBar->click(); }, {}, {}, kBackground},
        {"Открыть...", [p] { p->miMaximize->trigger(); }, {}, {}, kEditing},
        {"background mode", [p] { p->N10->trigger(); }, {}, {}, kBackground},
        {"Перевести буфер в окно редактора",
         [p] { p->miTranslateClpbrdToEdit->trigger(); },
         {},
         {},
         kEditing},
        {"background mode with a modified text",
         [p] {
             // Modifies the text without saving it. Going to the background asks nothing, but the
             // Exit row that follows gets its save question from this.
             TypeText(p->reOutput, QStringLiteral("x"));
             p->N10->trigger();
         },
         {},
         {},
         kBackground},
        {"Выход from the tray, question cancelled", [p] { p->N15->trigger(); }, cancel, kSuspended,
         kBackground},
        {"Открыть... after the question", [p] { p->miMaximize->trigger(); }, {}, {}, kEditing},
    };

    QCOMPARE(StateOf(p), kEditing);
    for (const Row& row : rows) {
        bool answered = false;
        State inside{};
        if (row.answer) {
            // Armed before the step, because a modal blocks inside act(). The handler may use the
            // loop's locals, as the box is answered before act() returns.
            OnNextModal([&](QWidget* modal) {
                inside = StateOf(p);
                answered = true;
                row.answer(modal);
            });
        }
        row.act();
        QCoreApplication::processEvents();
        // Without this check a dialog that failed to open would go unnoticed whenever the final
        // state happened to be right.
        QVERIFY2(answered == static_cast<bool>(row.answer), row.what);
        if (row.answer) {
            // The state is taken while the box is up and compared only now. Checking it in the
            // handler could return before the box was closed.
            QVERIFY2(inside == row.inside,
                     qPrintable(QStringLiteral("%1 (inside): %2")
                                    .arg(QString::fromUtf8(row.what), Describe(inside))));
        }
        QVERIFY2(StateOf(p) == row.after, qPrintable(QStringLiteral("%1: %2").arg(
                                              QString::fromUtf8(row.what), Describe(StateOf(p)))));
    }
}

// Both translation methods must give the same result, so the test body runs once with each.
void TestTray::middleClickWithText_data() {
    QTest::addColumn<int>("useTempFiles");
    QTest::newRow("temp files") << 1;
    QTest::newRow("in memory") << 0;
}

void TestTray::middleClickWithText() {
    QFETCH(int, useTempFiles);
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    page->UseTempFiles = static_cast<std::uint8_t>(useTempFiles);
    TypeText(page->reOutput, QStringLiteral("прежний текст"));
    // Makes sure the typed text counts as unsaved; otherwise the save question below would have no
    // cause.
    QVERIFY(page->reOutput->document()->isModified());
    page->sbTaskBarClick();

    // Characters that code page 1251 lacks come back as they went, and so do
    // no-break spaces and line separators.
    SetClipboardText(QStringLiteral("Щука\u00A0Жук\u2028Ёж\n∑ 中 😀 №"));
    // The typed text is asked about first, with the icon suspended; No lets
    // the translation replace it.
    State inside{};
    QString question;
    OnNextModal([&](QWidget* modal) {
        inside = StateOf(page.get());
        question = MessageBoxText(modal);
        PressStandardButton(modal, QMessageBox::No);
    });
    // Returns after the question has been answered and the translation made, so the results can be
    // read directly.
    Mouse(WM_MBUTTONUP);
    QCOMPARE(question, QStringLiteral("Сохранить изменения?"));
    QCOMPARE(inside, kSuspended);

    // Only the Cyrillic letters change: Щ to Sch, Ж to J, Ё to Yo. The no-break space, the line
    // separator and the symbols must be the same characters as before.
    const QString expected = QStringLiteral("Schuka\u00A0Juk\u2028Yoj\n∑ 中 😀 №");
    QCOMPARE(ClipboardText(), expected);
    QCOMPARE(page->EditorText(), expected);
    // Replacing the text must leave the cursor at the start with nothing selected, where a
    // selection would be lost to the next key typed.
    const QTextCursor cursor = page->reOutput->textCursor();
    QCOMPARE(cursor.position(), 0);
    QVERIFY(!cursor.hasSelection());
    QVERIFY(!page->isVisible());
    QCOMPARE(StateOf(page.get()), kBackground);

    // The copy left in the editor is not the user's work: the next middle
    // click goes ahead without a question.
    QVERIFY(!page->reOutput->document()->isModified());
    SetClipboardText(QStringLiteral("Ёж"));
    bool asked = false;
    // No box is expected. If one opens, it is noted and rejected, so the test fails instead of
    // hanging.
    OnNextModal(
        [&](QWidget* modal) {
            asked = true;
            static_cast<QDialog*>(modal)->reject();
        },
        300);
    Mouse(WM_MBUTTONUP);
    // Waits longer than the 300 ms given to OnNextModal, so a late box would still be noted while
    // the flag it sets exists.
    QTest::qWait(350);
    QVERIFY(!asked);
    // Shows that the click really translated and was not simply ignored.
    QCOMPARE(ClipboardText(), QStringLiteral("Yoj"));
}

void TestTray::clipboardTranslationCancelledKeepsTheText_data() {
    // The three ways to start a clipboard translation must meet the same question and respect the
    // same Cancel.
    QTest::addColumn<QString>("how");
    QTest::newRow("middle click") << "middle";
    QTest::newRow("into the editor") << "editor";
    QTest::newRow("into the clipboard") << "clipboard";
}

// Cancel to the save question, even right after Cancel to that of Exit:
// the text, its modified flag and the clipboard stay as they were.
void TestTray::clipboardTranslationCancelledKeepsTheText() {
    QFETCH(QString, how);
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("мой текст"));
    page->sbTaskBarClick();
    // First the Exit question is cancelled. That answer must not count for the translation that
    // follows, which has to ask again.
    OnNextModal([](QWidget* modal) { PressStandardButton(modal, QMessageBox::Cancel); });
    page->N15->trigger();
    QCOMPARE(page->EditorText(), QStringLiteral("мой текст"));

    SetClipboardText(QStringLiteral("Жук"));
    int questions = 0;
    OnNextModal([&](QWidget* modal) {
        ++questions;
        PressStandardButton(modal, QMessageBox::Cancel);
    });
    if (how == "middle") {
        Mouse(WM_MBUTTONUP);
    } else if (how == "editor") {
        page->miTranslateClpbrdToEdit->trigger();
    } else {
        page->miTranslateClpbrdToClpbrd->trigger();
    }
    // One question shows that the translation asked before replacing the text. A count of 0 would
    // mean it was refused silently or went ahead unasked.
    QCOMPARE(questions, 1);
    QCOMPARE(page->EditorText(), QStringLiteral("мой текст"));
    QVERIFY(page->reOutput->document()->isModified());
    // Still the Cyrillic word: Cancel stops the translation before it writes to the clipboard.
    QCOMPARE(ClipboardText(), QStringLiteral("Жук"));
    QCOMPARE(StateOf(page.get()), kBackground);
}

void TestTray::middleClickWithAnEmptyTranslationEmptiesTheClipboard() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    // With nothing mapped, the letters of Жук all come out as nothing, so the translation is an
    // empty string though the source is not.
    page->Assignment = AssignmentTable{};  // every letter removed
    page->sbTaskBarClick();
    SetClipboardText(QStringLiteral("Жук"));
    Mouse(WM_MBUTTONUP);
    QVERIFY(page->EditorText().isEmpty());
    QCOMPARE(ClipboardText(), QString());  // not the untranslated text
    QCOMPARE(StateOf(page.get()), kBackground);
}

void TestTray::middleClickWithoutTextWarnsWhileTheIconIsSuspended() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("Текст"));
    page->sbTaskBarClick();

    QString text;
    QString caption;
    bool onTop = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool menuShown = false;
    bool stillHidden = false;
    QPointer<QWidget> box;
    // Values are collected here and checked after the box is gone. A failed check inside the
    // handler would return before OK was pressed and leave the box open.
    OnNextModal([&](QWidget* modal) {
        box = modal;
        text = MessageBoxText(modal);
        caption = modal->windowTitle();
        onTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        icon = static_cast<QMessageBox*>(modal)->icon();
        // Clicks on the suspended icon start nothing: no menu, no window, no
        // second box, no translation.
        SetClipboardText(QStringLiteral("Жук"));
        // The clipboard holds text during these clicks, so a middle click that got through would
        // translate it and change the editor, which the checks below would show.
        Mouse(WM_RBUTTONUP);
        menuShown = page->pmTaskBar->isVisible();
        Mouse(WM_LBUTTONDBLCLK);
        Mouse(WM_MBUTTONUP);
        // The window must still be hidden, and this box must still be the active modal, which
        // rules out a second box on top of it.
        stillHidden = !page->isVisible() && QApplication::activeModalWidget() == modal;
        // The text is taken away again before OK, so the clipboard is without text when the checks
        // after the click read it.
        ClearClipboardText();
        PressStandardButton(modal, QMessageBox::Ok);
    });
    Mouse(WM_MBUTTONUP);

    QCOMPARE(text, QStringLiteral("В буфере обмена нет текста."));
    QCOMPARE(caption, kAppTitle);
    QVERIFY(onTop);
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY(!menuShown);
    QVERIFY(stillHidden);
    QCOMPARE(page->EditorText(), QStringLiteral("Текст"));
    QCOMPARE(ClipboardText(), QString());
    QCOMPARE(StateOf(page.get()), kBackground);

    // After OK the icon answers again.
    Mouse(WM_LBUTTONDBLCLK);
    // The double click shows the window only if closing the box has registered the callback again.
    QCOMPARE(StateOf(page.get()), kEditing);
}

void TestTray::rightClickMenuGreysTheClipboardItemsWithoutText() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    page->sbTaskBarClick();

    // One window serves both passes, so the second also shows that the greying is worked out anew
    // at each right click and not kept from the first.
    for (const bool hasText : {false, true}) {
        if (hasText) {
            SetClipboardText(QStringLiteral("Жук"));
        } else {
            ClearClipboardText();
        }
        Mouse(WM_RBUTTONUP);
        // The menu is open while the test goes on, so its items can be examined before it is
        // hidden.
        QVERIFY(page->pmTaskBar->isVisible());
        QVERIFY(!page->isVisible());
        // Greyed without text, enabled with it; the five items below do not depend on the
        // clipboard.
        QCOMPARE(page->miTranslateClpbrdToEdit->isEnabled(), hasText);
        QCOMPARE(page->miTranslateClpbrdToClpbrd->isEnabled(), hasText);
        for (QAction* item : {page->miMaximize, page->N16, page->N18, page->N13, page->N15}) {
            QVERIFY(item->isEnabled());
        }
        // The menu opens at the cursor, which init has put at a readable place.
        QVERIFY(page->pmTaskBar->geometry().contains(QCursor::pos()));
        // Closed before the next pass, so that the visible menu checked there is a newly opened
        // one.
        page->pmTaskBar->hide();
    }
}

void TestTray::rightClickWithUnreadableCursorShowsTheWindow() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    page->sbTaskBarClick();
    QCursor::setPos(-20000, -20000);
    Mouse(WM_RBUTTONUP);
    // Restored before the checks, because a failed one returns at once and would leave the cursor
    // off the screens.
    QCursor::setPos(100, 100);
    QVERIFY(page->isVisible());
    QVERIFY(!page->pmTaskBar->isVisible());
    QVERIFY(page->trayIcon()->exists());
}

void TestTray::otherMouseActionsDoNothing() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    page->sbTaskBarClick();
    // With text ready, an action wrongly taken for a middle click would change the clipboard and
    // the editor instead of passing unseen.
    SetClipboardText(QStringLiteral("Жук"));
    bool opened = false;
    OnNextModal(
        [&](QWidget* modal) {
            opened = true;
            static_cast<QDialog*>(modal)->reject();
        },
        300);
    // The icon acts on the release of the right or middle button and on the left double click.
    // These are the other actions, among them the presses that come before those releases.
    for (unsigned mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                           WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK}) {
        Mouse(mouse);
    }
    QTest::qWait(350);
    QVERIFY(!opened);
    QVERIFY(!page->pmTaskBar->isVisible());
    QCOMPARE(ClipboardText(), QStringLiteral("Жук"));
    QVERIFY(page->EditorText().isEmpty());
    QCOMPARE(StateOf(page.get()), kBackground);
}

void TestTray::translateIntoEditorShowsTheWindowFirst() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("старое"));
    page->sbTaskBarClick();
    SetClipboardText(QStringLiteral("Щука ∑"));

    // A snapshot taken at each change of the editor's text. The final state alone could not tell
    // whether the window was shown before or after the translation arrived.
    struct Change {
        QString text;
        bool visible;
        bool icon;
    };
    std::vector<Change> changes;
    connect(page->reOutput, &QPlainTextEdit::textChanged, page.get(), [&] {
        changes.push_back({page->EditorText(), page->isVisible(), page->trayIcon()->exists()});
    });
    // The right click refreshes the menu items. Triggering a disabled QAction does nothing, so the
    // item must be enabled first.
    Mouse(WM_RBUTTONUP);
    QVERIFY(page->miTranslateClpbrdToEdit->isEnabled());
    // The typed text is asked about first; No lets the translation replace it.
    OnNextModal([](QWidget* modal) { PressStandardButton(modal, QMessageBox::No); });
    page->miTranslateClpbrdToEdit->trigger();
    page->pmTaskBar->hide();

    QVERIFY(!changes.empty());
    // Only the last change is compared, because the text can change more than once on the way to
    // the translation. By then the window must be visible and the icon gone.
    QCOMPARE(changes.back().text, QStringLiteral("Schuka ∑"));
    QVERIFY(changes.back().visible);
    QVERIFY(!changes.back().icon);
    QCOMPARE(page->EditorText(), QStringLiteral("Schuka ∑"));
    QCOMPARE(ClipboardText(), QStringLiteral("Щука ∑"));  // the clipboard keeps its text
    QCOMPARE(StateOf(page.get()), kEditing);
    // The temp-file method leaves Undo translation the clipboard's text.
    QVERIFY(page->miTransUndo->isEnabled());
    // The way back leads to the clipboard's text, not to the typed text that was replaced.
    page->miTransUndo->trigger();
    QCOMPARE(page->EditorText(), QStringLiteral("Щука ∑"));
}

void TestTray::noNotificationAreaKeepsTheWindowAndSaysWhy() {
    // Set before the window is made, since the fake copies the flag when it is created. The next
    // init turns it on again.
    g_shellAvailable = false;
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    // The unsaved text shows that a failed change to background mode loses nothing.
    TypeText(page->reOutput, QStringLiteral("несохранённый"));
    QString caption;
    QString text;
    OnNextModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        text = MessageBoxText(modal);
        PressStandardButton(modal, QMessageBox::Ok);
    });
    page->sbTaskBar->click();
    QCOMPARE(caption, kAppTitle);
    QVERIFY(text.contains(QStringLiteral("нет области уведомлений")));
    // The message must also name the command that translates the clipboard without an icon.
    QVERIFY(text.contains(QStringLiteral("vedomix --translate-clipboard")));
    QVERIFY(page->isVisible());
    QCOMPARE(StateOf(page.get()), kEditing);
    QCOMPARE(page->EditorText(), QStringLiteral("несохранённый"));
}

void TestTray::closingFromTheTrayBracketsTheSaveQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    // The buttons are converted to int to match the column type; QFETCH needs the same type as the
    // column.
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    QTest::newRow("no") << int(QMessageBox::No) << true;
}

void TestTray::closingFromTheTrayBracketsTheSaveQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("Текст"));
    page->sbTaskBarClick();

    State inside{};
    QString question;
    OnNextModal([&](QWidget* modal) {
        inside = StateOf(page.get());
        question = MessageBoxText(modal);
        // A middle click now must not replace the text being asked about.
        SetClipboardText(QStringLiteral("Жук"));
        // Played while the question is open. The text under question and the clipboard must both
        // come through unchanged, whichever answer follows.
        Mouse(WM_MBUTTONUP);
        PressStandardButton(modal, answer);
    });
    page->N15->trigger();

    QVERIFY(!question.isEmpty());
    QCOMPARE(inside, kSuspended);
    QCOMPARE(page->EditorText(), QStringLiteral("Текст"));
    QCOMPARE(ClipboardText(), QStringLiteral("Жук"));
    // The bracket must be undone after both answers, including No, where the window closes but its
    // object still exists.
    QVERIFY(TrayToggle);
    QCOMPARE(page->trayIcon()->exists(), true);
    QCOMPARE(page->trayIcon()->callbackMessage(), TrayCallbackMessage);
    // The complete state is compared only after Cancel; after No the closing has been accepted,
    // and the checks above cover the icon and the toggle.
    if (!closes) {
        QCOMPARE(StateOf(page.get()), kBackground);
    }
}

void TestTray::destroyingTheWindowDeletesTheIcon() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    page->sbTaskBarClick();
    QVERIFY(g_shell->visible);
    bool hidden = false;
    bool settingsWrittenFirst = false;
    // Installed once the icon is up, so it hears only what happens from here on.
    g_shell->onRequest = [&](const FakeNotifyIconBackend::Request& request) {
        if (request.kind == FakeNotifyIconBackend::Request::Hide) {
            hidden = true;
            // Records whether the settings file exists at the moment the icon goes. It must not
            // exist yet: the icon is deleted first and the settings are written after. The fresh
            // directory makes sure no older file is found.
            settingsWrittenFirst = QFile::exists(dir.settingsFile());
        }
    };
    // Destroys the window and with it the fake, so g_shell must not be used below; the checks read
    // locals and the file.
    page.reset();
    QVERIFY(hidden);
    QVERIFY(!settingsWrittenFirst);
    QVERIFY(QFile::exists(dir.settingsFile()));
}

// The host's menu chooses items past the callback message, and the host can go
// while a dialog holds the icon suspended.
void TestTray::lostHostInsideADialogLeavesBackgroundMode() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    page->sbTaskBarClick();
    QString clipboardInside;
    State afterLoss{};
    OnNextModal([&](QWidget* modal) {
        SetClipboardText(QStringLiteral("Жук"));
        // Both items are chosen directly, without a mouse message, so the re-registered callback
        // cannot stop them. They have to be refused by themselves.
        page->miTranslateClpbrdToClpbrd->trigger();
        page->miMaximize->trigger();
        clipboardInside = ClipboardText();
        // Plays the loss of the host while the dialog is still open; the queue is then emptied so
        // that the window can react to it.
        g_shell->onHostLost();
        QCoreApplication::sendPostedEvents();
        afterLoss = StateOf(page.get());
        static_cast<QDialog*>(modal)->reject();
    });
    page->N18->trigger();
    QCOMPARE(clipboardInside, QStringLiteral("Жук"));
    QVERIFY(!page->isHidden());
    QVERIFY(!g_shell->visible);
    // The window is back and the icon gone, but the toggle stays off until the dialog closes.
    // Comparing descriptions prints the fields when the check fails.
    QCOMPARE(Describe(afterLoss), Describe({true, false, 0, false}));
    // Closing the dialog turns the toggle on again and must not bring back the lost icon.
    QCOMPARE(Describe(StateOf(page.get())), Describe(kEditing));

    // Background mode works again, bracket included.
    page->sbTaskBarClick();
    QCOMPARE(Describe(StateOf(page.get())), Describe(kBackground));
    State inside{};
    OnNextModal([&](QWidget* modal) {
        inside = StateOf(page.get());
        static_cast<QDialog*>(modal)->reject();
    });
    page->N13->trigger();
    QCOMPARE(Describe(inside), Describe(kSuspended));
    QCOMPARE(Describe(StateOf(page.get())), Describe(kBackground));
}

// Counts the close events a widget gets: Exit that acted.
class CloseCounter : public QObject {
public:
    int closes = 0;

protected:
    // Returning false lets the event go on to the window, so counting does not alter what closing
    // does.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            ++closes;
        }
        return false;
    }
};

// While a dialog from the icon is open, every item of the tray menu is greyed
// (a host's AboutToShow included) and none acts; afterwards each has its
// state again.
void TestTray::everyTrayItemIsGreyedAndInertWhileSuspended() {
    ScopedCurrentDir dir;
    auto page = NewMainPage();
    TypeText(page->reOutput, QStringLiteral("мой текст"));  // Exit would ask about it
    page->sbTaskBarClick();
    SetClipboardText(QStringLiteral("Жук"));
    // Brings the clipboard items up to date with the text just set, so they start out enabled and
    // the greying seen later comes from the dialog.
    Mouse(WM_RBUTTONUP);  // the clipboard items enabled for the text
    page->pmTaskBar->hide();
    CloseCounter counter;
    page->installEventFilter(&counter);

    // Reads the menu anew at each call and leaves out separators, which cannot be chosen.
    const auto items = [&page] {
        QList<QAction*> list;
        for (QAction* item : page->pmTaskBar->actions()) {
            if (!item->isSeparator()) {
                list << item;
            }
        }
        return list;
    };
    // Pins the size of the menu, so an empty or shortened list cannot let the loops below pass
    // with nothing tried.
    QCOMPARE(items().size(), 8);
    QStringList enabledInside;
    QStringList acted;
    bool nestedModal = false;
    OnNextModal([&](QWidget* modal) {
        // Refreshing the menu with text on the clipboard would normally enable the clipboard
        // items; during the dialog they must stay greyed all the same.
        emit page->pmTaskBar->aboutToShow();  // what a host's AboutToShow runs
        for (QAction* item : items()) {
            if (item->isEnabled()) {
                enabledInside << item->objectName();
            }
            // A modal that an item opens despite all is closed and noted.
            OnNextModal(
                [&](QWidget* other) {
                    nestedModal = true;
                    // Cancel comes first, as the gentlest answer to a save question; a dialog that
                    // is still visible after it is rejected.
                    PressStandardButton(other, QMessageBox::Cancel);
                    if (other->isVisible()) {
                        static_cast<QDialog*>(other)->reject();
                    }
                },
                300, [modal](QWidget* other) { return other != modal; });
            // Triggered whether greyed or not, so an item that was left enabled is also tried for
            // its effect.
            item->trigger();  // also what a host's click on the exported item runs
            QTest::qWait(350);
            // Looks for the trace of each kind of item: a new dialog, a close, a shown window, a
            // changed clipboard or text.
            if (nestedModal || counter.closes != 0 || page->isVisible() ||
                ClipboardText() != QStringLiteral("Жук") ||
                page->EditorText() != QStringLiteral("мой текст") ||
                QApplication::activeModalWidget() != modal) {
                acted << item->objectName();
                // Cleared so that the next item is not blamed for what this one did.
                nestedModal = false;
                counter.closes = 0;
            }
        }
        static_cast<QDialog*>(modal)->reject();
    });
    page->N18->trigger();
    QVERIFY2(enabledInside.isEmpty(), qPrintable(enabledInside.join(u' ')));
    QVERIFY2(acted.isEmpty(), qPrintable(acted.join(u' ')));
    QCOMPARE(StateOf(page.get()), kBackground);
    // The clipboard still holds text, so the clipboard items must be enabled again along with the
    // rest.
    for (QAction* item : items()) {
        QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
    }
    page->removeEventFilter(&counter);
}

// A clipboard item chosen from a menu drawn before the clipboard lost its text
// warns as the middle click does and changes nothing.
void TestTray::clipboardItemsWithoutTextWarn() {
    // Each pass has its own directory and window, so the second item meets the same starting state
    // as the first.
    for (const bool toEditor : {false, true}) {
        ScopedCurrentDir dir;
        auto page = NewMainPage();
        TypeText(page->reOutput, QStringLiteral("Текст"));
        page->sbTaskBarClick();
        SetClipboardText(QStringLiteral("Жук"));
        Mouse(WM_RBUTTONUP);
        page->pmTaskBar->hide();
        // The order matters: the items were enabled by the right click while there was text, and
        // they stay enabled after the text is gone. Clearing first would grey them, and the
        // trigger would do nothing.
        ClearClipboardText();
        QString text;
        State inside{};
        OnNextModal([&](QWidget* modal) {
            text = MessageBoxText(modal);
            inside = StateOf(page.get());
            PressStandardButton(modal, QMessageBox::Ok);
        });
        (toEditor ? page->miTranslateClpbrdToEdit : page->miTranslateClpbrdToClpbrd)->trigger();
        QCOMPARE(text, QStringLiteral("В буфере обмена нет текста."));
        QCOMPARE(inside, kSuspended);
        QCOMPARE(page->EditorText(), QStringLiteral("Текст"));
        QVERIFY(page->reOutput->document()->isModified());
        // The marker format is still there, so the refused translation did not overwrite the
        // clipboard even with an empty text.
        QVERIFY(
            QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/x-test")));
        QCOMPARE(StateOf(page.get()), kBackground);
    }
}

QTEST_MAIN(TestTray)
#include "test_tray.moc"

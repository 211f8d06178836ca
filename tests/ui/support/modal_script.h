// Answers the modal widgets (message boxes, dialogs) that a command brings up,
// one scripted answer each, in order, as a user would.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTimer;
class QWidget;

namespace vedomix::testing {

using ModalAnswer = std::function<void(QWidget*)>;

// The one driver of modal widgets in the window tests. A script lives for the
// scope of a test step. Modals beyond the script are rejected and listed in
// unexpected(); a modal that an answer failed to close is rejected after two
// seconds and listed too, so a test fails instead of hanging.
class ModalScript {
public:
    explicit ModalScript(std::vector<ModalAnswer> answers = {});
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    int answered() const { return next_; }
    // objectName (or class name) of every modal answered, in order.
    const QStringList& seen() const { return seen_; }
    // The texts of the message boxes among them.
    const QStringList& texts() const { return texts_; }
    const QStringList& unexpected() const { return unexpected_; }

private:
    friend void OnNextModal(std::function<void(QWidget*)>, int, std::function<bool(QWidget*)>);
    friend void CancelPendingModals();
    // A single answer that waits up to `timeoutMs` for a modal that `accepts`
    // takes, leaves every other modal alone and ends once it has answered.
    ModalScript(ModalAnswer answer, int timeoutMs, std::function<bool(QWidget*)> accepts);
    void Tick();
    void Finish();

    std::vector<ModalAnswer> answers_;
    bool oneShot_ = false;
    int ticksLeft_ = 0;
    std::function<bool(QWidget*)> accepts_;
    std::size_t next_ = 0;
    QTimer* timer_ = nullptr;
    QPointer<QWidget> current_;
    QPointer<QWidget> opener_;
    int stuckTicks_ = 0;
    QStringList seen_;
    QStringList texts_;
    QStringList unexpected_;
};

// Presses the button of the standard role (QMessageBox::StandardButton /
// QDialogButtonBox::StandardButton value) of a message box or dialog.
ModalAnswer Press(int standardButton);
// Closes a dialog as Cancel or Esc would.
ModalAnswer Reject();
// In a file dialog: chooses the file type (0-based; -1 keeps the current one),
// types the name (relative to the dialog's folder, or absolute) and accepts.
ModalAnswer AcceptFile(const QString& name, int fileType = -1);
// Runs `check` on the widget first, then `answer`.
ModalAnswer Inspect(std::function<void(QWidget*)> check, ModalAnswer answer);

// Schedules `answer` for the next modal widget that becomes active (of those
// `accepts` takes, when given), waiting up to `timeoutMs`; for a command whose
// dialog is driven at length or whose further modals the test leaves alone.
void OnNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000,
                 std::function<bool(QWidget*)> accepts = {});

// Drops every answer of OnNextModal still waiting; ScopedCurrentDir does it
// when a test ends, so an answer cannot run (its captures gone) on the next
// test's box.
void CancelPendingModals();

// Presses the button of a QMessageBox or QDialogButtonBox with the role given
// as a QMessageBox::StandardButton / QDialogButtonBox::StandardButton value.
void PressStandardButton(QWidget* box, int standardButton);

// The text of a message box, empty for any other widget.
QString MessageBoxText(QWidget* box);

}  // namespace vedomix::testing

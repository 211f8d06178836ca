#include "tests/ui/support/modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace vedomix::testing {
namespace {

QString NameOf(QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

void Dismiss(QWidget* widget) {
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        if (box->escapeButton() != nullptr) {
            box->escapeButton()->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        dialog->reject();
        return;
    }
    widget->close();
}

// The answers of OnNextModal still waiting.
std::vector<ModalScript*>& Pending() {
    static std::vector<ModalScript*> scripts;
    return scripts;
}

}  // namespace

ModalScript::ModalScript(std::vector<ModalAnswer> answers)
    : answers_(std::move(answers)), opener_(QApplication::activeModalWidget()) {
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Tick(); });
    timer_->start(10);
}

ModalScript::ModalScript(ModalAnswer answer, int timeoutMs, std::function<bool(QWidget*)> accepts)
    : ModalScript(std::vector<ModalAnswer>{std::move(answer)}) {
    oneShot_ = true;
    ticksLeft_ = timeoutMs / 10;
    accepts_ = std::move(accepts);
    // Goes with its timer, which Finish deletes once control is back in the
    // event loop that started it, never inside an answer's own nested loop.
    QObject::connect(timer_, &QObject::destroyed, [this] {
        timer_ = nullptr;
        delete this;
    });
}

ModalScript::~ModalScript() {
    if (timer_ != nullptr) {
        timer_->stop();
        delete timer_;
    }
}

void ModalScript::Finish() {
    auto& pending = Pending();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    timer_->stop();
    timer_->deleteLater();
}

void ModalScript::Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (oneShot_) {
        if (modal != nullptr && modal->isVisible() && (!accepts_ || accepts_(modal))) {
            const ModalAnswer answer = answers_.front();
            Finish();
            answer(modal);
        } else if (--ticksLeft_ <= 0) {
            Finish();
        }
        return;
    }
    // The modal the script was made in (a dialog whose test runs the script)
    // is the test's own, whatever the timing of the ticks.
    if (modal == nullptr || !modal->isVisible() || (opener_ != nullptr && modal == opener_)) {
        current_ = nullptr;
        return;
    }
    if (modal == current_) {
        // Answered but still open: give it time to close, then force it.
        if (++stuckTicks_ == 200) {
            unexpected_ << NameOf(modal) + QStringLiteral(" (did not close)");
            Dismiss(modal);
        }
        return;
    }
    current_ = modal;
    stuckTicks_ = 0;
    seen_ << NameOf(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        texts_ << box->text();
    }
    if (next_ < answers_.size()) {
        const ModalAnswer answer = answers_[next_++];
        answer(modal);
    } else {
        unexpected_ << NameOf(modal);
        Dismiss(modal);
    }
}

ModalAnswer Press(int standardButton) {
    return [standardButton](QWidget* widget) { PressStandardButton(widget, standardButton); };
}

ModalAnswer Reject() {
    return [](QWidget* widget) { Dismiss(widget); };
}

ModalAnswer AcceptFile(const QString& name, int fileType) {
    return [name, fileType](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog == nullptr) {
            Dismiss(widget);
            return;
        }
        if (fileType >= 0) {
            dialog->selectNameFilter(dialog->nameFilters().value(fileType));
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (edit == nullptr || buttons == nullptr) {
            dialog->selectFile(name);
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
        edit->setText(name);
        for (QAbstractButton* button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                // Queued: a question the dialog asks (replace the file?) is a
                // modal of its own, which the script answers on a later tick.
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                return;
            }
        }
    };
}

ModalAnswer Inspect(std::function<void(QWidget*)> check, ModalAnswer answer) {
    return [check = std::move(check), answer = std::move(answer)](QWidget* widget) {
        check(widget);
        answer(widget);
    };
}

void OnNextModal(std::function<void(QWidget*)> answer, int timeoutMs,
                 std::function<bool(QWidget*)> accepts) {
    Pending().push_back(new ModalScript(std::move(answer), timeoutMs, std::move(accepts)));
}

void CancelPendingModals() {
    for (ModalScript* script : std::vector<ModalScript*>(Pending())) {
        script->Finish();
    }
}

void PressStandardButton(QWidget* box, int standardButton) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        if (QAbstractButton* button =
                message->button(static_cast<QMessageBox::StandardButton>(standardButton))) {
            button->click();
            return;
        }
    }
    for (auto* buttons : box->findChildren<QDialogButtonBox*>()) {
        if (QAbstractButton* button =
                buttons->button(static_cast<QDialogButtonBox::StandardButton>(standardButton))) {
            button->click();
            return;
        }
    }
}

QString MessageBoxText(QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        return message->text();
    }
    return {};
}

}  // namespace vedomix::testing

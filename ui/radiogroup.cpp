#include "ui/radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vedomix {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, this);
        const int index = static_cast<int>(buttons_.size());
        group->addButton(button, index);
        layout->addWidget(button);
        buttons_.append(button);
        // clicked() comes from the user only (mouse, Space, arrow keys).
        connect(button, &QRadioButton::clicked, this, [this, index] { ButtonClicked(index); });
    }
}

void TRadioGroup::ButtonClicked(int index) {
    if (index == index_) {
        emit clickedAgain(index);  // not a change of the selection
        return;
    }
    index_ = index;
    emit clicked();
}

void TRadioGroup::setItemIndex(int index) {
    if (index < -1 || index >= count()) {
        index = -1;
    }
    if (index == index_) {
        return;
    }
    index_ = index;
    if (index >= 0) {
        buttons_[index]->setChecked(true);
    } else if (QAbstractButton* checked =
                   buttons_.isEmpty() ? nullptr : buttons_[0]->group()->checkedButton()) {
        QButtonGroup* group = checked->group();
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
    emit clicked();
}

}  // namespace vedomix

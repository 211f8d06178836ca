// A captioned group of radio buttons with one selected index, as the dialogs
// use it: a program-side change of the index to a different value announces
// itself exactly as a user's click does; the same value, or a click on the
// item already selected, announces nothing.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

namespace vedomix {

class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const { return index_; }
    // Selects item `index` (-1 for none); fires clicked() when that changes it.
    void setItemIndex(int index);

    // The designed size, grown where the items' font needs more room, so no
    // item is ever cut short.
    QSize FittingSize(QSize designed) const { return designed.expandedTo(sizeHint()); }

    int count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* button(int index) const { return buttons_.value(index); }

signals:
    // The selection moved to another item, by the user or by the program.
    void clicked();
    // The user clicked the item that was already selected (an item that
    // opens a list may want to open it again).
    void clickedAgain(int index);

private:
    void ButtonClicked(int index);

    QList<QRadioButton*> buttons_;
    int index_ = -1;
};

}  // namespace vedomix

#include "ui/options.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

#include "ui/radiogroup.h"
#include "ui/window_helpers.h"

namespace vedomix {

TfmOptions* fmOptions = nullptr;

TfmOptions::TfmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Параметры"));
    SetUpDialog(this);

    rgTransMethod =
        new TRadioGroup(QStringLiteral("Методы перевода: "),
                        {QStringLiteral("Через временный файл на диске (убыстряет процесс)."),
                         QStringLiteral("В физической памяти (если есть проблемы с диском).")},
                        this);
    rgTransMethod->setObjectName(QStringLiteral("rgTransMethod"));
    rgTransMethod->setItemIndex(0);
    // Designed as 322 x 108 for a small font; grown where this one needs more.
    // Inside a margin, so that the group's caption keeps off the dialog's edge.
    constexpr int kMargin = 8;
    const QSize group = rgTransMethod->FittingSize(QSize(322 - 2 * kMargin, 63 - kMargin));
    rgTransMethod->setGeometry(kMargin, kMargin, group.width(), group.height());
    cbWholeWordCapitals =
        new QCheckBox(QStringLiteral("Слова из заглавных букв — заглавными (ЩУКА → SCHUKA)"), this);
    cbWholeWordCapitals->setObjectName(QStringLiteral("cbWholeWordCapitals"));
    const int boxHeight = cbWholeWordCapitals->sizeHint().height() + 6;
    const int dialogWidth = std::max(group.width() + 2 * kMargin,
                                     cbWholeWordCapitals->sizeHint().width() + 2 * kMargin);
    cbWholeWordCapitals->setGeometry(kMargin, kMargin + group.height() + 3,
                                     dialogWidth - 2 * kMargin, boxHeight - 6);
    const int dx = (dialogWidth - 322) / 2;
    const int dy = kMargin + group.height() - 63 + boxHeight;
    setFixedSize(dialogWidth, 108 + dy);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(61 + dx, 75 + dy, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(186 + dx, 75 + dy, 75, 25);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    QWidget* last = nullptr;
    for (int i = 0; i < rgTransMethod->count(); ++i) {
        if (last != nullptr) {
            QWidget::setTabOrder(last, rgTransMethod->button(i));
        }
        last = rgTransMethod->button(i);
    }
    QWidget::setTabOrder(last, cbWholeWordCapitals);
    QWidget::setTabOrder(cbWholeWordCapitals, BitBtn1);
    QWidget::setTabOrder(BitBtn1, BitBtn2);
}

TfmOptions::~TfmOptions() {
    if (fmOptions == this) {
        fmOptions = nullptr;
    }
}

void TfmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        // The group's turn in the tab order lands on its selected item.
        if (QRadioButton* selected = rgTransMethod->button(rgTransMethod->itemIndex())) {
            selected->setFocus();
        }
    }
}

}  // namespace vedomix

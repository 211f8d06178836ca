/*
 * Builds a fixed-size dialog with the program's title, a few lines of text, a read-only field for
 * the home page and an OK button. The constructor does all the layout in pixels, and Qt deletes
 * the child widgets together with the dialog. The shared pointer fmAbout is cleared when the
 * instance it points to is destroyed.
 */
#include "ui/about.h"
#include "ui/window_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace vedomix {

TfmAbout* fmAbout = nullptr;

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Never cut a text short where the font is wider than the box planned.
    geometry.setWidth(std::max(geometry.width(), label->sizeHint().width()));
    geometry.setHeight(std::max(geometry.height(), label->sizeHint().height()));
    label->setGeometry(geometry);
    return label;
}

}  // namespace

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    const QFont font = SetUpDialog(this);
    setFixedSize(338, 173);

    Label1 = new QLabel(QStringLiteral("Vedomix Translator v1.44"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont title = font;
    title.setBold(true);
    title.setUnderline(true);
    // The bold font goes in before the size is measured below, since a hint taken earlier could be
    // too narrow. A title 200 pixels wide lands at x = (338 - 200) / 2 = 69.
    Label1->setFont(title);
    {
        const int width = std::max(145, Label1->sizeHint().width());
        Label1->setGeometry((338 - width) / 2, 8, width, std::max(13, Label1->sizeHint().height()));
    }
    Label2 = NewLabel(this, "Label2", QStringLiteral("© Vedomix Translator developers"),
                      QRect(16, 32, 305, 13));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // NewLabel may have widened the box, which would shift the centred text, so the planned width
    // is put back and the height it found is kept.
    Label2->setGeometry(16, 32, 305, Label2->height());
    Label3 = NewLabel(this, "Label3", QString(), QRect(16, 56, 305, 13));
    Label4 = NewLabel(this, "Label4", QString(), QRect(16, 72, 249, 13));

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(131, 140, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    Label5 = NewLabel(this, "Label5", QStringLiteral("Официально распространяется на странице:"),
                      QRect(16, 88, 229, 13));

    Edit1 = new QLineEdit(kHomePage, this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setGeometry(50, 112, 237, 21);
    QPalette palette = Edit1->palette();
    // With the button colour behind it the read-only field looks like part of the dialog rather
    // than a place to type.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    // The palette's own link colour, which a dark palette makes light.
    palette.setColor(QPalette::Text, palette.color(QPalette::Link));
    Edit1->setPalette(palette);
    QFont link = font;
    link.setUnderline(true);
    Edit1->setFont(link);
    Edit1->setCursorPosition(0);

    if (kHomePage.isEmpty()) {
        Label5->hide();
        Edit1->hide();
    }

    QWidget::setTabOrder(BitBtn1, Edit1);
    BitBtn1->setFocus();
}

TfmAbout::~TfmAbout() {
    // If the pointer has moved on to another instance, it must stay.
    if (fmAbout == this) {
        fmAbout = nullptr;
    }
}

void TfmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event from the window system, such as a restore from the minimised state, leaves the
    // box where the user put it.
    if (!event->spontaneous()) {
        CentreOnScreen(this);
    }
}

}  // namespace vedomix

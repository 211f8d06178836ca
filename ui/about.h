// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vedomix {

#ifndef VEDOMIX_HOMEPAGE
#define VEDOMIX_HOMEPAGE ""
#endif
// The project's home page, given to the build (-DVEDOMIX_HOMEPAGE=...).
// Empty while the project has none: the box then shows no address at all,
// rather than one that leads nowhere.
inline const QString kHomePage = QStringLiteral(VEDOMIX_HOMEPAGE);

class TfmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfmAbout(QWidget* parent = nullptr);
    ~TfmAbout() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TfmAbout* fmAbout;

}  // namespace vedomix

#include "ui/style.h"

#include <QApplication>
#include <QProxyStyle>

#include "ui/svgicon.h"

namespace vedomix {
namespace {

class Style final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (picture == SP_ToolBarHorizontalExtensionButton) {
            return SvgIcon(QStringLiteral(":/icons/more.svg"));
        }
        return QProxyStyle::standardIcon(picture, option, widget);
    }
};

}  // namespace

void SetApplicationStyle() { QApplication::setStyle(new Style(QApplication::style()->name())); }

}  // namespace vedomix

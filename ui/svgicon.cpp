#include "ui/svgicon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>

namespace vedomix {
namespace {

class SvgIconEngine final : public QIconEngine {
public:
    SvgIconEngine(const QString& normal, const QString& disabled)
        : normal_(normal), disabled_(disabled) {}
    SvgIconEngine(const SvgIconEngine& other)
        : QIconEngine(other), normal_(other.normal_), disabled_(other.disabled_) {}

    QIconEngine* clone() const override { return new SvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("vedomix-svg"); }
    bool isNull() override { return normal_.isEmpty(); }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        return size;  // drawn to any size
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : qreal{1};
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/,
                         qreal scale) override {
        const QSize device = size * scale;
        if (device.isEmpty()) {
            return {};
        }
        const bool ownDisabled = mode == QIcon::Disabled && !disabled_.isEmpty();
        const quint64 key = (quint64(device.width()) << 32) | (quint64(device.height()) << 8) |
                            (ownDisabled               ? 2
                             : mode == QIcon::Disabled ? 1
                                                       : 0);
        if (const auto found = drawn_.constFind(key); found != drawn_.constEnd()) {
            return *found;
        }
        QPixmap picture = Draw(ownDisabled ? disabled_ : normal_,
                               ownDisabled ? disabledFile_ : normalFile_, device);
        if (mode == QIcon::Disabled && !ownDisabled) {
            QStyleOption option;
            option.palette = QApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
        }
        picture.setDevicePixelRatio(scale);
        drawn_.insert(key, picture);
        return picture;
    }

private:
    // Parsed once, drawn at every size asked for (a window icon is drawn at
    // four sizes before the window shows).
    static QPixmap Draw(const QString& file, std::unique_ptr<QSvgRenderer>& renderer,
                        const QSize& size) {
        if (!renderer) {
            renderer = std::make_unique<QSvgRenderer>(file);
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (renderer->isValid()) {
            QPainter painter(&image);
            renderer->render(&painter);
        }
        return QPixmap::fromImage(std::move(image));
    }

    QString normal_;
    QString disabled_;
    std::unique_ptr<QSvgRenderer> normalFile_;
    std::unique_ptr<QSvgRenderer> disabledFile_;
    QHash<quint64, QPixmap> drawn_;  // by size and look
};

}  // namespace

QIcon SvgIcon(const QString& normal, const QString& disabled) {
    return QIcon(new SvgIconEngine(normal, disabled));
}

}  // namespace vedomix

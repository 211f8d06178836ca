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
#include <span>

#include "ui/svgdraw.h"

namespace vedomix {

// Made by the build (render_icon --cpp).
extern const DrawnPicture kAppIconPictures[];
extern const int kAppIconPictureCount;

namespace {

class SvgIconEngine final : public QIconEngine {
public:
    SvgIconEngine(const QString& normal, const QString& disabled,
                  std::span<const DrawnPicture> drawnAhead = {})
        : normal_(normal), disabled_(disabled), drawnAhead_(drawnAhead) {}
    SvgIconEngine(const SvgIconEngine& other)
        : QIconEngine(other),
          normal_(other.normal_),
          disabled_(other.disabled_),
          drawnAhead_(other.drawnAhead_) {}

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
        QPixmap picture = ownDisabled ? Draw(disabled_, disabledFile_, device) : DrawNormal(device);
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
        return QPixmap::fromImage(DrawSvg(*renderer, size));
    }

    QPixmap DrawNormal(const QSize& size) {
        for (const DrawnPicture& drawn : drawnAhead_) {
            if (size == QSize(drawn.size, drawn.size)) {
                return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(drawn.pixels),
                                                 drawn.size, drawn.size,
                                                 QImage::Format_ARGB32_Premultiplied));
            }
        }
        return Draw(normal_, normalFile_, size);
    }

    QString normal_;
    QString disabled_;
    std::span<const DrawnPicture> drawnAhead_;  // pictures of `normal_`
    std::unique_ptr<QSvgRenderer> normalFile_;
    std::unique_ptr<QSvgRenderer> disabledFile_;
    QHash<quint64, QPixmap> drawn_;  // by size and look
};

}  // namespace

QIcon SvgIcon(const QString& normal, const QString& disabled) {
    return QIcon(new SvgIconEngine(normal, disabled));
}

QIcon AppIcon() {
    return QIcon(new SvgIconEngine(
        QStringLiteral(":/icons/vedomix.svg"), QString(),
        std::span(kAppIconPictures, static_cast<std::size_t>(kAppIconPictureCount))));
}

}  // namespace vedomix

// One drawing of an SVG picture into an image of a given size: what the
// icons draw at run time and what the build draws ahead for the window icon,
// so that the two give the same pixels.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSvgRenderer>

namespace vedomix {

inline QImage DrawSvg(QSvgRenderer& renderer, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

}  // namespace vedomix

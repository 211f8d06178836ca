// The program's pictures: SVG files of its resources, drawn at the size a
// widget asks for when it first paints them. Qt's own SVG icons parse each
// file once to check it and again to draw it, and load an icon plugin that
// scans for image plugins, a tenth of the window's start-up.
#pragma once

#include <QIcon>
#include <QString>

#include <cstdint>

namespace vedomix {

// An icon of `normal`, and of `disabled` for the disabled state when given
// (otherwise the style greys `normal` out).
QIcon SvgIcon(const QString& normal, const QString& disabled = QString());

// A square picture of an icon drawn at build time: size * size ARGB32
// premultiplied pixels, row after row.
struct DrawnPicture {
    int size;
    const std::uint32_t* pixels;
};

// The program's own icon (the windows' and the notification area's): its
// SVG, with the sizes the window gets at its creation already drawn.
QIcon AppIcon();

}  // namespace vedomix

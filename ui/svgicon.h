// The program's pictures: SVG files of its resources, drawn at the size a
// widget asks for when it first paints them. Qt's own SVG icons parse each
// file once to check it and again to draw it, and load an icon plugin that
// scans for image plugins, a tenth of the window's start-up.
#pragma once

#include <QIcon>
#include <QString>

namespace vedomix {

// An icon of `normal`, and of `disabled` for the disabled state when given
// (otherwise the style greys `normal` out).
QIcon SvgIcon(const QString& normal, const QString& disabled = QString());

}  // namespace vedomix

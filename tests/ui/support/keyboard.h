// Typing any text, Cyrillic included, into a widget as key presses.
#pragma once

#include <QString>

class QWidget;

namespace vedomix::testing {

// One key press and release per character, carrying the character as text
// (QTest::keyClicks takes Latin-1 only).
void TypeText(QWidget* widget, const QString& text);

}  // namespace vedomix::testing

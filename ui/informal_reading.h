// The window's and the clipboard's way to the informal reader
// (core/informal.h): Latin typed with no fixed system back into Russian.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/rule.h"

namespace vedomix {

// A word of the reading that could well have been another: where it is in
// the text (UTF-16 positions) and its readings to cycle through, the one the
// text holds first.
struct InformalChoice {
    int start = 0;
    int length = 0;
    QStringList readings;
};

struct InformalReading {
    QString text;
    QList<InformalChoice> choices;
};

// The Russian reading of `text`, with its close calls when `choices` is
// wanted. Throws std::runtime_error, with a message for the user, when the
// reader's data cannot be read.
InformalReading ReadInformal(const QString& text, bool choices = true);

// The way back as "Обратный перевод" takes it: the rule's own when it has
// one, the informal reader's otherwise.
QString ReverseWithRule(const TranslitRule& rule, const QString& text);

}  // namespace vedomix

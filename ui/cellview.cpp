#include "ui/cellview.h"

#include <QStringList>

#include "core/codepage.h"

namespace vedomix {
namespace {

// The mark of a character that shows nothing by itself; empty for the others.
QString Mark(QChar c) {
    const char16_t u = c.unicode();
    if (u == u' ') {
        return QStringLiteral("␣");
    }
    if (u == 0x00A0) {
        return QStringLiteral("⍽");
    }
    if (u < 0x20 || u == 0x7F) {
        return QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: {
            const int byte = UnicodeToCp1251(u);
            return byte >= 0 ? QStringLiteral("<%1>").arg(byte, 2, 16, QLatin1Char('0')).toUpper()
                             : QStringLiteral("<U+%1>").arg(u, 4, 16, QLatin1Char('0')).toUpper();
        }
        default:
            return {};
    }
}

// What a byte is, in words, where its mark alone may not say it.
QString ByteName(QChar c) {
    switch (c.unicode()) {
        case 0x09:
            return QStringLiteral("табуляция");
        case 0x0A:
            return QStringLiteral("перевод строки");
        case 0x0D:
            return QStringLiteral("возврат каретки");
        case 0x20:
            return QStringLiteral("пробел");
        case 0xA0:
            return QStringLiteral("неразрывный пробел");
        case 0xAD:
            return QStringLiteral("мягкий перенос");
        case 0x98:
            return QStringLiteral("байт, не занятый в Windows-1251");
        default:
            return QStringLiteral("управляющий знак");
    }
}

QString Shown(const QString& text) {
    QString shown;
    for (const CellPiece& piece : VisibleCellText(text)) {
        shown += piece.text;
    }
    return shown;
}

}  // namespace

QList<CellPiece> VisibleCellText(const QString& text) {
    QList<CellPiece> pieces;
    for (QChar c : text) {
        const QString mark = Mark(c);
        const bool isMark = !mark.isEmpty();
        if (pieces.isEmpty() || pieces.last().mark != isMark) {
            pieces.append(CellPiece{QString(), isMark});
        }
        pieces.last().text += isMark ? mark : QString(c);
    }
    return pieces;
}

QString CellToolTip(QChar letter, const QString& text) {
    if (text.isEmpty()) {
        return QStringLiteral("Замена буквы «%1» пуста: буква удаляется из текста.").arg(letter);
    }
    QStringList lines{QStringLiteral("Замена буквы «%1»: %2").arg(letter, Shown(text))};
    bool spell = text.size() > 3;
    QString foreign;
    // Character by character, a pair of surrogates (an emoji) being one.
    QStringList characters;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        characters << text.mid(i, length);
        i += length - 1;
    }
    for (const QString& c : characters) {
        if (c.size() == 1 && !Mark(c[0]).isEmpty()) {
            spell = true;
        }
        if (foreign.isEmpty() && (c.size() > 1 || UnicodeToCp1251(c[0].unicode()) < 0)) {
            foreign = c;
        }
    }
    if (spell) {
        for (const QString& c : characters) {
            const int byte = c.size() == 1 ? UnicodeToCp1251(c[0].unicode()) : -1;
            const char32_t point = c.toUcs4().value(0);
            const QString code = byte >= 0
                                     ? QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'))
                                     : QStringLiteral("U+%1").arg(point, 4, 16, QLatin1Char('0'));
            const QString mark = c.size() == 1 ? Mark(c[0]) : QString();
            lines << (mark.isEmpty()
                          ? QStringLiteral("%1  %2").arg(code.toUpper(), c)
                          : QStringLiteral("%1  %2 %3").arg(code.toUpper(), mark, ByteName(c[0])));
        }
    }
    if (!foreign.isEmpty()) {
        lines << QStringLiteral("Знака «%1» нет в Windows-1251: OK не примет эту замену.")
                     .arg(foreign);
    } else if (text.size() > 3) {
        lines << QStringLiteral("OK сохранит только первые три знака: %1").arg(Shown(text.left(3)));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace vedomix

/*
 * Turns dialog template units into pixels. DialogBaseUnitsOf measures a font, and PlaceDlgItem
 * passes those units through MapDialogRect, where MulDiv scales and rounds each value.
 */
#include "platform/dialog_units.h"

#include <cstdlib>

#include <QFontMetrics>
#include <QWidget>

QFont DialogFont(int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // 8 points give 768 / 72 = 10.67, rounded to 11 pixels.
    font.setPixelSize(MulDiv(pointSize, 96, 72));
    return font;
}

DialogBaseUnits DialogBaseUnitsOf(const QFont &font) {
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds it: 338 gives 13, then 7.
    return {(alphabet / 26 + 1) / 2, metrics.ascent() + metrics.descent()};
}

int MulDiv(int value, int numerator, int denominator) {
    if (denominator == 0)
        return 0;
    // Widened first, so the product cannot overflow an int.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    // Works on magnitudes and adds the sign afterwards: -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3.
    const long long rounded = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -rounded : rounded);
}

QRect MapDialogRect(const DialogBaseUnits &units, int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4),
                 MulDiv(cy, units.y, 8));
}

void PlaceDlgItem(QWidget *child, const DialogBaseUnits &units, int x, int y, int cx, int cy) {
    child->setGeometry(MapDialogRect(units, x, y, cx, cy));
}

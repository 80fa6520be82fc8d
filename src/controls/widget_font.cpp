#include "controls/widget_font_p.h"

#include <algorithm>
#include <cmath>

CFont ToCFont(const QFont &font) {
    // Point sizes count at the 96 pixels per inch the dialogs are laid out for.
    const int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    CFont result;
    result.CreateFont(-std::max(1, pixels), std::clamp(int(font.weight()), 1, 1000), font.italic(),
                      font.underline(), font.family().toLatin1().constData());
    return result;
}

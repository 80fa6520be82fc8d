#pragma once
// Dialog templates give positions and sizes in dialog units: a quarter of the dialog font's
// average character width across, an eighth of its height down. Converting with the font the
// dialog is shown in keeps every control where the template puts it relative to its text.

#include <QFont>
#include <QRect>

#include "platform/dlg_items.h"

class QWidget;

struct DialogBaseUnits {
    int x = 0; ///< average width of "A".."Z", "a".."z" in pixels, rounded
    int y = 0; ///< cell height of the font in pixels
};

/// The dialog font of a template's "MS Sans Serif" (or any) face at pointSize points, at the
/// 96 pixels per inch templates were laid out for: DejaVu Sans, character height
/// round(pointSize * 96 / 72) pixels.
QFont DialogFont(int pointSize = 8);
/// The base units of font.
DialogBaseUnits DialogBaseUnitsOf(const QFont &font);
/// value * numerator / denominator rounded to the nearest integer, halves away from zero; 0
/// for a zero denominator.
int MulDiv(int value, int numerator, int denominator);
/// A template rectangle (x, y, cx, cy in dialog units) in pixels.
QRect MapDialogRect(const DialogBaseUnits &units, int x, int y, int cx, int cy);
/// Places child by its template rectangle.
void PlaceDlgItem(QWidget *child, const DialogBaseUnits &units, int x, int y, int cx, int cy);

/// A control's rectangle in a dialog template, in dialog units.
struct TemplateRect {
    int x, y, cx, cy;
};

/// Places control by its template rectangle and, with id non-zero, gives it that number;
/// returns control, so a dialog can create, place and number a control in one expression.
template <class T> T *Place(T *control, const DialogBaseUnits &units, TemplateRect r, int id = 0) {
    PlaceDlgItem(control, units, r.x, r.y, r.cx, r.cy);
    if (id != 0)
        SetDlgCtrlID(control, id);
    return control;
}

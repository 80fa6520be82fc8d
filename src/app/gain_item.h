#pragma once
// The gain items of the "AMP:" menu carry their factor in their text: "GAIN" followed by the
// value of the settings file, a marker ('x' or 'X' to multiply, '/' to divide) and a decimal
// number whose fraction may follow a run of '.', ',' or blanks ("GAINx1,5" is 1.5).

#include <QString>

/// Reads the factor of a gain item's text into *factor: the number after an 'x' or 'X' at
/// index 4, its reciprocal after a '/'. A text without a number reads as 0, and so does "/0"
/// (no usable factor: the trace window then keeps its gain). False, with *factor unchanged, when
/// the character at index 4 is no marker.
bool ParseGainItem(const QString &text, double *factor);

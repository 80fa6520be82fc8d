#pragma once
// The font a widget shows its text in, as a font to select into a CDC.

#include <QFont>

#include "platform/gdi_objects.h"

/// font as a CFont of the same pixel size, weight and style.
CFont ToCFont(const QFont &font);

#pragma once
// The mouse and key state that comes with a mouse message, as the window code passes it around:
// which buttons are down and whether Shift or Ctrl is held.

/// Mouse and key state of a mouse message, as bits.
enum MouseKeys : unsigned {
    MK_LBUTTON = 0x01,
    MK_RBUTTON = 0x02,
    MK_SHIFT = 0x04,
    MK_CONTROL = 0x08,
    MK_MBUTTON = 0x10,
};

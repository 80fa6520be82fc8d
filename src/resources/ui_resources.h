#pragma once
// The pictures the selection dialog and its buttons use, found by their resource numbers and
// names: icons 128 (view data, also the dialog's icon), 143, 144, 146, 147, 149, 150 and 151,
// the check images "CHECKUNCHECK" and the pointing-hand cursor 136.

#include <QCursor>
#include <QIcon>
#include <QImage>

/// Registers the program's compiled pictures (once; later calls do nothing). Every loader here
/// calls it; code reading ":/" paths itself calls it first.
void InitQuaverResources();

/// Icon resource numbers of the selection dialog's buttons.
enum IconResource : int {
    IDI_VIEW_DATA = 128,
    IDI_UNSELECT_ALL = 143,
    IDI_SELECT_ALL = 144,
    IDI_UPDATE_TIMES = 146,
    IDI_QUERY_SERVER = 147,
    IDI_EXIT = 149,
    IDI_OPTIONS = 150,
    IDI_CLEAR = 151,
};
/// The pointing-hand cursor of the icon buttons.
inline constexpr int IDC_HAND_POINTER = 136;
/// The check images: two 16 x 16 pictures side by side, an empty box and a ticked one, on pure
/// red (the transparent colour).
inline constexpr const char *kCheckImagesResource = "CHECKUNCHECK";

/// The picture of icon resource id; a null image when there is none.
QImage LoadIconImage(int id);
/// Icon resource id as an icon; a null icon when there is none.
QIcon LoadIconResource(int id);
/// The bitmap resource of that name; a null image when there is none.
QImage LoadBitmapResource(const char *name);
/// Cursor resource id; false, leaving cursor unchanged, when there is none. Cursor 136 is the
/// desktop's own pointing hand, so it matches every other link and button the user points at.
bool LoadCursorResource(int id, QCursor *cursor);

#pragma once
// The toggle state of Scroll Lock, which switches the trace window's crosshair on and off. Qt
// reports key presses but not lock states, so the state is followed from the presses the
// application sees: it starts off and every Scroll Lock press toggles it.

/// Starts following Scroll Lock presses (call once at start-up so no press is missed; calling
/// again does nothing). Needs the application object.
void TrackScrollLock();
/// True while Scroll Lock is toggled on; starts following presses if that had not begun.
bool IsScrollLockOn();

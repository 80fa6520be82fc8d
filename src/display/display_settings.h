#pragma once
// The trace window's settings that decide how samples are processed and scaled. The window keeps
// one set; drawing, scaling and printing read it.

#include <cstdint>
#include <memory>
#include <span>

#include "display/view_window.h"

class CTrace;

/// How a full redraw computes the amplitude windows of the displayed traces.
enum class AmplitudeMode : int32_t {
    Fixed = 0, ///< windows stay as they are
    Auto = 1,  ///< each trace its own range
    Auto0 = 2, ///< each trace its own range, symmetric about zero
    Auto1 = 3, ///< every trace the range of the lowest band
    AutoA = 4, ///< one symmetric range for all
};

/// The window-wide processing and scaling settings.
struct DisplaySettings {
    AmplitudeMode ampMode = AmplitudeMode::Auto;
    double gain = 1.0;        ///< divides the half-height of every base window
    bool clipOff = false;     ///< true: traces may leave their bands
    bool invert = false;      ///< every sample is negated before use
    int32_t filterIndex = -1; ///< row of the filter table applied to samples; -1 = none
};

/// The trace window's traces, indexed by the display list's trace indices.
using TraceList = std::span<const std::unique_ptr<CTrace>>;

class CDisplayList;

/// The trace shown at display position pos, or null when pos is outside the display list or its
/// trace index outside traces.
CTrace *DisplayedTrace(TraceList traces, const CDisplayList &display, int pos);

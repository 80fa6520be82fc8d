#pragma once
// Drawing the preview panel: the picture (background, raised frame, overview of the current
// trace), rebuilt when the view window or the extent changes, and the view box drawn over it at
// every paint.

#include "display/preview_geometry.h"
#include "platform/dc.h"

inline constexpr COLORREF kPreviewBackground = RGB(0, 0, 192);
inline constexpr COLORREF kPreviewFrameLight = RGB(255, 255, 255);
inline constexpr COLORREF kPreviewFrameDark = RGB(128, 128, 128);
inline constexpr COLORREF kPreviewBoxColor = RGB(255, 255, 255);
inline constexpr COLORREF kPreviewTraceColor = RGB(255, 255, 0);

/// The panel's picture and what drawing it learnt.
struct PreviewPicture {
    CBitmap bitmap; ///< null when the panel has no area
    PreviewGeometry geometry;
    OverviewRange range; ///< of the overview drawn; invalid when none was
};

/// Draws the raised frame with 2-pixel pens: light along the top and left, dark along the
/// right and bottom.
void DrawPreviewFrame(CDC &dc, const PreviewGeometry &g);

/// Draws the overview moves (OverviewPath) with the 1-pixel overview pen; the last point of
/// every line is drawn too.
void DrawPreviewOverview(CDC &dc, const std::vector<OverviewMove> &path);

/// Draws the view box, a closed 2-pixel white outline from x(view begin) to x(view end) between
/// rows 4 and H - 4. Draws nothing while the view or the extent is unset or the extent maps no
/// time (PreviewMapsTime).
void DrawPreviewViewBox(CDC &dc, const PreviewGeometry &g, TimeWindow view, TimeWindow extent);

/// A new picture for a panel width x height: background, frame and, when trace is not null, its
/// overview over the extent.
PreviewPicture RenderPreview(int32_t width, int32_t height, TimeWindow extent, const CTrace *trace);

#pragma once
// File > Export picture: the trace window's picture of a scene written to a file, as PNG (the
// pixels the window shows, from ComposeScene) or as SVG, whose traces, lines and texts stay
// vectors: the scene is drawn through a device context over a QPainter on an SVG generator, as
// printing draws it on a printer. A file is written completely or not at all: an existing one
// is replaced only once the picture is complete.

#include <cstdint>
#include <string>

#include "display/trace_redraw.h"

/// Writes the picture a trace window of width x height would show for scene, its lowest band's
/// label barred as current, to path as PNG. False with a whole message in error.
bool ExportPicturePng(const TraceScene &scene, int32_t width, int32_t height,
                      const std::string &path, std::string *error);

/// The same picture as SVG, width x height pixels.
bool ExportPictureSvg(const TraceScene &scene, int32_t width, int32_t height,
                      const std::string &path, std::string *error);

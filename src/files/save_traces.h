#pragma once
// File > Save data: the samples of the displayed traces that lie inside the view window, written
// as miniSEED or as quaver-cli fetch's text lines through the same sinks as quaver-cli's fetch.
// The traces are written in display order, lowest band first, each segment's samples at their
// own times; a sample exactly on either end of the view is inside it. An existing file is
// replaced only at the end, and not at all when there is nothing to save or the file cannot be
// opened; miniSEED that fails part way keeps the records packed before, as quaver-cli fetch does.
//
// miniSEED: records of 4096 bytes in Steim-2, a stream whose differences exceed what Steim-2
// stores switching to int32 records, each carrying blockette 1001 for its times' microseconds.
// A trace's network code is its m_network; a trace from a server has none and is written with
// a blank network, as quaver-cli fetch writes, so that saved data read back keeps the identity
// it had rather than a made-up code that could pass for a real network.

#include <string>

#include "display/display_list.h"
#include "display/display_settings.h"
#include "display/view_window.h"

/// Record length of saved miniSEED.
inline constexpr int kSavedRecordLength = 4096;

/// Writes the displayed traces' samples inside view to path as miniSEED. False with a whole
/// message in error when path cannot be written or the view holds no sample of them (the file
/// is then left as it was).
bool SaveTracesAsMseed(TraceList traces, const CDisplayList &display, TimeWindow view,
                       const std::string &path, std::string *error);

/// The same as text lines, "STA.CHA.LOC TIME VALUE" one per sample.
bool SaveTracesAsText(TraceList traces, const CDisplayList &display, TimeWindow view,
                      const std::string &path, std::string *error);

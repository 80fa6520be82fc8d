#pragma once
// The sample storage a load prepares before any data arrives. The catalogue gives each stream's
// rate and the view window its length, so a load knows about how many samples each trace will
// receive: it reserves that room in the trace's arena at once and hands the fresh part of it to a
// prefault (display/sample_prefault.h), so that the pages are faulted in while the request goes
// out and the data comes in, rather than by the reader as each packet lands.

#include <cstddef>

#include "display/sample_arena.h"

/// The most samples reserved for one trace (1 GiB); beyond, the arena grows block by block.
inline constexpr size_t kMaxExpectedSamples = size_t(1) << 28;

/// Samples a stream of rate samples per second holds from begin to end, both included, when none
/// are missing; 0 for a rate or a window that promises none, at most kMaxExpectedSamples.
size_t ExpectedSamples(double rate, double begin, double end);

/// Reserves in arena the room for the window's samples (ExpectedSamples, and the packets that
/// straddle its ends) and returns the fresh memory the expected samples will fill: empty when the
/// arena's blocks hold the room already or when nothing could be reserved.
SampleSpan ReserveForWindow(SampleArena &arena, double rate, double begin, double end);

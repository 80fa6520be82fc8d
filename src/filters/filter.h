#pragma once
// Butterworth filters run as a cascade of first- and second-order sections. filterDesign turns a
// low-pass and/or high-pass corner, their orders and a sample interval into one block holding the
// coefficients and the running state of every section, owned through a checked FILTER_HANDLE;
// filterInitState and filterApply run samples through it without allocating, so the display can
// filter inside its drawing loop. A pass over a trace holds its own designed filter, a CFilter
// (filters/filter_state.h); the filterSelect family below drives one process-wide CFilter, the
// "current" filter, for callers that run one pass at a time.

#include "filters/filter_table.h"

#include <cstdint>
#include <memory>

inline constexpr int kFilterMaxSections = 100;                ///< room in one FILTER_DESIGN
inline constexpr std::uint32_t kFilterCheckWord = 0x308e0bc3; ///< marks a live FILTER_HANDLE

/// What one section of the cascade is.
enum class SectionKind : std::int32_t {
    LowPass1 = 0,  ///< first order, low-pass
    LowPass2 = 1,  ///< second order, low-pass
    HighPass1 = 2, ///< first order, high-pass
    HighPass2 = 3, ///< second order, high-pass
};

/// A designed filter: coefficients and state of up to kFilterMaxSections sections. Each section
/// computes y = b0·x + b1·x1 + b2·x2 + a1·y1 + a2·y2 (feedback added) and feeds y to the next.
struct FILTER_DESIGN {
    std::int32_t n; ///< sections in use
    SectionKind kind[kFilterMaxSections];
    double c1[kFilterMaxSections]; ///< analog damping term of a second-order section
    double c0[kFilterMaxSections]; ///< analog pole (first order) or its square (second)
    double gain;                   ///< output factor, 1.0
    double b0[kFilterMaxSections];
    double b1[kFilterMaxSections];
    double b2[kFilterMaxSections];
    double a1[kFilterMaxSections];
    double a2[kFilterMaxSections];
    double x1[kFilterMaxSections]; ///< last input of each section
    double x2[kFilterMaxSections]; ///< the input before that
    double y1[kFilterMaxSections]; ///< last output of each section
    double y2[kFilterMaxSections]; ///< the output before that
};

/// Owner of one FILTER_DESIGN. Made by filterDesign, released by filterDestroy, which refuses a
/// handle whose check word is not kFilterCheckWord.
struct FILTER_HANDLE {
    std::uint32_t check = kFilterCheckWord;
    std::unique_ptr<FILTER_DESIGN> design;
};

/// Designs a Butterworth filter for sample interval T seconds: the low-pass sections (when
/// lp_corner and lp_order are non-zero) followed by the high-pass sections (likewise), corners in
/// Hz. Corners at or above the Nyquist frequency are pulled just below it. Returns null with errno
/// EINVAL when hp_order + lp_order exceeds kFilterMaxSections, an order or a used corner is
/// negative or not finite, or T is not a finite positive number; ENOMEM when out of memory.
FILTER_HANDLE *filterDesign(double hp_corner, int hp_order, double lp_corner, int lp_order,
                            double T);

/// True when filterDesign pulls a corner used with order below the Nyquist frequency of sample
/// interval T: the corner and the order are non-zero and the corner is at or above 1 / (2 T).
bool filterCornerAboveNyquist(double corner, int order, double T);

/// Puts every section into the steady state of a constant input equal to *first, so that such an
/// input passes without a transient. Does nothing for an invalid handle or a null first.
void filterInitState(FILTER_HANDLE *handle, const float *first);

/// Runs count samples of in through the cascade, continuing the stream of earlier calls; stores
/// each output in out[i] when write is non-zero. in and out may be the same array. Does nothing
/// for an invalid handle, a null in, or a null out with write set.
void filterApply(FILTER_HANDLE *handle, int count, const float *in, int write, float *out);

/// Releases the handle *h and its block and sets *h to null. Does nothing when h or *h is null or
/// the check word is wrong.
void filterDestroy(FILTER_HANDLE **h);

/// Deleter that lets a std::unique_ptr own a handle from filterDesign.
struct FilterHandleDeleter {
    void operator()(FILTER_HANDLE *h) const { filterDestroy(&h); }
};
using FilterHandlePtr = std::unique_ptr<FILTER_HANDLE, FilterHandleDeleter>;

/// Makes row index of kFilterTable, designed for sample interval T (rounded to single precision),
/// the current filter, releasing the previous one. A row that is not enabled, or an index outside
/// the table, leaves the current filter as it was. When the design fails no filter is current.
/// Returns 1.
int filterSelect(double T, int index);

/// True when row index of kFilterTable, designed by filterSelect for sample interval T, has a
/// corner pulled below the Nyquist frequency, so that it no longer filters as its name says.
/// False for an index outside the table, a row that is not enabled, and an interval no design
/// accepts (no filter is applied then).
bool filterCornersAboveNyquist(int index, double T);

/// filterSelect for a row given directly.
int filterSelectRow(const FILTER_SPEC &row, double T);

/// The current filter, or null when none is designed.
FILTER_HANDLE *filterCurrent();

/// Starts the current filter in the steady state of *first. Without a current filter: nothing.
void filterStart(const float *first);

/// Filters one sample in place through the current filter. Without a current filter the sample
/// is left as it is.
void filterSample(float *x);

/// Releases the current filter; afterwards none is current.
void filterRelease();

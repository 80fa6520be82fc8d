#pragma once
// The sample sets the decoding and fetch benchmarks run on: synthetic 100 Hz seismograms at
// three noise levels, from nearly all one-byte keocmp differences to mostly two-byte ones, and
// the real COLA recording that halod serves in the demonstration.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SampleSet {
    std::string name;
    std::vector<int32_t> samples;
    std::string error; ///< why the set is empty (the recording could not be read)
};

/// The noise levels of the synthetic sets: the standard deviation of their broadband noise in
/// counts.
inline constexpr double kNoiseSigmas[] = {24.0, 48.0, 96.0};

/// A synthetic seismogram of n samples at 100 Hz: microseism swell, broadband noise of standard
/// deviation sigma and a dozen local events with a sharp onset and a decaying coda. The same
/// arguments always give the same samples.
std::vector<int32_t> noisySeismogram(double sigma, size_t n);

/// Every integer sample of the COLA recording, its records in file order. The file is
/// $QUAVER_COLA_MSEED, or the sample recording of Debian's libmseed-doc package.
SampleSet colaRecording();

/// n samples of a recording played forwards, then backwards, and so on: as long as needed, with
/// its own differences and no jump where the plays meet.
std::vector<int32_t> mirroredRepeats(const std::vector<int32_t> &recording, size_t n);

/// The name of the synthetic set of one noise level ("sigma24").
std::string noiseSetName(double sigma);

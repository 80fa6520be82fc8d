/*
 * Builds integer sample series in memory: a synthetic seismogram, a recording read through
 * libmseed, and a longer series made by playing a recording back and forth. Reading reports
 * failure in the returned set's error text instead of throwing. The lengthening step takes plain
 * samples, so it works on either source, and it gives nothing for an empty one.
 */
#include "sample_sets.h"

#include <cmath>
#include <cstdlib>
#include <libmseed.h>
#include <random>

namespace {

struct Event {
    double onset, amplitude, frequency, decay;
};

const char kDefaultCola[] = "/usr/share/doc/libmseed-dev/examples/test.mseed";

} // namespace

std::vector<int32_t> noisySeismogram(double sigma, size_t n) {
    // The fixed seed makes runs repeat with the same standard library. Events, noise and the
    // wobble of active events share this generator, so adding or reordering a draw changes
    // everything after it.
    std::mt19937 rng(2010);
    std::normal_distribution<double> noise(0.0, sigma);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double dt = 0.01;
    const double span = double(n) * dt;
    // A dozen events, from small local ones to one large enough to need 3-byte differences.
    std::vector<Event> events;
    for (int e = 0; e < 12; ++e)
        events.push_back({span * uniform(rng), std::pow(10.0, 3.5 + 2.5 * uniform(rng)),
                          1.0 + 4.0 * uniform(rng), 20.0 + 40.0 * uniform(rng)});
    std::vector<int32_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) * dt;
        double v = 800.0 * std::sin(2 * M_PI * t / 6.5) +
                   300.0 * std::sin(2 * M_PI * t / 17.0 + 1.0) + noise(rng);
        for (const Event &ev : events) {
            double since = t - ev.onset;
            // After ten decay times the envelope is e^-10, so even the largest event, 10^6 counts,
            // has under 50 left.
            if (since >= 0 && since < 10 * ev.decay)
                v += ev.amplitude * std::exp(-since / ev.decay) *
                     std::sin(2 * M_PI * ev.frequency * since) * (0.8 + 0.2 * uniform(rng));
        }
        out[i] = int32_t(std::lround(v));
    }
    return out;
}

std::string noiseSetName(double sigma) {
    // Sigmas that round to the same integer share a name: 2.0 and 2.4 both give "sigma2".
    return "sigma" + std::to_string(int(std::lround(sigma)));
}

SampleSet colaRecording() {
    SampleSet set;
    set.name = "COLA";
    const char *env = std::getenv("QUAVER_COLA_MSEED");
    const std::string file = env != nullptr && *env != '\0' ? env : kDefaultCola;
    MSRecord *msr = nullptr;
    int status;
    while ((status = ms_readmsr(&msr, file.c_str(), 0, nullptr, nullptr, 1, 1, 0)) == MS_NOERROR) {
        if (msr->sampletype != 'i')
            continue;
        const int32_t *data = static_cast<const int32_t *>(msr->datasamples);
        set.samples.insert(set.samples.end(), data, data + msr->numsamples);
    }
    // A null file name makes libmseed close the file and free the record; status keeps the loop's
    // result for the check below.
    ms_readmsr(&msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
    if (status != MS_ENDOFFILE)
        set.error = "cannot read " + file + ": " + ms_errorstr(status);
    else if (set.samples.empty())
        set.error = file + " holds no integer samples";
    // A failure midway drops the records already read, so a set with an error has no samples.
    if (!set.error.empty())
        set.samples.clear();
    return set;
}

std::vector<int32_t> mirroredRepeats(const std::vector<int32_t> &recording, size_t n) {
    std::vector<int32_t> out;
    out.reserve(n);
    const size_t len = recording.size();
    // Each play after the first leaves out the sample the one before ended on.
    const size_t period = len > 1 ? 2 * (len - 1) : 1;
    for (size_t i = 0; len > 0 && out.size() < n; ++i) {
        // With 4 samples the period is 6, and k = 0 to 5 picks indices 0, 1, 2, 3, 2, 1.
        const size_t k = i % period;
        out.push_back(recording[k < len ? k : period - k]);
    }
    return out;
}

// Saving the traces in view: miniSEED that libmseed reads back as the same samples at the same
// times (Steim-2, int32 for a stream Steim-2 cannot hold, 4096-byte records, the network codes),
// text lines in quaver-cli fetch's format, and the refusals that leave a file alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <libmseed.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/trace.h"
#include "files/save_traces.h"

namespace {

// Times here are doubles near 1.27e9, where neighbouring values lie about 0.24 microseconds apart.
// Offsets such as 0.75 or 2.5 seconds are exact, so they can be compared after conversion to whole
// microseconds.
constexpr double kT0 = 1267253400.0; // 2010-02-27T06:50:00Z

// The list owns the traces and the display refers to them by index, so traces may only be added at
// the end. Each trace is on the heap, so a reference from Add stays valid while the list grows.
struct Traces {
    std::vector<std::unique_ptr<CTrace>> list;
    CDisplayList display;

    // Adds a trace; displayed ones are appended to the display list.
    CTrace &Add(const std::string &network, const std::string &station, const std::string &channel,
                const std::string &location, double rate, bool displayed = true) {
        list.push_back(std::make_unique<CTrace>(station, channel, location, rate));
        list.back()->m_network = network;
        if (displayed)
            display.Append(int32_t(list.size() - 1));
        return *list.back();
    }
};

// The end passed to AddSamples is the time of the last sample, not one interval past it: 200
// samples at 20 Hz from 0 s end at 9.95 s. The samples must not be empty, because size() - 1 would
// wrap around.
void AddSegment(CTrace &trace, double begin, const std::vector<int32_t> &samples) {
    const double end = begin + double(samples.size() - 1) / trace.m_sampleRate;
    ASSERT_TRUE(trace.AddSamples(begin, end, samples.data(), samples.size()));
}

// A sine with a period of about 126 samples plus a 0 to 6 sawtooth. Neighbouring samples differ
// little, at most about 1000 for amplitude 20000, so Steim-2 can hold them.
std::vector<int32_t> Wave(size_t n, int32_t amplitude) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int32_t(std::lround(amplitude * std::sin(double(i) * 0.05))) + int32_t(i % 7);
    return v;
}

std::vector<int32_t> Slice(const std::vector<int32_t> &v, size_t first, size_t count) {
    return std::vector<int32_t>(v.begin() + long(first), v.begin() + long(first + count));
}

// One stream's stretch of samples as libmseed reads the file back.
struct ReadTrace {
    std::string id; ///< NET.STA.LOC.CHA
    hptime_t start = 0;
    double rate = 0.0;
    std::vector<int32_t> samples;
};

std::vector<ReadTrace> ReadTraces(const std::string &path) {
    MSTraceGroup *group = nullptr;
    // Record length 0 has libmseed detect it, and the -1.0 tolerances select its defaults for time
    // and rate. The last 1 asks for the samples to be unpacked. A gap starts a new trace, so one
    // stream can give several entries.
    EXPECT_EQ(ms_readtraces(&group, path.c_str(), 0, -1.0, -1.0, 0, 1, 1, 0), MS_NOERROR);
    std::vector<ReadTrace> out;
    for (MSTrace *t = group ? group->traces : nullptr; t != nullptr; t = t->next) {
        EXPECT_EQ(t->sampletype, 'i');
        const auto *s = static_cast<const int32_t *>(t->datasamples);
        out.push_back(
            {std::string(t->network) + "." + t->station + "." + t->location + "." + t->channel,
             t->starttime, t->samprate, std::vector<int32_t>(s, s + t->numsamples)});
    }
    // This frees the sample buffers too, which is why the loop copies them into vectors first.
    mst_freegroup(&group);
    return out;
}

// Matches the start to the exact microsecond. The result points into the caller's vector and is
// null when nothing matches, so callers assert on it before use.
const ReadTrace *Find(const std::vector<ReadTrace> &traces, const std::string &id, double t) {
    for (const ReadTrace &r : traces)
        if (r.id == id && r.start == hptime_t(std::llround(t * HPTMODULUS)))
            return &r;
    return nullptr;
}

// The record lengths and encodings of each stream's records.
struct RecordKinds {
    std::set<int> lengths;
    std::set<std::pair<std::string, int>> encodings; ///< station, encoding
};

RecordKinds ReadRecordKinds(const std::string &path) {
    RecordKinds kinds;
    MSRecord *msr = nullptr;
    // Only headers are needed, so the samples are not unpacked. The loop stops at the end of the
    // file and equally at a read error.
    while (ms_readmsr(&msr, path.c_str(), 0, nullptr, nullptr, 1, 0, 0) == MS_NOERROR) {
        kinds.lengths.insert(msr->reclen);
        kinds.encodings.insert({msr->station, msr->encoding});
    }
    // libmseed keeps the file open between calls; a call with a null file name closes it and frees
    // the record.
    ms_readmsr(&msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
    return kinds;
}

std::string Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SaveTraces : public ::testing::Test {
protected:
    // The process's own names: the test programs run side by side.
    std::string Path(const char *name) const {
        return ::testing::TempDir() + "save_traces_" + std::to_string(getpid()) + "_" + name;
    }
    // Runs after a failed assertion as well. A name newly passed to Path must be added here, or
    // its file stays behind; names a test did not create are harmless.
    void TearDown() override {
        for (const char *name : {"view.mseed", "jumps.mseed", "lines.txt", "kept"})
            std::remove(Path(name).c_str());
    }
};

TEST_F(SaveTraces, MiniSeedReadsBackAsTheSamplesInsideTheView) {
    Traces t;
    CTrace &cola = t.Add("IU", "COLA", "BHZ", "00", 20.0);
    const std::vector<int32_t> first = Wave(200, 3000);
    const std::vector<int32_t> second = Wave(120, 800);
    AddSegment(cola, kT0, first);
    AddSegment(cola, kT0 + 20.0, second); // after a gap
    CTrace &qvr = t.Add("", "QVR", "HHZ", "  ", 100.0);
    const std::vector<int32_t> fast = Wave(1000, 20000);
    AddSegment(qvr, kT0 + 1.0, fast);
    // Not displayed, though its samples from 2.5 s on lie in the view; the count of three traces
    // below shows that it is left out.
    AddSegment(t.Add("XX", "HID", "BHN", "00", 20.0, false), kT0, Wave(100, 10));

    // Both ends of the view fall on samples of COLA, which are kept.
    const std::string path = Path("view.mseed");
    std::string error;
    ASSERT_TRUE(SaveTracesAsMseed(t.list, t.display, {kT0 + 2.5, kT0 + 25.0}, path, &error))
        << error;

    const std::vector<ReadTrace> back = ReadTraces(path);
    ASSERT_EQ(back.size(), 3u);
    const ReadTrace *a = Find(back, "IU.COLA.00.BHZ", kT0 + 2.5);
    const ReadTrace *b = Find(back, "IU.COLA.00.BHZ", kT0 + 20.0);
    const ReadTrace *c = Find(back, ".QVR..HHZ", kT0 + 2.5);
    ASSERT_TRUE(a && b && c);
    // The view starts 2.5 s in, at sample 2.5 * 20 = 50, leaving 150 of 200. The second segment
    // keeps samples 0 to (25 - 20) * 20 = 100, which is 101. The 100 Hz trace starts at 1 s, so it
    // loses its first 1.5 * 100 = 150.
    EXPECT_EQ(a->samples, Slice(first, 50, 150));
    EXPECT_EQ(b->samples, Slice(second, 0, 101));
    EXPECT_EQ(c->samples, Slice(fast, 150, 850));
    EXPECT_DOUBLE_EQ(a->rate, 20.0);
    EXPECT_DOUBLE_EQ(c->rate, 100.0);

    const RecordKinds kinds = ReadRecordKinds(path);
    EXPECT_EQ(kinds.lengths, std::set<int>{kSavedRecordLength});
    EXPECT_EQ(kinds.encodings,
              (std::set<std::pair<std::string, int>>{{"COLA", DE_STEIM2}, {"QVR", DE_STEIM2}}));
}

TEST_F(SaveTraces, AStreamSteim2CannotHoldIsWrittenAsInt32) {
    Traces t;
    std::vector<int32_t> jumps(500);
    // Neighbours differ by about 2^31, while the widest Steim-2 difference has 30 bits. The values
    // themselves fit int32.
    for (size_t i = 0; i < jumps.size(); ++i)
        jumps[i] = i % 2 ? (1 << 30) : -(1 << 30) + int32_t(i);
    AddSegment(t.Add("IU", "JMP", "BHZ", "00", 40.0), kT0, jumps);
    const std::vector<int32_t> smooth = Wave(500, 100);
    AddSegment(t.Add("IU", "SMO", "BHZ", "00", 40.0), kT0, smooth);

    const std::string path = Path("jumps.mseed");
    std::string error;
    ASSERT_TRUE(SaveTracesAsMseed(t.list, t.display, {kT0, kT0 + 100.0}, path, &error)) << error;
    const std::vector<ReadTrace> back = ReadTraces(path);
    const ReadTrace *j = Find(back, "IU.JMP.00.BHZ", kT0);
    const ReadTrace *s = Find(back, "IU.SMO.00.BHZ", kT0);
    ASSERT_TRUE(j && s);
    EXPECT_EQ(j->samples, jumps);
    EXPECT_EQ(s->samples, smooth);
    // The fallback is chosen per stream: SMO stays Steim-2 in the same file.
    EXPECT_EQ(ReadRecordKinds(path).encodings,
              (std::set<std::pair<std::string, int>>{{"JMP", DE_INT32}, {"SMO", DE_STEIM2}}));
}

TEST_F(SaveTraces, TextIsQuaverCliFetchsLinesInDisplayOrder) {
    Traces t;
    AddSegment(t.Add("IU", "COLA", "LHZ", "00", 1.0), kT0, {5, -12, 7, 3});
    // Samples fall at 0.5, 0.75 and 1.0 s, so the view drops the first. The lowest int32 is
    // written as a subtraction because 2147483648 does not fit an int.
    AddSegment(t.Add("", "QVR", "BHZ", "  ", 4.0), kT0 + 0.5, {100, -2147483647 - 1, 9});
    AddSegment(t.Add("", "HID", "BHZ", "", 1.0, false), kT0, {1, 2});
    t.display.ToggleMark(0);
    t.display.ToggleMark(1);
    t.display.KeepMarked(); // QVR now in the lowest band, COLA above it

    const std::string path = Path("lines.txt");
    std::string error;
    ASSERT_TRUE(SaveTracesAsText(t.list, t.display, {kT0 + 0.75, kT0 + 2.0}, path, &error))
        << error;
    // Lines are grouped by trace from the lowest band up, not merged by time. The network code is
    // left out, and a blank location becomes two dashes.
    EXPECT_EQ(Contents(path), "QVR.BHZ.-- 2010-02-27T06:50:00.750000Z -2147483648\n"
                              "QVR.BHZ.-- 2010-02-27T06:50:01.000000Z 9\n"
                              "COLA.LHZ.00 2010-02-27T06:50:01.000000Z -12\n"
                              "COLA.LHZ.00 2010-02-27T06:50:02.000000Z 7\n");
}

TEST_F(SaveTraces, NothingInViewOrAnUnwritablePathLeavesTheFileAlone) {
    Traces t;
    // Data runs from 0 to 4.95 s, so the first two views miss it entirely, while the last two
    // cases have samples to save and fail on the path alone.
    AddSegment(t.Add("IU", "COLA", "BHZ", "00", 20.0), kT0, Wave(100, 50));
    using Save =
        bool (*)(TraceList, const CDisplayList &, TimeWindow, const std::string &, std::string *);
    struct Case {
        const char *name;
        Save save;
        TimeWindow view;
        std::string path;
    };
    const std::string kept = Path("kept");
    const Case cases[] = {
        {"miniSEED before the data", &SaveTracesAsMseed, {kT0 - 60.0, kT0 - 1.0}, kept},
        {"text after the data", &SaveTracesAsText, {kT0 + 60.0, kT0 + 70.0}, kept},
        {"miniSEED, view not set", &SaveTracesAsMseed, {-1.0, -1.0}, kept},
        {"miniSEED into a directory", &SaveTracesAsMseed, {kT0, kT0 + 5.0}, ::testing::TempDir()},
        {"text in a missing folder",
         &SaveTracesAsText,
         {kT0, kT0 + 5.0},
         ::testing::TempDir() + "no/such/dir/x.txt"},
    };
    for (const Case &c : cases) {
        // The temporary stream is flushed and closed at the end of this statement, before the save
        // runs.
        std::ofstream(kept) << "old";
        std::string error;
        EXPECT_FALSE(c.save(t.list, t.display, c.view, c.path, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(Contents(kept), "old") << c.name;
    }
}

} // namespace

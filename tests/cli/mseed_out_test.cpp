// fetch -o: miniSEED files that libmseed reads back with the samples and times that arrived.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <libmseed.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "cli/cli_main.h"
#include "cli_support.h"

using namespace clitest;

namespace {

// The tests fetch from halod into a file with -o and read the result back with libmseed, comparing
// samples and start times with the source recording or with the generator's own output. One group
// varies record length and encoding and covers gaps and large jumps. The other is about the output
// path: symlink, FIFO, existing file and directory each have their own rule for what may be
// replaced. Directory entries are counted afterwards to show that no temporary file stays behind,
// and fetches meant to fail are pointed at a port where nothing listens.
struct OutCase {
    const char *name;
    const char *recordLength;
    const char *encoding;
    int encodingCode;
};

// Its cases run under the Fetch prefix, which keeps them apart from the plain tests below that
// share the name CliMseedOut.
class CliMseedOut : public testing::TestWithParam<OutCase> {};

// Gives an empty string when the file can't be opened.
std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Record lengths and encodings of every record of a file.
void recordFormats(const std::string &path, std::set<int> *lengths, std::set<int> *encodings) {
    // Only headers are needed, so the samples aren't unpacked; a record length of 0 lets libmseed
    // detect it. The loop ends at the end of the file and also at the first read error.
    MSRecord *msr = nullptr;
    while (ms_readmsr(&msr, path.c_str(), 0, nullptr, nullptr, 1, 0, 0) == MS_NOERROR) {
        lengths->insert(msr->reclen);
        encodings->insert(msr->encoding);
    }
    // A call without a file name makes libmseed close the file it keeps open between calls and
    // free the record.
    ms_readmsr(&msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
}

// Takes the expected samples from halod's own stream, the whole first segment. An index or segment
// that doesn't exist throws and fails the test.
std::vector<int32_t> synthetic(Halod &halod, size_t index) {
    const HalodStream &s = halod.server().streams().at(index);
    std::vector<int32_t> out(size_t(s.segments.at(0).count));
    s.fill(s.segments[0], 0, out.size(), out.data());
    return out;
}

// A file of two segments of station BIG at 10 samples per second, 100 s apart: small samples,
// then samples that jump by more than Steim-2's 30 bits.
void writeJumpyFile(const std::string &path) {
    for (int part = 0; part < 2; ++part) {
        std::vector<int32_t> samples(1000);
        // The first part runs from -25 to 24. The second alternates between plus and minus 2^30,
        // so neighbours differ by 2^31, while each value still fits 32 bits.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = part == 0 ? int32_t(i % 50) - 25 : (i % 2 ? 1 << 30 : -(1 << 30));
        MSRecord *msr = msr_init(nullptr);
        std::strcpy(msr->network, "XX");
        std::strcpy(msr->station, "BIG");
        std::strcpy(msr->channel, "HHZ");
        std::strcpy(msr->location, "00");
        msr->dataquality = 'D';
        // Part 0 holds 1000 samples at 10 per second and fills 100 s; part 1 starts at 200 s,
        // which leaves the gap. The time is rounded to libmseed's whole ticks, as a plain cast
        // would cut off a fraction.
        msr->starttime = hptime_t(std::llround((kT0 + part * 200.0) * HPTMODULUS));
        msr->samprate = 10;
        msr->datasamples = samples.data();
        msr->numsamples = msr->samplecnt = int64_t(samples.size());
        msr->sampletype = 'i';
        // The first part overwrites the file and the second is appended. The source is written as
        // plain integers, which hold jumps of any size.
        EXPECT_GT(msr_writemseed(msr, path.c_str(), part == 0, 512, DE_INT32, 1, 0), 0);
        // The vector owns the samples; msr_free would otherwise free them as well.
        msr->datasamples = nullptr;
        msr_free(&msr);
    }
}

} // namespace

TEST_P(CliMseedOut, LibmseedReadsBackTheSamplesThatArrived) {
    const OutCase &c = GetParam();
    HalodConfig config;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    config.synthetic = {{"SYN", "HHZ", "00", 100, kT0, kT0 + 600}};
    config.packetSamples = 333; // packets that don't line up with records
    Halod halod(config);
    TempDir dir;
    const std::string path = dir.path("out.mseed");
    const CliRun r = cli({"fetch", "--port", halod.portText(), "--begin", "2010-02-27T06:00:00Z",
                          "--end", "2010-02-27T08:00:00Z", "-o", path, "--record-length",
                          c.recordLength, "--encoding", c.encoding, "COLA.LHZ.00+SYN.HHZ.00"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With -o the samples go to the file alone.
    EXPECT_TRUE(r.out.empty());

    const std::vector<Trace> traces = readTraces(path);
    const std::vector<Trace> demo = readTraces(QUAVER_DEMO_MSEED);
    ASSERT_EQ(traces.size(), 2u) << "one trace per stream: the packets were merged";
    // The comparison uses demo[0] as the whole recording, which holds only if it is one continuous
    // trace.
    ASSERT_EQ(demo.size(), 1u);
    // Traces are told apart by station, so the order of the streams in the file doesn't matter.
    for (const Trace &t : traces) {
        if (t.station == "COLA") {
            EXPECT_EQ(t.channel, "LHZ");
            EXPECT_EQ(t.location, "00");
            EXPECT_EQ(t.rate, 1.0);
            EXPECT_NEAR(t.begin, demo[0].begin, 1e-6) << "microseconds are kept";
            EXPECT_EQ(t.samples, demo[0].samples);
        } else {
            EXPECT_EQ(t.station, "SYN");
            EXPECT_EQ(t.rate, 100.0);
            EXPECT_NEAR(t.begin, kT0, 1e-6);
            // Index 1 is the synthetic stream, behind the demo file's single one. Its ten minutes
            // lie inside the window, so all of its samples are expected.
            EXPECT_EQ(t.samples, synthetic(halod, 1));
        }
    }
    std::set<int> lengths, encodings;
    recordFormats(path, &lengths, &encodings);
    // A set with one element means that every record has the requested length, the last one of
    // each stream included.
    EXPECT_EQ(lengths, std::set<int>{std::atoi(c.recordLength)});
    EXPECT_EQ(encodings, std::set<int>{c.encodingCode});
}

INSTANTIATE_TEST_SUITE_P(Fetch, CliMseedOut,
                         testing::Values(OutCase{"Steim2In4096", "4096", "steim2", DE_STEIM2},
                                         OutCase{"Int32In512", "512", "int32", DE_INT32},
                                         OutCase{"Steim2In512", "512", "steim2", DE_STEIM2}),
                         [](const testing::TestParamInfo<OutCase> &info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits and underscores.
                             return info.param.name;
                         });

TEST(CliMseedOut, GapsStartNewTracesAndLargeJumpsFallBackToInt32) {
    TempDir dir;
    const std::string source = dir.path("jumpy.mseed");
    writeJumpyFile(source);
    // The source is read back through the same reader as the output, so both sides of the
    // comparison are traces of the same form.
    const std::vector<Trace> want = readTraces(source);
    ASSERT_EQ(want.size(), 2u);
    HalodConfig config;
    config.mseedFiles = {source};
    config.packetSamples = 128;
    Halod halod(config);

    const std::string path = dir.path("out.mseed");
    const CliRun r = cli({"fetch", "--port", halod.portText(), "--begin", "2010-02-27T06:00:00Z",
                          "--end", "2010-02-27T07:00:00Z", "-o", path, "BIG.HHZ.00"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Trace> traces = readTraces(path);
    ASSERT_EQ(traces.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(traces[i].begin, want[i].begin, 1e-6);
        EXPECT_EQ(traces[i].samples, want[i].samples) << "segment " << i;
    }
    std::set<int> lengths, encodings;
    recordFormats(path, &lengths, &encodings);
    // No encoding is asked for here. Both must appear: the small samples stay in Steim-2, and only
    // records that can't hold the jumps turn to 32-bit integers.
    EXPECT_EQ(encodings, (std::set<int>{DE_INT32, DE_STEIM2}));
}

TEST(CliMseedOut, AFailedFetchLeavesAnExistingFileAlone) {
    TempDir dir;
    const std::string path = dir.path("keep.mseed");
    std::ofstream(path) << "earlier data";
    // Nothing answers, so the fetch gives up after a second without having received a sample.
    const CliRun r = cli({"fetch", "--port", std::to_string(deadPort()), "--timeout", "1",
                          "--begin", "0", "--end", "10", "-o", path, "A.B"});
    EXPECT_EQ(r.status, CLI_EXIT_FAILURE);
    EXPECT_EQ(fileText(path), "earlier data");
    // Nothing else is left behind in the directory.
    size_t files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path("")))
        ++files;
    // The one entry is the old file itself.
    EXPECT_EQ(files, 1u);
}

TEST(CliMseedOut, AnOutputFileThatCannotBeCreatedIsReportedAtOnce) {
    const CliRun r = cli({"fetch", "--port", std::to_string(deadPort()), "--begin", "0", "--end",
                          "10", "-o", "/nonexistent-dir/out.mseed", "A.B"});
    EXPECT_EQ(r.status, CLI_EXIT_FAILURE);
    EXPECT_NE(r.err.find("cannot create /nonexistent-dir/out.mseed"), std::string::npos) << r.err;
}

namespace {

CliRun fetchDemoTo(const Halod &halod, const std::string &path) {
    return cli({"fetch", "--port", halod.portText(), "--begin", "2010-02-27T06:00:00Z", "--end",
                "2010-02-27T08:00:00Z", "-o", path, "COLA.LHZ.00"});
}

// If the demo isn't a single trace this gives an empty vector, so the comparisons fail instead of
// reading past the end.
std::vector<int32_t> demoSamples() {
    const std::vector<Trace> demo = readTraces(QUAVER_DEMO_MSEED);
    return demo.size() == 1 ? demo[0].samples : std::vector<int32_t>{};
}

// Counts entries of every kind, links and directories too, but doesn't descend into
// subdirectories.
size_t filesIn(const std::string &dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

} // namespace

TEST(CliOutputPath, ASymlinkStaysAndItsTargetGetsTheRecords) {
    HalodConfig config;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    Halod halod(config);
    // The second round has a dangling link, whose target the fetch must create.
    for (const bool targetExists : {true, false}) {
        TempDir dir;
        if (targetExists)
            std::ofstream(dir.path("data.mseed")) << "earlier data";
        std::filesystem::create_directory(dir.path("links"));
        // The relative target is resolved from the link's own directory, so the records belong in
        // data.mseed one level up, wherever the test runs.
        std::filesystem::create_symlink("../data.mseed", dir.path("links/out.mseed"));
        const CliRun r = fetchDemoTo(halod, dir.path("links/out.mseed"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path("links/out.mseed"))) << targetExists;
        const std::vector<Trace> traces = readTraces(dir.path("data.mseed"));
        ASSERT_EQ(traces.size(), 1u) << targetExists;
        EXPECT_EQ(traces[0].samples, demoSamples());
        // The two entries are data.mseed and the links directory.
        EXPECT_EQ(filesIn(dir.path("")), 2u) << "no temporary file is left";
        EXPECT_EQ(filesIn(dir.path("links")), 1u);
    }
}

TEST(CliOutputPath, AFifoGetsTheRecordsAsAStream) {
    HalodConfig config;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    Halod halod(config);
    TempDir dir;
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A second name of the FIFO lets the test end the reader if the FIFO was replaced.
    std::filesystem::create_hard_link(fifo, dir.path("pipe-link"));
    std::string received;
    std::atomic<bool> done{false};
    // The reader needs its own thread: opening either end of a FIFO normally blocks until the
    // other end is open, and the fetch runs on this one.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary); // blocks until a writer opens it
        // Reads until the writer closes its end, so this returns only once the whole output has
        // been sent.
        received.assign(std::istreambuf_iterator<char>(in), {});
        done = true;
    });
    const CliRun r = fetchDemoTo(halod, fifo);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Joining straight away could hang for good if no writer ever opened this FIFO, so the wait is
    // limited.
    while (!done && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
        ADD_FAILURE() << "nothing was written to the FIFO";
        // Opening and closing the write end gives the reader its end of file. O_NONBLOCK makes the
        // open fail instead of block if nobody is reading.
        close(open(dir.path("pipe-link").c_str(), O_WRONLY | O_NONBLOCK));
    }
    reader.join();
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    // lstat looks at the path itself, so a link put in its place would not pass as the FIFO.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still a FIFO";
    EXPECT_EQ(filesIn(dir.path("")), 2u);
    const std::string copy = dir.path("copy.mseed");
    // The temporary stream is closed at the end of this statement, so the copy is complete before
    // it is read.
    std::ofstream(copy, std::ios::binary) << received;
    const std::vector<Trace> traces = readTraces(copy);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].samples, demoSamples());
}

TEST(CliOutputPath, ARegularFileIsReplacedWholeNotRewrittenInPlace) {
    HalodConfig config;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    Halod halod(config);
    TempDir dir;
    const std::string path = dir.path("out.mseed");
    std::ofstream(path) << "earlier data";
    // An explicit mode, narrower than what new files usually get, so that the check below notices
    // a replacement that took the default.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    // A second name of the old file sees what a reader that had it open would: the old data.
    std::filesystem::create_hard_link(path, dir.path("old.mseed"));
    const CliRun r = fetchDemoTo(halod, path);
    ASSERT_EQ(r.status, 0) << r.err;
    // Writing in place would change the data under both names; replacing the file leaves this one
    // with the old contents.
    EXPECT_EQ(fileText(dir.path("old.mseed")), "earlier data");
    const std::vector<Trace> traces = readTraces(path);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].samples, demoSamples());
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "the replaced file's mode is kept";
    EXPECT_EQ(filesIn(dir.path("")), 2u);
}

// The port is dead as well, so the message shows which check came first: the path's error has to
// appear and the connection's must not.
TEST(CliOutputPath, ADirectoryIsRefusedAtOnce) {
    TempDir dir;
    const CliRun r = cli({"fetch", "--port", std::to_string(deadPort()), "--timeout", "1",
                          "--begin", "0", "--end", "10", "-o", dir.path(""), "A.B"});
    EXPECT_EQ(r.status, CLI_EXIT_FAILURE);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no answer"), std::string::npos) << "refused before contacting anyone";
}

// Reading miniSEED files into traces: streams, times and samples as written, the problems of
// bad files with the good records kept, libmseed's sample file, and the load on its thread.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "files/file_load.h"
#include "mseed_fixture.h"

namespace {

// libmseed's hptime_t counts HPTMODULUS ticks to the second; the cast comes first so that the
// product is formed in 64 bits.
constexpr hptime_t kT0 = hptime_t(1267253400) * HPTMODULUS; // 2010-02-27T06:50:00Z
constexpr hptime_t kSecond = HPTMODULUS;

// Copies the segment's pointer and count into a vector, so that gtest can compare by value and
// print the differences.
std::vector<int32_t> SamplesOf(const CTraceSegment &segment) {
    return std::vector<int32_t>(segment.m_samples, segment.m_samples + segment.m_count);
}

// Joins the segments in the order the trace holds them. Where one segment ends and the next begins
// is lost, so tests use it when only the sample sequence matters.
std::vector<int32_t> AllSamples(const CTrace &trace) {
    std::vector<int32_t> all;
    for (const auto &segment : trace.m_segments) {
        const std::vector<int32_t> s = SamplesOf(*segment);
        all.insert(all.end(), s.begin(), s.end());
    }
    return all;
}

std::string Problems(const MseedFileData &data) {
    std::string text;
    for (const std::string &p : data.problems)
        text += p + "\n";
    return text;
}

// One record's samples and where it should land.
struct Written {
    RecordSpec spec;
    std::vector<int32_t> samples;
    Bytes bytes;
};

// Packs the samples and checks that they filled exactly one record. The offsets the tests expect
// in problem texts, such as 512 for the second record, rest on this.
Written Record(RecordSpec spec, std::vector<int32_t> samples) {
    Written w{spec, std::move(samples), {}};
    w.bytes = PackRecords(spec, w.samples);
    EXPECT_EQ(w.bytes.size(), size_t(spec.reclen)) << "one record each";
    return w;
}

// The end of a segment is the time of its last sample, not one interval later: 100 samples at 100
// samples/s end 0.99 s after the begin. The rate is the record's own, which may differ from the
// trace's.
void ExpectSegment(const CTraceSegment &segment, const Written &w) {
    const double begin = double(w.spec.start) / HPTMODULUS;
    EXPECT_DOUBLE_EQ(segment.m_begin, begin);
    EXPECT_DOUBLE_EQ(segment.m_end, begin + double(w.samples.size() - 1) / w.spec.rate);
    EXPECT_EQ(SamplesOf(segment), w.samples);
}

// Four streams in one file, records out of time order, a gap and overlaps: each stream its own
// trace in the order of first appearance (one station in two networks is two streams), each
// record one segment, sorted by begin, records of one begin in file order.
TEST(MseedFiles, ReadsStreamsWithGapsAndOverlapsExactly) {
    // The defaults describe XX.AAA.00.HHZ at 100 samples/s in 512-byte records; the other streams
    // change only what sets them apart.
    RecordSpec z;
    RecordSpec other = z;
    other.network = "YY";
    other.encoding = DE_STEIM1;
    RecordSpec n = z;
    n.channel = "HHN";
    n.encoding = DE_INT32;
    RecordSpec b;
    b.station = "BBB";
    b.location = "";
    b.channel = "BHZ";
    b.rate = 20.0;
    b.encoding = DE_INT16;
    b.reclen = 256;

    // Takes the spec by value, so each record gets its own start and the stream's spec stays as it
    // was.
    auto at = [](RecordSpec spec, hptime_t start) {
        spec.start = start;
        return spec;
    };
    // z0 ends at 0.99 s and z1 goes on at 1 s without a break. zOverlap covers 0.5 to 1.29 s and
    // so touches both, zSameBegin ties with z1, and zGap leaves 1.99 to 5 s empty.
    const Written z0 = Record(at(z, kT0), Walk(100, 1));
    const Written z1 = Record(at(z, kT0 + kSecond), Walk(100, 2));
    const Written zGap = Record(at(z, kT0 + 5 * kSecond), Walk(90, 3));
    const Written zOverlap = Record(at(z, kT0 + kSecond / 2), Walk(80, 4));
    const Written zSameBegin = Record(at(z, kT0 + kSecond), Walk(70, 5));
    const Written y0 = Record(at(other, kT0), Walk(100, 6));
    // Starts 0.123456 s after kT0, so a reader that kept only milliseconds would fail the check of
    // the begin.
    const Written n0 = Record(at(n, kT0 + 123456), Walk(100, 7, 100000));
    const Written b0 = Record(at(b, kT0 - 10 * kSecond), Walk(50, 8, 50));
    const Written b1 = Record(at(b, kT0 - 5 * kSecond), Walk(50, 9, 50));

    TempDir dir;
    // The order in the file differs from the order in time: zGap comes before z1, and b1 before
    // b0. First appearances run HHZ of XX, HHZ of YY, HHN, BHZ, which is the order expected of the
    // traces.
    const std::string path =
        dir.Write("streams.mseed", Join({z0.bytes, zGap.bytes, y0.bytes, n0.bytes, b1.bytes,
                                         z1.bytes, zOverlap.bytes, zSameBegin.bytes, b0.bytes}));
    const MseedFileData data = ReadMseedFiles({path});
    EXPECT_TRUE(data.problems.empty()) << Problems(data);
    EXPECT_FALSE(data.cancelled);
    ASSERT_EQ(data.traces.size(), 4u);

    struct Expected {
        const char *network, *station, *location, *channel;
        double rate;
        std::vector<const Written *> segments;
    };
    // z1 stands before zSameBegin because both begin at 1 s and z1 is first in the file; an
    // unstable sort could swap them.
    const Expected expected[] = {
        {"XX", "AAA", "00", "HHZ", 100.0, {&z0, &zOverlap, &z1, &zSameBegin, &zGap}},
        {"YY", "AAA", "00", "HHZ", 100.0, {&y0}},
        {"XX", "AAA", "00", "HHN", 100.0, {&n0}},
        {"XX", "BBB", "", "BHZ", 20.0, {&b0, &b1}},
    };
    for (size_t t = 0; t < data.traces.size(); ++t) {
        const CTrace &trace = *data.traces[t];
        const Expected &e = expected[t];
        SCOPED_TRACE(trace.m_network + "." + trace.m_station + "." + trace.m_channel);
        EXPECT_EQ(trace.m_network, e.network);
        EXPECT_EQ(trace.m_station, e.station);
        EXPECT_EQ(trace.m_location, e.location);
        EXPECT_EQ(trace.m_channel, e.channel);
        EXPECT_EQ(trace.m_sampleRate, e.rate);
        // Stops the test on a wrong count, since the loop below indexes the trace's segments by
        // the expected number.
        ASSERT_EQ(trace.m_segments.size(), e.segments.size());
        for (size_t s = 0; s < e.segments.size(); ++s)
            ExpectSegment(*trace.m_segments[s], *e.segments[s]);
    }
}

// A stream whose records disagree on the rate keeps its first rate, says so once, and keeps
// the samples, each record timed by its own rate.
TEST(MseedFiles, AStreamOfTwoRatesKeepsTheFirst) {
    RecordSpec spec;
    spec.start = kT0;
    const Written first = Record(spec, Walk(100, 1));
    // The second and third records share this rate and start, so two records disagree with the
    // first, yet one problem is expected.
    spec.rate = 50.0;
    spec.start = kT0 + 2 * kSecond;
    const Written second = Record(spec, Walk(100, 2));
    const Written third = Record(spec, Walk(100, 3));
    TempDir dir;
    const std::string path =
        dir.Write("rates.mseed", Join({first.bytes, second.bytes, third.bytes}));
    const MseedFileData data = ReadMseedFiles({path});
    ASSERT_EQ(data.traces.size(), 1u);
    EXPECT_EQ(data.traces[0]->m_sampleRate, 100.0);
    ASSERT_EQ(data.traces[0]->m_segments.size(), 3u);
    // Timed at its own 50 samples/s the record runs from 2 s to 3.98 s after kT0; with the
    // stream's 100 it would end at 2.99 s and the check would fail.
    ExpectSegment(*data.traces[0]->m_segments[1], second);
    ASSERT_EQ(data.problems.size(), 1u) << Problems(data);
    EXPECT_EQ(data.problems[0], path + ": record at offset 512: XX.AAA.00.HHZ at 50 samples/s; "
                                       "the stream's first rate 100 is kept");
}

// Records straddling the pieces the file is read in, behind bytes that are no record.
TEST(MseedFiles, RecordsAcrossReadPiecesBehindJunk) {
    RecordSpec spec;
    spec.start = kT0;
    spec.reclen = 4096;
    spec.encoding = DE_INT32;
    // At 4 bytes a sample this is about 8 MB of data, spread over many records.
    const std::vector<int32_t> samples = Walk(2'000'000, 11, 4096);
    TempDir dir;
    // The 100 bytes in front shift every record off the multiples of 4096, so reading in pieces of
    // such a size cuts through records.
    const std::string path =
        dir.Write("long.mseed", Join({Bytes(100, 'j'), PackRecords(spec, samples)}));
    const MseedFileData data = ReadMseedFiles({path});
    ASSERT_EQ(data.traces.size(), 1u);
    // The samples are compared as one sequence, because the packer decides how they are divided
    // into records.
    EXPECT_EQ(AllSamples(*data.traces[0]), samples);
    ASSERT_EQ(data.problems.size(), 1u) << Problems(data);
    EXPECT_EQ(data.problems[0],
              path + ": record at offset 0: no miniSEED record header; 100 bytes skipped");
}

// Each bad file: the problem it gives (naming the file, and the record's offset where there
// is one), and the good records kept.
struct BadFile {
    const char *name;
    // Writes or names the bad file in the directory and returns its path, which the test then
    // reads. The records handed in are the good ones, and the test later compares against them
    // unchanged.
    std::function<std::string(const TempDir &, const std::vector<Written> &)> make;
    std::string problem;   ///< after "PATH: "
    std::vector<int> kept; ///< the records read
};

// Three 512-byte Steim-2 records of 100 samples each, one second apart.
std::vector<Written> ThreeRecords() {
    std::vector<Written> records;
    for (int i = 0; i < 3; ++i) {
        RecordSpec spec;
        spec.start = kT0 + i * kSecond;
        records.push_back(Record(spec, Walk(100, uint32_t(i + 1))));
    }
    return records;
}

// The result is 1536 bytes with records at offsets 0, 512 and 1024, the numbers that the expected
// problems quote.
Bytes Bytes3(const std::vector<Written> &r) {
    return Join({r[0].bytes, r[1].bytes, r[2].bytes});
}

// Writes the three records with changes made to the first.
auto WithFirst(std::function<void(Bytes &)> change) {
    return [change](const TempDir &dir, const std::vector<Written> &r) {
        Bytes first = r[0].bytes;
        change(first);
        return dir.Write("bad.mseed", Join({first, r[1].bytes, r[2].bytes}));
    };
}

// The first record as another encoding packs it.
auto FirstAs(int8_t encoding) {
    return [encoding](const TempDir &dir, const std::vector<Written> &r) {
        RecordSpec spec = r[0].spec;
        spec.encoding = encoding;
        return dir.Write("bad.mseed",
                         Join({PackRecords(spec, r[0].samples), r[1].bytes, r[2].bytes}));
    };
}

// The cases below patch this blockette by offset: byte 1 is the low byte of its type, byte 4 the
// encoding, and byte 6 the record length as a power of two, so 10 declares 1024 bytes and 8
// declares 256.
constexpr size_t kBlockette1000 = 48; // where libmseed's packer puts it
// A 512-byte record thus has 448 bytes of data, the number in the problem of the TooManySamples
// case.
constexpr size_t kData = 64;

// Each case is built to give exactly one problem. CorruptSteimFrame flips bits in the low byte of
// a word in the second 64-byte frame: the differences still decode, but their sum no longer meets
// the last sample stored in the first frame. NoBlockette1000 turns the type 1000 into 1001, so the
// header still looks valid but its length is unknown.
const BadFile kBadFiles[] = {
    {"Truncated",
     [](const TempDir &dir, const std::vector<Written> &r) {
         Bytes bytes = Bytes3(r);
         // Leaves 1436 bytes, so the record at 1024 has 412 of its 512.
         bytes.resize(bytes.size() - 100);
         return dir.Write("cut.mseed", bytes);
     },
     "record at offset 1024: truncated: the record is 512 bytes, 412 left in the file",
     {0, 1}},
    {"TruncatedHeader",
     [](const TempDir &dir, const std::vector<Written> &r) {
         Bytes bytes = Bytes3(r);
         // Leaves two whole records and 30 bytes, fewer than the 48 of a fixed record header.
         bytes.resize(1024 + 30);
         return dir.Write("cut.mseed", bytes);
     },
     "record at offset 1024: truncated: 30 bytes, not a whole record header",
     {0, 1}},
    {"NotMiniseed",
     [](const TempDir &dir, const std::vector<Written> &) {
         Bytes bytes(3000);
         // A fixed formula gives the same bytes on each run, so the outcome doesn't vary as it
         // could with random junk.
         for (size_t i = 0; i < bytes.size(); ++i)
             bytes[i] = uint8_t(i * 7919 >> 3);
         return dir.Write("junk.bin", bytes);
     },
     "holds no miniSEED records",
     {}},
    {"JunkBetweenRecords",
     [](const TempDir &dir, const std::vector<Written> &r) {
         // 1000 is no multiple of the record length, so the next record starts at offset 1512 and
         // is found only by searching, not by stepping 512 bytes at a time.
         return dir.Write("junk.mseed",
                          Join({r[0].bytes, Bytes(1000, 0xA5), r[1].bytes, r[2].bytes}));
     },
     "record at offset 512: no miniSEED record header; 1000 bytes skipped",
     {0, 1, 2}},
    {"LengthTooLong",
     WithFirst([](Bytes &b) { b[kBlockette1000 + 6] = 10; }),
     "record at offset 0: declares 1024 bytes, but the next record starts 512 bytes in",
     {1, 2}},
    // Its samples all lie in the length it declares: it reads, and the rest of it is skipped.
    {"LengthTooShort",
     WithFirst([](Bytes &b) { b[kBlockette1000 + 6] = 8; }),
     "record at offset 256: no miniSEED record header; 256 bytes skipped",
     {0, 1, 2}},
    {"NoBlockette1000",
     WithFirst([](Bytes &b) { b[kBlockette1000 + 1] ^= 1; }),
     "record at offset 0: a record header without a blockette 1000 giving its length; 512 bytes "
     "skipped",
     {1, 2}},
    {"CorruptSteimFrame",
     WithFirst([](Bytes &b) { b[kData + 64 + 4 * 5 + 3] ^= 0x11; }),
     "record at offset 0: corrupt Steim-2 data: the last sample does not match the record's check",
     {1, 2}},
    {"TooManySamples",
     WithFirst([](Bytes &b) {
         // Bytes 30 and 31 hold the sample count, high byte first: 0x4000 is 16384. Steim-2 packs
         // at most seven differences into a 4-byte word, so 448 bytes could never hold that many.
         b[30] = 0x40;
         b[31] = 0;
     }),
     "record at offset 0: claims 16384 samples, more than its 448 bytes of data hold",
     {1, 2}},
    {"UnknownEncoding",
     WithFirst([](Bytes &b) { b[kBlockette1000 + 4] = 99; }),
     "record at offset 0: unknown encoding 99",
     {1, 2}},
    {"FloatSamples",
     FirstAs(DE_FLOAT32),
     "record at offset 0: floating-point samples (encoding 4) are not read: traces hold integers",
     {1, 2}},
    {"TextRecord", FirstAs(DE_ASCII), "record at offset 0: text (encoding 0), no samples", {1, 2}},
    {"Empty",
     [](const TempDir &dir, const std::vector<Written> &) { return dir.Write("empty", {}); },
     "empty file",
     {}},
    {"Directory",
     [](const TempDir &dir, const std::vector<Written> &) {
         // The directory has to exist, or the case would give the problem of the Missing case
         // instead.
         mkdir(dir.Path("sub").c_str(), 0700);
         return dir.Path("sub");
     },
     "is a directory",
     {}},
    {"Missing",
     [](const TempDir &dir, const std::vector<Written> &) { return dir.Path("none"); },
     "cannot open: No such file or directory",
     {}},
    {"Unreadable",
     [](const TempDir &dir, const std::vector<Written> &r) {
         const std::string path = dir.Write("locked.mseed", Bytes3(r));
         // Mode 0 shuts out the owner too, but not root, for whom the test is skipped. The file
         // can still be deleted, as that depends on the directory's permissions.
         chmod(path.c_str(), 0);
         return path;
     },
     "cannot open: Permission denied",
     {}},
};

class MseedBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(MseedBadFile, NamesTheProblemAndKeepsTheGoodRecords) {
    const BadFile &c = GetParam();
    // The case is recognised by its name, so renaming it in the table means renaming it here.
    if (std::string(c.name) == "Unreadable" && geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const std::vector<Written> records = ThreeRecords();
    TempDir dir;
    const std::string path = c.make(dir, records);
    const MseedFileData data = ReadMseedFiles({path});
    // Exactly one problem: damage to one record must not bring further complaints about the
    // records after it.
    ASSERT_EQ(data.problems.size(), 1u) << Problems(data);
    EXPECT_EQ(data.problems[0], path + ": " + c.problem);
    if (c.kept.empty()) {
        EXPECT_TRUE(data.traces.empty());
        return;
    }
    ASSERT_EQ(data.traces.size(), 1u);
    const CTrace &trace = *data.traces[0];
    ASSERT_EQ(trace.m_segments.size(), c.kept.size());
    // kept maps segments to the records written: with {1, 2} segment 0 is compared with
    // records[1]. This works because the records lie in the file in time order.
    for (size_t i = 0; i < c.kept.size(); ++i)
        ExpectSegment(*trace.m_segments[i], records[size_t(c.kept[i])]);
}

// gtest accepts only letters, digits and underscores in these names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, MseedBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// A reason that comes back for many records is listed once and then counted; the problems of
// one file do not hide the records of the next.
TEST(MseedFiles, RepeatedProblemsAreCountedAndOtherFilesRead) {
    const std::vector<Written> records = ThreeRecords();
    RecordSpec spec = records[0].spec;
    spec.encoding = DE_FLOAT32;
    std::vector<Bytes> floats;
    // Repacks the same three records as floats, so one reason arises at offsets 0, 512 and 1024:
    // the first is listed with its offset, the other two become "2 more records".
    for (const Written &r : records)
        floats.push_back(PackRecords(spec, r.samples));
    TempDir dir;
    const std::string bad = dir.Write("floats.mseed", Join(floats));
    const std::string good = dir.Write("good.mseed", Bytes3(records));
    // The good file comes last, so it is reached only if neither the refused records nor the
    // missing file ends the reading. The problems are expected in the order of the files.
    const MseedFileData data = ReadMseedFiles({bad, dir.Path("missing"), good});
    const std::string reason =
        "floating-point samples (encoding 4) are not read: traces hold integers";
    EXPECT_EQ(data.problems,
              (std::vector<std::string>{
                  bad + ": record at offset 0: " + reason, bad + ": 2 more records: " + reason,
                  dir.Path("missing") + ": cannot open: No such file or directory"}));
    // The float records leave no trace behind, not even an empty one; the three segments all come
    // from the good file.
    ASSERT_EQ(data.traces.size(), 1u);
    EXPECT_EQ(data.traces[0]->m_segments.size(), 3u);
}

// libmseed's own reading of its sample file gives the same samples at the same times.
TEST(MseedFiles, SampleRecordingMatchesLibmseed) {
    const char *path = "/usr/share/doc/libmseed-dev/examples/test.mseed";
    if (access(path, R_OK) != 0)
        GTEST_SKIP() << path << " is not installed";
    MSTraceGroup *group = nullptr;
    // The group has to be null at the start so that libmseed allocates it. The negative tolerances
    // select its defaults, and the data flag makes it unpack the samples, without which there
    // would be nothing to compare.
    ASSERT_EQ(ms_readtraces(&group, const_cast<char *>(path), 0, -1.0, -1.0, 0, 1, 1, 0),
              MS_NOERROR);
    std::vector<int32_t> expected;
    ASSERT_NE(group->traces, nullptr);
    // Times and samples are copied out here because mst_freegroup below releases the traces they
    // belong to.
    const hptime_t start = group->traces->starttime;
    const hptime_t end = group->traces->endtime;
    for (MSTrace *t = group->traces; t; t = t->next) {
        // Sample type 'i' means 32-bit integers, which the cast below relies on.
        ASSERT_EQ(t->sampletype, 'i');
        const auto *s = static_cast<const int32_t *>(t->datasamples);
        expected.insert(expected.end(), s, s + t->numsamples);
    }
    mst_freegroup(&group);

    const MseedFileData data = ReadMseedFiles({path});
    EXPECT_TRUE(data.problems.empty()) << Problems(data);
    ASSERT_EQ(data.traces.size(), 1u);
    const CTrace &trace = *data.traces[0];
    EXPECT_EQ(trace.m_network + "." + trace.m_station + "." + trace.m_location + "." +
                  trace.m_channel,
              "IU.COLA.00.LHZ");
    EXPECT_EQ(trace.m_sampleRate, 1.0);
    // libmseed joins adjoining records into one trace while the loader keeps a segment for each
    // record, so only the flat sequence and the outer times can be compared.
    EXPECT_EQ(AllSamples(trace), expected);
    EXPECT_DOUBLE_EQ(trace.m_segments.front()->m_begin, double(start) / HPTMODULUS);
    EXPECT_DOUBLE_EQ(trace.m_segments.back()->m_end, double(end) / HPTMODULUS);
}

TEST(FileLoad, ReportsProgressInBytesAndEndsOnce) {
    const std::vector<Written> records = ThreeRecords();
    TempDir dir;
    const std::string a = dir.Write("a.mseed", Bytes3(records));
    const std::string b = dir.Write("b.mseed", Join({records[0].bytes, records[1].bytes}));
    CFileLoad load({a, b});
    std::atomic<int> ended{0};
    // The counter is atomic because the callback may run on the loading thread; it has to be
    // called exactly once.
    load.Start([&ended] { ++ended; });
    // Take is called without waiting first, so the checks below hold only if it returns after the
    // load has ended.
    const MseedFileData data = load.Take();
    EXPECT_TRUE(load.Finished());
    EXPECT_EQ(ended.load(), 1);
    EXPECT_FALSE(data.cancelled);
    const FileLoadProgress progress = load.Progress();
    // Three records in the first file and two in the second make 2560 bytes, and 100 samples in
    // each make 500.
    EXPECT_EQ(progress.bytesTotal, 5u * 512u);
    EXPECT_EQ(progress.bytesRead, 5u * 512u);
    EXPECT_EQ(progress.records, 5u);
    EXPECT_EQ(progress.samples, 500u);
    EXPECT_EQ(progress.file, b);
    EXPECT_TRUE(progress.finished);
    ASSERT_EQ(data.traces.size(), 1u);
    // The second file repeats two records of the first. They join the same trace as segments of
    // their own and aren't dropped as duplicates.
    EXPECT_EQ(data.traces[0]->m_segments.size(), 5u);
}

// Through a pipe the test feeds: records sent before Cancel are read, the ones after are not.
TEST(FileLoad, CancelEndsTheReadAtTheNextRecordKeepingWhatWasRead) {
    const std::vector<Written> records = ThreeRecords();
    TempDir dir;
    const std::string fifo = dir.Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CFileLoad load({fifo});
    // Has to come before the open below: opening a pipe for writing blocks until a reader has
    // opened it, and the reader is the load's thread.
    load.Start();
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const Bytes first = Join({records[0].bytes, records[1].bytes});
    ASSERT_EQ(write(fd, first.data(), first.size()), ssize_t(first.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until both records are counted, since a Cancel raised earlier could end the read
    // before them. After 10 s the checks below report the failure instead of the test hanging.
    while (load.Progress().records < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(load.Progress().bytesRead, 1024u);
    // The write end is still open, so the reader has seen no end of file and must still be waiting
    // for data.
    EXPECT_FALSE(load.Finished());
    load.Cancel();
    // Sent after the Cancel, these bytes wake a reader blocked on the empty pipe; it then has to
    // notice the flag and leave this record out.
    ASSERT_EQ(write(fd, records[2].bytes.data(), 512), 512);
    close(fd);
    const MseedFileData data = load.Take();
    EXPECT_TRUE(data.cancelled);
    ASSERT_EQ(data.traces.size(), 1u);
    ASSERT_EQ(data.traces[0]->m_segments.size(), 2u);
    ExpectSegment(*data.traces[0]->m_segments[1], records[1]);
}

TEST(FileLoad, ACancelRaisedBeforeReadsNothing) {
    const std::vector<Written> records = ThreeRecords();
    TempDir dir;
    const std::string path = dir.Write("a.mseed", Bytes3(records));
    const std::atomic<bool> cancel{true};
    FileLoadProgress progress;
    // Calls the reader directly, without a thread, so the flag is certain to be up before the
    // first byte is read.
    const MseedFileData data = ReadMseedFiles({path}, &cancel, &progress);
    EXPECT_TRUE(data.cancelled);
    EXPECT_TRUE(data.traces.empty());
    EXPECT_TRUE(progress.finished);
    // The total is known although nothing was read, so the file sizes are summed even when the
    // load is already cancelled.
    EXPECT_EQ(progress.bytesTotal, 1536u);
}

} // namespace

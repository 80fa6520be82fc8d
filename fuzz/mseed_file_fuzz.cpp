// libFuzzer target for reading miniSEED files: the first input byte chooses the size of the
// pieces the rest is fed in, as a file is read, and whether it is also read as a file through
// ReadMseedFiles; the rest is the file. The bytes end at a page the process may not touch, so a
// decoder reading past the end of the last record faults even though libmseed itself is not
// instrumented. Every trace must come out with its segments in time order, each holding samples,
// and every problem must name the file.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "files/file_load.h"
#include "files/mseed_problems.h"
#include "files/mseed_scanner.h"
#include "files/mseed_streams.h"

namespace {

constexpr size_t kMostBytes = size_t(2) << 20;

// kMostBytes of memory followed by a page mapped without access.
uint8_t *GuardedEnd() {
    static uint8_t *end = [] {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        void *base = mmap(nullptr, kMostBytes + page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            __builtin_trap();
        auto *bytes = static_cast<uint8_t *>(base);
        mprotect(bytes + kMostBytes, page, PROT_NONE);
        return bytes + kMostBytes;
    }();
    return end;
}

void Check(const std::vector<std::unique_ptr<CTrace>> &traces,
           const std::vector<std::string> &problems, const std::string &file) {
    for (const auto &trace : traces) {
        if (!(trace->m_sampleRate > 0.0) || trace->m_segments.empty())
            __builtin_trap();
        for (size_t i = 0; i < trace->m_segments.size(); ++i) {
            const CTraceSegment &s = *trace->m_segments[i];
            if (s.m_count <= 0 || !s.m_samples || !(s.m_end >= s.m_begin))
                __builtin_trap();
            if (i > 0 && trace->m_segments[i - 1]->m_begin > s.m_begin)
                __builtin_trap();
        }
    }
    for (const std::string &p : problems)
        if (p.compare(0, file.size() + 2, file + ": ") != 0)
            __builtin_trap();
}

// Feeds the bytes in growing pieces of step bytes, as the file reader does.
void Scan(const uint8_t *data, size_t size, size_t step) {
    const std::string file = "fuzz.mseed";
    std::vector<std::string> problemTexts;
    CMseedProblems problems(problemTexts);
    CMseedStreams streams(problems);
    CMseedScanner scanner(streams, problems);
    problems.BeginFile(file);
    streams.BeginFile(size);
    scanner.BeginFile();
    size_t start = 0, held = 0;
    for (;;) {
        held = std::min(size - start, held + step);
        const bool atEnd = start + held == size;
        const size_t used = scanner.Feed(data + start, held, start, atEnd, nullptr);
        if (atEnd) {
            if (used != held)
                __builtin_trap();
            break;
        }
        start += used;
        held -= used;
    }
    scanner.EndFile();
    Check(streams.Finish(), problemTexts, file);
}

void ReadAsFile(const uint8_t *data, size_t size) {
    const int fd = memfd_create("mseed_file_fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (write(fd, data, size) == ssize_t(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const MseedFileData read = ReadMseedFiles({path});
        Check(read.traces, read.problems, path);
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size - 1 > kMostBytes)
        return 0;
    const uint8_t options = data[0];
    const size_t fileSize = size - 1;
    uint8_t *bytes = GuardedEnd() - fileSize;
    std::memcpy(bytes, data + 1, fileSize);
    Scan(bytes, fileSize, size_t(options >> 1) * 61 + 1);
    if (options & 1)
        ReadAsFile(bytes, fileSize);
    return 0;
}

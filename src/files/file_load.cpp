/*
 * Reads miniSEED files in pieces through POSIX calls and feeds the bytes to one scanner, whose
 * streams become the traces once the last path is done or the read is cancelled. ReadMseedFiles
 * runs this loop on the calling thread and CFileLoad on a worker; they differ only in where
 * progress snapshots go. In CFileLoad a mutex guards progress and result, while the cancel and
 * finished flags are atomics.
 */
#include "files/file_load.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/mseed_problems.h"
#include "files/mseed_scanner.h"
#include "files/mseed_streams.h"

namespace {

// Files are read in pieces of this size: large enough to hold the longest record (1 MiB) with
// room for the next ones, small enough to stay in the cache while its records are decoded.
constexpr size_t kPieceBytes = size_t(4) << 20;

using ReportFn = std::function<void(const FileLoadProgress &)>;

// Holds references to ReadWith's locals, so it must not outlive that call. One buffer serves all
// the files in turn.
struct FileReader {
    CMseedScanner &scanner;
    CMseedStreams &streams;
    CMseedProblems &problems;
    const std::atomic<bool> *cancel;
    FileLoadProgress &progress;
    const ReportFn &report;
    // Not cleared: only what read() fills is looked at.
    std::unique_ptr<uint8_t[]> piece{new uint8_t[kPieceBytes]};

    void Report() {
        progress.records = scanner.Records();
        progress.samples = streams.Samples();
        report(progress);
    }

    // Opens path for reading; -1, with the problem given, when it cannot be read as a file.
    int Open(const std::string &path, uint64_t *size) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            problems.File(std::string("cannot open: ") + std::strerror(errno));
            return -1;
        }
        struct stat st {};
        // st starts zeroed, so after a failed fstat S_ISDIR is false and the errno text is chosen.
        if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            problems.File(S_ISDIR(st.st_mode)
                              ? "is a directory"
                              : std::string("cannot read: ") + std::strerror(errno));
            close(fd);
            return -1;
        }
        *size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
        return fd;
    }

    void Read(const std::string &path) {
        // Comes before Open, whose problem texts do not carry the path.
        problems.BeginFile(path);
        progress.file = path;
        uint64_t size = 0;
        const int fd = Open(path, &size);
        if (fd < 0)
            return;
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        streams.BeginFile(size);
        scanner.BeginFile();
        const uint64_t total = ReadPieces(fd);
        close(fd);
        if (scanner.Cancelled())
            return;
        if (total == 0)
            problems.File("empty file");
        else
            scanner.EndFile();
    }

    // Feeds the file to the scanner piece by piece; the bytes read.
    uint64_t ReadPieces(int fd) {
        uint64_t offset = 0; // of piece[0] in the file
        size_t held = 0;
        for (;;) {
            // Appends behind the bytes carried over. The scanner must use some of a full piece:
            // with no room left, read() would return 0 and pass for the end of the file.
            const ssize_t n = read(fd, piece.get() + held, kPieceBytes - held);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                problems.File("read failed at offset " + std::to_string(offset + held) + ": " +
                              std::strerror(errno));
            // A read error counts as the end too, so the bytes already held still reach the
            // scanner.
            const bool atEnd = n <= 0;
            if (n > 0) {
                held += size_t(n);
                progress.bytesRead += uint64_t(n);
            }
            if (offset + held == 0)
                return 0;
            const size_t used = scanner.Feed(piece.get(), held, offset, atEnd, cancel);
            Report();
            if (atEnd || scanner.Cancelled())
                return offset + held;
            // Moves the unused tail to the front. With 4194304 bytes held and 4194000 used, 304
            // bytes move, offset grows by 4194000 and the next read starts at index 304.
            std::memmove(piece.get(), piece.get() + used, held - used);
            offset += used;
            held -= used;
        }
    }
};

// Gives 0 for a missing path or anything but a regular file, so bytesRead can exceed bytesTotal.
uint64_t SizeOf(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

MseedFileData ReadWith(const std::vector<std::string> &paths, const std::atomic<bool> *cancel,
                       const ReportFn &report) {
    MseedFileData data;
    FileLoadProgress progress;
    for (const std::string &path : paths)
        progress.bytesTotal += SizeOf(path);
    report(progress);
    CMseedProblems problems(data.problems);
    CMseedStreams streams(problems);
    CMseedScanner scanner(streams, problems);
    FileReader reader{scanner, streams, problems, cancel, progress, report};
    for (const std::string &path : paths) {
        if (cancel && cancel->load()) {
            data.cancelled = true;
            break;
        }
        reader.Read(path);
        if (scanner.Cancelled()) {
            data.cancelled = true;
            break;
        }
    }
    // Runs after a cancel as well, which keeps what was read so far.
    data.traces = streams.Finish();
    progress.finished = true;
    reader.Report();
    return data;
}

} // namespace

MseedFileData ReadMseedFiles(const std::vector<std::string> &paths, const std::atomic<bool> *cancel,
                             FileLoadProgress *progress) {
    return ReadWith(paths, cancel, [progress](const FileLoadProgress &now) {
        if (progress)
            *progress = now;
    });
}

CFileLoad::CFileLoad(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

// The worker uses this object's members, and destroying a joinable std::thread would terminate the
// program.
CFileLoad::~CFileLoad() {
    Cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void CFileLoad::Start(std::function<void()> onEnded) {
    m_worker = std::thread([this, onEnded = std::move(onEnded)] {
        MseedFileData data = ReadWith(m_paths, &m_cancel, [this](const FileLoadProgress &now) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_progress = now;
        });
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_data = std::move(data);
        }
        // Set only after the result is stored, so whoever sees true finds it in m_data. The
        // progress snapshot's own finished flag turns true a little earlier.
        m_finished.store(true);
        if (onEnded)
            onEnded();
    });
}

// Only raises the flag, without waiting. Nothing lowers it again, so a cancel before Start makes
// the read stop before its first file.
void CFileLoad::Cancel() {
    m_cancel.store(true);
}

bool CFileLoad::Finished() const {
    return m_finished.load();
}

FileLoadProgress CFileLoad::Progress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

MseedFileData CFileLoad::Take() {
    // Joined before locking, since the worker needs the mutex to store its result. For the same
    // reason onEnded, which runs on the worker, must not call this.
    if (m_worker.joinable())
        m_worker.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_data);
}

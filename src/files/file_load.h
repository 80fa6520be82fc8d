#pragma once
// Reading miniSEED files into traces, off the user-interface thread. Each stream (network,
// station, location, channel) of the files becomes one CTrace (m_network set, the rate taken
// from its records); each record becomes one segment of its trace, and the segments of a trace
// are in time order; gaps and overlaps stay as the records have them. A record that cannot be
// read (a wrong length, corrupt compressed data, an unknown encoding) is left out with a
// problem naming the file and the record's offset; the good records of the same file are kept.
// A file that cannot be opened (missing, unreadable, a directory) or holds no miniSEED at all
// gives one problem naming it.
//
// CFileLoad runs in the phases of a load cycle: the constructor takes the paths; Start reads on
// a worker thread; Progress can be read from any thread; Cancel ends the read soon, keeping
// what was read; after Finished, TakeTraces hands the traces over (once) and Problems tells
// what went wrong. ReadMseedFiles does the same on the calling thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/trace.h"

/// A snapshot of a file read's progress.
struct FileLoadProgress {
    uint64_t bytesRead = 0;  ///< of all files, so far
    uint64_t bytesTotal = 0; ///< the files' sizes together (known at the start)
    uint64_t records = 0;    ///< records read into traces
    uint64_t samples = 0;
    std::string file; ///< the file being read
    bool finished = false;
};

/// What a read gave: the traces in the order their streams first appeared, and the problems
/// ("FILE: record at offset N: reason", "FILE: reason") in the order they were met.
struct MseedFileData {
    std::vector<std::unique_ptr<CTrace>> traces;
    std::vector<std::string> problems;
    bool cancelled = false;
};

/// Reads the files on the calling thread. cancel (may be null) ends the read at the next record
/// once raised; progress (may be null) is updated as the read goes.
MseedFileData ReadMseedFiles(const std::vector<std::string> &paths,
                             const std::atomic<bool> *cancel = nullptr,
                             FileLoadProgress *progress = nullptr);

class CFileLoad {
public:
    explicit CFileLoad(std::vector<std::string> paths);
    /// Cancels a read still running and waits for it.
    ~CFileLoad();
    CFileLoad(const CFileLoad &) = delete;
    CFileLoad &operator=(const CFileLoad &) = delete;

    /// Starts the read on a worker thread; onEnded, if set, is called once on that thread when it
    /// has ended (it must only post to the user-interface thread). Call once.
    void Start(std::function<void()> onEnded = nullptr);
    /// Asks the read to end soon, keeping what was read. Any thread.
    void Cancel();
    /// True once the read has ended. Any thread.
    bool Finished() const;
    /// Any thread.
    FileLoadProgress Progress() const;
    /// After Finished (waits for the worker otherwise): the result, moved out. Call once.
    MseedFileData Take();

private:
    const std::vector<std::string> m_paths;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_mutex; // guards m_progress and m_data
    FileLoadProgress m_progress;
    MseedFileData m_data;
    std::thread m_worker;
};

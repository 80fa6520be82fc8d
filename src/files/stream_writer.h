#pragma once
// Writes the text sink's buffers to its stream on a thread of its own, so that the next buffer is
// formatted while the kernel copies the last one. The sink hands over a full buffer and gets an
// empty one back at once; it waits only when every buffer of the rotation is still queued, that
// is when the writer is a whole buffer behind. Each buffer is written and flushed as one piece,
// in the order handed over; after the first failure nothing more is written.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CliStreamWriter {
public:
    using Buffer = std::unique_ptr<char[]>;

    /// Writes to out, which nobody else touches until drain; buffers of bufferBytes, at most
    /// `buffers` of them (made as they are needed).
    CliStreamWriter(FILE *out, size_t bufferBytes, size_t buffers);
    /// Writes what was handed over, then ends the thread.
    ~CliStreamWriter();
    CliStreamWriter(const CliStreamWriter &) = delete;
    CliStreamWriter &operator=(const CliStreamWriter &) = delete;

    size_t bufferBytes() const { return bufferBytes_; }
    /// Queues the first used bytes of full (none: nothing queued) and returns an empty buffer.
    Buffer exchange(Buffer full, size_t used);
    /// Waits until everything handed over is written; false when a write failed.
    bool drain();
    /// True once a write or flush failed; error() is its errno.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    int error() const { return error_; }

private:
    struct Piece {
        Buffer data;
        size_t used;
    };
    void run();
    void writePiece(const Piece &piece);

    FILE *const out_;
    const size_t bufferBytes_;
    const size_t buffers_;
    size_t made_ = 0;
    std::mutex lock_;
    std::condition_variable queued_; ///< a piece was queued or the writer is to end
    std::condition_variable freed_;  ///< a piece was written
    std::deque<Piece> queue_;
    std::vector<Buffer> free_;
    bool writing_ = false;
    bool quit_ = false;
    int error_ = 0; ///< set by the writer before failed_
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

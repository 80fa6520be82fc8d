/*
 * Full buffers wait in queue_ and empty ones in free_, both guarded by lock_: exchange queues a
 * buffer, run pops it, writes it with the lock released and recycles it. queued_ wakes the writer,
 * freed_ the producer. Both use notify_one, so one thread at a time may wait in exchange or drain.
 */
#include "files/stream_writer.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>

CliStreamWriter::CliStreamWriter(FILE *out, size_t bufferBytes, size_t buffers)
    : out_(out), bufferBytes_(bufferBytes), buffers_(buffers) {
    // quaver-cli's handlers of SIGINT and SIGTERM do not restart calls: taken by this thread,
    // they would end a write into a full pipe half-way. The thread starts with them blocked.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigset_t callerMask;
    pthread_sigmask(SIG_BLOCK, &block, &callerMask);
    // A new thread inherits its creator's signal mask, so the caller's is restored only after
    // this.
    thread_ = std::thread(&CliStreamWriter::run, this);
    pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
}

CliStreamWriter::~CliStreamWriter() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

CliStreamWriter::Buffer CliStreamWriter::exchange(Buffer full, size_t used) {
    std::unique_lock<std::mutex> guard(lock_);
    if (full && used > 0) {
        queue_.push_back(Piece{std::move(full), used});
        queued_.notify_one();
    } else if (full) {
        return full;
    }
    // With buffers_ at 4, four calls can allocate; a fifth that finds none free waits.
    if (free_.empty() && made_ < buffers_) {
        ++made_;
        return Buffer(new char[bufferBytes_]);
    }
    freed_.wait(guard, [&] { return !free_.empty(); });
    Buffer empty = std::move(free_.back());
    free_.pop_back();
    return empty;
}

bool CliStreamWriter::drain() {
    std::unique_lock<std::mutex> guard(lock_);
    // The last piece leaves queue_ before it is written; writing_ covers that gap.
    freed_.wait(guard, [&] { return queue_.empty() && !writing_; });
    return !failed();
}

void CliStreamWriter::run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        queued_.wait(guard, [&] { return quit_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        Piece piece = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        guard.unlock();
        writePiece(piece);
        guard.lock();
        writing_ = false;
        free_.push_back(std::move(piece.data));
        freed_.notify_one();
    }
}

void CliStreamWriter::writePiece(const Piece &piece) {
    // After a failure run still recycles the buffers, so a waiting exchange or drain wakes.
    if (failed())
        return;
    if (std::fwrite(piece.data.get(), 1, piece.used, out_) != piece.used ||
        std::fflush(out_) != 0) {
        // Stored first: the release below lets whoever sees failed() true read error_ without
        // lock_.
        error_ = errno;
        failed_.store(true, std::memory_order_release);
    }
}

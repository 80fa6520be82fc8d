#pragma once
// The advisory lock that serialises writers of one INI file, across processes.
//
// A write reads the file, edits it and renames a new file over it. The rename replaces the
// inode, so a lock on the file itself would be lost by the next writer in line; the lock is
// taken instead on a lock file beside the target, "<target>.lock", which is never replaced or
// removed. Readers take no lock: the rename makes every version they can see a whole one.

#include <string>

/// The file a write to path replaces: a symbolic link is followed, so that the link stays a link
/// and every name of one file shares one lock.
std::string ProfileTarget(const std::string &path);

class CProfileLock {
public:
    CProfileLock() = default;
    ~CProfileLock();
    CProfileLock(const CProfileLock &) = delete;
    CProfileLock &operator=(const CProfileLock &) = delete;

    /// Waits for the exclusive lock of the file path names. False with errno when the lock file
    /// cannot be opened or created (e.g. the folder is missing or not writable).
    bool Acquire(const std::string &path);

private:
    int m_fd = -1;
};

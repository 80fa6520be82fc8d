/*
 * Finds the real file behind a path and holds an exclusive flock on a lock file beside it until
 * the object is destroyed.
 */
#include "platform/profile_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ProfileTarget(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    // A link that does not resolve gives path back unchanged.
    return real ? std::string(real.get()) : path;
}

CProfileLock::~CProfileLock() {
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor releases the lock
}

bool CProfileLock::Acquire(const std::string &path) {
    // The first lock is kept: a further call returns true at once, whatever the path.
    if (m_fd >= 0)
        return true;
    const std::string lockPath = ProfileTarget(path) + ".lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    m_fd = fd;
    return true;
}

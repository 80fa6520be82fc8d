#include "platform/profile_cache.h"

#include <mutex>
#include <time.h>

namespace {

// Longer than the coarsest time step of the file systems a settings file may live on.
constexpr time_t kSettleSeconds = 2;

struct CacheEntry {
    std::string path;
    ProfileStamp stamp;
    timespec readStart{}; ///< when the read that made the parse began
    std::shared_ptr<const CProfileFile> profile;
};

std::mutex g_mutex;
CacheEntry g_entry;

timespec Now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

// True when the file had last been modified well before the parse began, so that a later
// modification cannot carry the same time.
bool Settled(const CacheEntry &entry) {
    const timespec &m = entry.stamp.modified;
    const timespec &r = entry.readStart;
    return m.tv_sec + kSettleSeconds < r.tv_sec ||
           (m.tv_sec + kSettleSeconds == r.tv_sec && m.tv_nsec < r.tv_nsec);
}

} // namespace

std::shared_ptr<const CProfileFile> ReadProfileCached(const std::string &path) {
    ProfileStamp current;
    if (ProfileStampOf(path, &current) && current.exists) {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (g_entry.profile && g_entry.path == path && g_entry.stamp == current && Settled(g_entry))
            return g_entry.profile;
    }
    auto profile = std::make_shared<CProfileFile>();
    ProfileStamp read;
    const timespec start = Now();
    if (!profile->Read(path, &read) || !read.exists)
        return profile;
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_entry = CacheEntry{path, read, start, profile};
    return profile;
}

#include "server/halod_main.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>

#include "server/halod_server.h"

namespace {

// Written beside the target and renamed, so that a reader never sees half a number.
bool writePortFile(const std::string &path, int port) {
    std::string tmp = path + ".tmp";
    FILE *fp = std::fopen(tmp.c_str(), "w");
    if (!fp)
        return false;
    bool ok = std::fprintf(fp, "%d\n", port) > 0;
    // fclose runs even after a failed fprintf, so the stream is always released. Its result counts
    // because buffered output may meet a full disk only here.
    ok = std::fclose(fp) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int halodMain(int argc, const char *const *argv) {
    HalodConfig config;
    std::string error;
    switch (halodParseArgs(argc, argv, &config, &error)) {
    case HalodArgs::Help:
        std::fputs(halodUsage(), stdout);
        return 0;
    case HalodArgs::Error:
        std::fprintf(stderr, "halod: %s\nTry 'halod --help' for the options.\n", error.c_str());
        return 2;
    case HalodArgs::Run:
        break;
    }
    if (config.mseedFiles.empty() && config.synthetic.empty() && config.replayFiles.empty())
        std::fprintf(stderr, "halod: no --mseed or --synthetic data given; serving nothing\n");

    HalodServer server(config);
    if (!server.load()) {
        std::fprintf(stderr, "halod: %s\n", server.error().c_str());
        return 2;
    }
    // Blocked before any thread starts, so that every server thread inherits the mask and the
    // signals wait for sigwait below.
    sigset_t stopSignals, oldMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &oldMask);

    int status = 0;
    int port = server.start();
    if (port < 0) {
        std::fprintf(stderr, "halod: %s\n", server.error().c_str());
        status = 1;
    } else if (!config.portFile.empty() && !writePortFile(config.portFile, port)) {
        std::fprintf(stderr, "halod: cannot write the port file %s\n", config.portFile.c_str());
        status = 2;
    } else {
        std::printf("halod: listening on port %d\n", port);
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stopSignals, &sig);
        std::printf("halod: stopping on signal %d\n", sig);
        std::fflush(stdout);
    }
    server.stop();
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return status;
}

// The quaver-cli program: Ctrl-C and SIGTERM ask the running command to stop and flush.

#include <csignal>
#include <cstdio>

#include "cli/cli_main.h"

namespace {
void onSignal(int signo) { quaverCliRaiseInterrupt(signo); }
} // namespace

int main(int argc, char **argv) {
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return quaverCliMain(argc, argv, stdout, stderr);
}

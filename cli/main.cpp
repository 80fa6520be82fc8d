// The quaver-cli program: Ctrl-C and SIGTERM ask the running command to stop and flush.

#include <csignal>
#include <cstdio>

#include "cli/cli_interrupt.h"
#include "cli/cli_main.h"
#include "cli/render_command.h"

namespace {
void onSignal(int signo) {
    quaverCliRaiseInterrupt(signo);
}
} // namespace

int main(int argc, char **argv) {
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    quaverCliSetRenderCommand(cliRunRender);
    return quaverCliMain(argc, argv, stdout, stderr);
}

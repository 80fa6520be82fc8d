/*
 * Process entry point: passes the arguments to halodMain and returns its status.
 */
#include "server/halod_main.h"

int main(int argc, char **argv) {
    return halodMain(argc, argv);
}

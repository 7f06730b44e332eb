// Drives one settings writer: "NAME once I" writes image I and exits;
// "NAME loop" writes the two images in turn until it is killed, after one
// byte on standard output that says it is about to start.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/powercut/writers.h"

int main(int argc, char** argv)
{
    if (argc < 3 || std::getenv("BOARD_ROOT") == nullptr) {
        std::fprintf(stderr, "usage: BOARD_ROOT=DIR %s NAME once 0|1 | NAME loop\n", argv[0]);
        return 2;
    }
    const powercut::Writer* w = powercut::find_writer(argv[1]);
    if (w == nullptr) {
        std::fprintf(stderr, "no writer %s\n", argv[1]);
        return 2;
    }
    if (std::strcmp(argv[2], "once") == 0 && argc == 4) {
        w->write(std::atoi(argv[3]) != 0 ? 1 : 0);
        return 0;
    }
    if (std::strcmp(argv[2], "loop") != 0) return 2;
    // Its own lines would only fill the pipe.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) return 2;
    const int ready = dup(STDOUT_FILENO);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
    if (write(ready, "R", 1) != 1) return 2;
    close(ready);
    for (int i = 1;; i ^= 1) w->write(i);
}

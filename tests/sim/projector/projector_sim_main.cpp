// The projector simulator for a person: links a pseudo-terminal at
// $BOARD_ROOT/dev/ttyS2 (or --link PATH) and prints, once a burst has ended,
// the bytes the controller wrote and any 0x7E frames in them.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/sim/projector/projector_sim.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void on_signal(int)
{
    g_stop = 1;
}
}  // namespace

int main(int argc, char** argv)
{
    std::string link;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--link") && i + 1 < argc) {
            link = argv[++i];
        } else {
            fprintf(stderr, "usage: projector_sim [--link PATH]\n");
            return 2;
        }
    }
    if (link.empty()) {
        const char* root = getenv("BOARD_ROOT");
        if (root == nullptr || *root == '\0') {
            printf("Error:  BOARD_ROOT is not set\n");
            return 1;
        }
        std::string dev = std::string(root) + "/dev";
        mkdir(dev.c_str(), 0755);
        link = dev + "/ttyS2";
    }
    ProjectorSim sim(link);
    if (!sim.ok()) {
        fprintf(stderr, "projector_sim: no pseudo-terminal\n");
        return 1;
    }
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    printf("projector on %s\n", link.c_str());
    fflush(stdout);
    while (!g_stop) {
        std::vector<uint8_t> got = sim.take(100);
        if (got.empty()) continue;
        printf("rx %s\n", ProjectorSim::hex(got).c_str());
        for (const auto& f : ProjectorSim::frames_of(got)) printf("frame %s\n", ProjectorSim::hex(f).c_str());
        fflush(stdout);
    }
    return 0;
}

// The projector simulator for a person: attaches to the simulated board's
// projector port $BOARD_ROOT/dev/ttyS2 (or links its own pseudo-terminal at
// --link PATH) and prints, once a burst has ended, the bytes the controller
// wrote and any 0x7E frames in them. With --stamp each line starts with the
// monotonic time (ms) at which the burst's first byte was read, the clock the
// simulated board stamps its pin changes with.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/sim/projector/projector_sim.h"
#include "tests/sim/uart/uart_attach.h"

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
    bool stamp = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--link") && i + 1 < argc) {
            link = argv[++i];
        } else if (!strcmp(argv[i], "--stamp")) {
            stamp = true;
        } else {
            fprintf(stderr, "usage: projector_sim [--link PATH] [--stamp]\n");
            return 2;
        }
    }
    std::unique_ptr<ProjectorSim> sim;
    UartAttachment port;
    if (link.empty()) {
        const char* root = getenv("BOARD_ROOT");
        if (root == nullptr || *root == '\0') {
            printf("Error:  BOARD_ROOT is not set\n");
            return 1;
        }
        link = std::string(root) + "/dev/ttyS2";
        std::string why;
        if (port.attach(uart_socket_path(root, "/dev/ttyS2"), &why) != 0) {
            printf("Error:  %s\n", why.c_str());
            return 1;
        }
        sim.reset(ProjectorSim::on_master(port.take_master()));
    } else {
        sim.reset(new ProjectorSim(link));
    }
    if (!sim->ok()) {
        fprintf(stderr, "projector_sim: no pseudo-terminal\n");
        return 1;
    }
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    printf("projector on %s\n", link.c_str());
    fflush(stdout);
    while (!g_stop) {
        uint64_t firstMs = 0;
        std::vector<uint8_t> got = sim->take(100, &firstMs);
        if (got.empty()) continue;
        const std::string at = stamp ? std::to_string(firstMs) + " " : std::string();
        printf("%srx %s\n", at.c_str(), ProjectorSim::hex(got).c_str());
        for (const auto& f : ProjectorSim::frames_of(got)) {
            printf("%sframe %s\n", at.c_str(), ProjectorSim::hex(f).c_str());
        }
        fflush(stdout);
    }
    return 0;
}

// The local link's server side for a person or a script: listens on
// 127.0.0.1:PORT (default 18000), sends the snapshot file to each client,
// answers keep-alives and "GetStatus", records every received frame (--record)
// and takes commands on standard input:
//   silent | talk        stop / resume answering and sending
//   close                close the connected client
//   send JSON            send one JSON message
//   quit                 stop
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "tests/sim/local_link/local_link_sim.h"

int main(int argc, char** argv)
{
    int port = 18000;
    std::string snapshot, record;
    bool silent = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--port") && i + 1 < argc) {
            port = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--snapshot") && i + 1 < argc) {
            snapshot = argv[++i];
        } else if (!strcmp(argv[i], "--record") && i + 1 < argc) {
            record = argv[++i];
        } else if (!strcmp(argv[i], "--silent")) {
            silent = true;
        } else {
            fprintf(stderr, "usage: local_link_sim [--port N] [--snapshot FILE] [--record FILE] [--silent]\n");
            return 2;
        }
    }
    LocalLinkSim sim(static_cast<uint16_t>(port));
    if (!sim.ok()) {
        printf("Error:  cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    if (!snapshot.empty() && !sim.load_snapshot(snapshot)) {
        printf("Error:  cannot read %s\n", snapshot.c_str());
        return 1;
    }
    if (!record.empty()) sim.record_to(record);
    sim.set_silent(silent);
    printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(sim.port()));
    fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        if (line == "silent") {
            sim.set_silent(true);
        } else if (line == "talk") {
            sim.set_silent(false);
        } else if (line == "close") {
            sim.close_client();
        } else if (line.rfind("send ", 0) == 0) {
            if (!sim.send_json(line.substr(5))) printf("Error:  no client\n");
        } else {
            printf("Error:  unknown command %s\n", line.c_str());
        }
        fflush(stdout);
    }
    return 0;
}

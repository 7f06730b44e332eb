// ts_sender FILE GROUP PORT [options]: sends a transport-stream file as
// video broadcast datagrams.
//   --rate BITS       payload bit rate (default 5000000; 0 as fast as possible)
//   --payload N       1316 (default) or 1484
//   --code C          bit-rate code in every data datagram
//   --code-at I:C     from datagram I on, code C (repeatable)
//   --drop-every N    leave out every Nth datagram
//   --dup-every N     send every Nth datagram twice
//   --gap I:MS        pause MS milliseconds before datagram I (repeatable)
//   --descr-hz N      stream descriptions per second
//   --iface ADDR      interface address (default 127.0.0.1)
//   --loop N          send the file N times
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/sim/ts_sender/ts_sender.h"

namespace {

bool pair_arg(const char* s, size_t* a, long* b)
{
    const char* colon = strchr(s, ':');
    if (colon == nullptr) return false;
    *a = strtoul(s, nullptr, 10);
    *b = strtol(colon + 1, nullptr, 10);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s FILE GROUP PORT [options]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> ts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ts.empty()) {
        fprintf(stderr, "Error:  cannot read %s\n", argv[1]);
        return 1;
    }
    ts_sender::Options o;
    o.group = argv[2];
    o.port = static_cast<uint16_t>(atoi(argv[3]));
    int loops = 1;
    for (int i = 4; i + 1 < argc; i += 2) {
        const char* k = argv[i];
        const char* v = argv[i + 1];
        size_t a = 0;
        long b = 0;
        if (strcmp(k, "--rate") == 0) {
            o.bitRate = strtoull(v, nullptr, 10);
        } else if (strcmp(k, "--payload") == 0) {
            o.payload = strtoul(v, nullptr, 10);
        } else if (strcmp(k, "--code") == 0) {
            o.bitRateCode = atoi(v);
        } else if (strcmp(k, "--code-at") == 0 && pair_arg(v, &a, &b)) {
            o.codeChanges.push_back({a, static_cast<int>(b)});
        } else if (strcmp(k, "--drop-every") == 0) {
            o.dropEvery = strtoul(v, nullptr, 10);
        } else if (strcmp(k, "--dup-every") == 0) {
            o.duplicateEvery = strtoul(v, nullptr, 10);
        } else if (strcmp(k, "--gap") == 0 && pair_arg(v, &a, &b)) {
            o.gaps.push_back({a, static_cast<unsigned>(b)});
        } else if (strcmp(k, "--descr-hz") == 0) {
            o.descriptionHz = static_cast<unsigned>(atoi(v));
        } else if (strcmp(k, "--iface") == 0) {
            o.iface = v;
        } else if (strcmp(k, "--loop") == 0) {
            loops = atoi(v);
        } else {
            fprintf(stderr, "Error:  unknown option %s\n", k);
            return 2;
        }
    }
    if (o.payload == 0 || o.payload > 1484) {
        fprintf(stderr, "Error:  payload must be 1 to 1484 bytes\n");
        return 2;
    }
    ts_sender::Sender sender(o);
    if (!sender.open()) return 1;
    ts_sender::Stats total;
    for (int i = 0; i < loops; ++i) {
        ts_sender::Stats s = sender.send(ts);
        total.datagrams += s.datagrams;
        total.dropped += s.dropped;
        total.descriptions += s.descriptions;
        total.payloadBytes += s.payloadBytes;
    }
    printf("sent %llu datagrams (%llu payload bytes), left out %llu, descriptions %llu\n",
           static_cast<unsigned long long>(total.datagrams), static_cast<unsigned long long>(total.payloadBytes),
           static_cast<unsigned long long>(total.dropped), static_cast<unsigned long long>(total.descriptions));
    return 0;
}

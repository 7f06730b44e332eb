// The local link client against the stand-in main program on loopback:
// framing with reassembly, the keep-alive counter and its time-out, the
// status poll, the senders, and the caches filled from a recorded snapshot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/openAPI_module/service/controller/link_client.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "tests/sim/local_link/local_link_sim.h"

namespace {

using controller::LinkClient;
using controller::LinkTiming;

using Bytes = std::vector<uint8_t>;

Bytes hex(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

// Timers that never fire on their own: the test steps them.
LinkTiming manual()
{
    LinkTiming t;
    t.keepAliveMs = t.statusPollMs = 3600 * 1000;
    t.redialMs = 50;
    return t;
}

// Records the type-1 bodies the client hands on.
struct Bodies {
    std::mutex mu;
    std::vector<std::string> got;
    LinkClient::JsonHandler handler()
    {
        return [this](const std::string& body, int bodyLen) {
            std::lock_guard<std::mutex> lock(mu);
            got.push_back(body + "/" + std::to_string(bodyLen));
            return std::string();
        };
    }
};

template <class Pred>
bool eventually(Pred pred, int ms = 3000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

// Each row: the reads of one connection (hex), the bodies handed on.
TEST(OapiLinkClient, FramesAcrossReads)
{
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::vector<std::string> bodies;
    } cases[] = {
        {"split over two reads, delivered after the second", {"7e0001000261", "627e"}, {"ab/2"}},
        {"delimiters between frames cost nothing", {"7e7e7e0001000161", "7e7e7e"}, {"a/1"}},
        {"no opening delimiter: cut at the next one", {"0001000161", "7e"}, {"a/1"}},
        {"two frames in one read, in order", {"7e00010001617e7e00010001627e"}, {"a/1", "b/1"}},
        {"7D 3E and 7D 3D undo the escapes", {"7e00010002", "7d3e7d3d7e"}, {"\x7e\x7d/2"}},
        {"7D 41 gives a single 7D", {"7e000100017d417e"}, {"\x7d/1"}},
        {"a frame of the wrong length is handed on with its field", {"7e00010005617e"}, {"a/5"}},
        {"keep-alives and unknown types hand nothing on", {"7e000200007e7e00000000617e7e0003000161"}, {}},
    };
    for (const auto& c : cases) {
        Bodies b;
        LinkClient link("127.0.0.1", 1, manual(), b.handler());
        for (const auto& r : c.reads) {
            Bytes bytes = hex(r);
            link.handleReceiveData(bytes.data(), bytes.size());
        }
        EXPECT_EQ(b.got, c.bodies) << c.name;
    }
}

TEST(OapiLinkClient, OversizedFrameIsDroppedWhole)
{
    Bodies b;
    LinkClient link("127.0.0.1", 1, manual(), b.handler());
    Bytes big(LinkClient::kFrameMax + 10, 'a');
    big[0] = 0x7e;
    link.handleReceiveData(big.data(), big.size());
    Bytes tail =
        hex("7e0001000162"
            "7e");
    link.handleReceiveData(tail.data(), tail.size());
    // Nothing of the oversized frame (not even its tail) is handed on.
    EXPECT_EQ(b.got, std::vector<std::string>{"b/1"});
}

TEST(OapiLinkClient, KeepAliveCounter)
{
    Bodies b;
    LinkClient link("127.0.0.1", 1, manual(), b.handler());
    for (int i = 0; i < 3; i++) link.tcpSrvSendKeepAliveTimerHandler();
    EXPECT_EQ(link.keepAliveCount(), 3);
    // A keep-alive with a non-zero length still resets; type 3 does not.
    Bytes ka = hex("7e000200057e");
    link.handleReceiveData(ka.data(), ka.size());
    EXPECT_EQ(link.keepAliveCount(), 0);
    for (int i = 0; i < 5; i++) link.tcpSrvSendKeepAliveTimerHandler();
    Bytes other = hex("7e000300007e");
    link.handleReceiveData(other.data(), other.size());
    EXPECT_EQ(link.keepAliveCount(), 5);
    // The sixth miss is the time-out: the counter starts again.
    link.tcpSrvSendKeepAliveTimerHandler();
    EXPECT_EQ(link.keepAliveCount(), 0);
}

TEST(OapiLinkClient, SendersOnTheWire)
{
    LocalLinkSim sim(0);
    ASSERT_TRUE(sim.ok());
    sim.set_silent(true);
    Bodies b;
    LinkClient link("127.0.0.1", sim.port(), manual(), b.handler());
    EXPECT_EQ(link.tcpSrvJsonSentOut("{}"), "the tcp connection is not existed");
    link.Start();
    ASSERT_TRUE(eventually([&] { return link.connected(); }));

    const std::string escaped = std::string("{\"t\":\"") + "\x7e\x7d" + "\"}";
    EXPECT_EQ(link.tcpSrvJsonSentOut(escaped), "");
    EXPECT_EQ(link.tcpSrvJsonSentOut(std::string(32766, 'x')), "");
    EXPECT_EQ(link.tcpSrvJsonSentOut(std::string(32767, 'x')), "send json data len long max err");
    EXPECT_EQ(link.sendGetSysStatus(), "");
    EXPECT_EQ(link.tcpSrvKeepAliveSentOut(), "");
    ASSERT_TRUE(sim.wait_frames(4, 3000));
    auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].type, 1);
    EXPECT_EQ(frames[0].body, escaped);
    EXPECT_EQ(frames[1].body.size(), 32766u);
    EXPECT_EQ(frames[2].body, R"({"primative":"GetStatus"})");
    EXPECT_EQ(frames[3].type, 2);
    EXPECT_EQ(frames[3].body, "");
    link.Stop();
}

// A silent peer: five keep-alives, then the time-out drops the link and the
// client dials again at once.
TEST(OapiLinkClient, SilentPeerTimesOutAndRedials)
{
    LocalLinkSim sim(0);
    ASSERT_TRUE(sim.ok());
    sim.set_silent(true);
    Bodies b;
    LinkClient link("127.0.0.1", sim.port(), manual(), b.handler());
    link.Start();
    ASSERT_TRUE(eventually([&] { return link.connected(); }));
    for (int i = 0; i < 5; i++) link.tcpSrvSendKeepAliveTimerHandler();
    ASSERT_TRUE(sim.wait_frames(5, 3000));
    for (const auto& f : sim.frames()) EXPECT_EQ(f.type, 2);
    EXPECT_EQ(sim.connections(), 1);
    link.tcpSrvSendKeepAliveTimerHandler();
    EXPECT_TRUE(sim.wait_connections(2, 3000));
    EXPECT_EQ(link.keepAliveCount(), 0);
    link.Stop();
}

// The same with the timers running (scaled down): an answering peer keeps the
// link; a peer that closes its side is dropped by the time-out and redialled,
// the end-of-stream line logged once meanwhile; the status poll asks for the
// state.
TEST(OapiLinkClient, TimersRun)
{
    char dir[] = "/tmp/oapi_link_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string err;
    ASSERT_EQ(logger::Init(dir, logger::kInfo, 1 << 20, 2, &err), 0) << err;
    LocalLinkSim sim(0);
    ASSERT_TRUE(sim.ok());
    LinkTiming t;
    t.keepAliveMs = 20;
    t.statusPollMs = 50;
    t.redialMs = 50;
    t.eofRetryMs = 5;
    Bodies b;
    LinkClient link("127.0.0.1", sim.port(), t, b.handler());
    link.Start();
    ASSERT_TRUE(sim.wait_connections(1, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sim.connections(), 1) << "answered keep-alives keep the link";
    bool polled = false;
    for (const auto& f : sim.frames()) polled = polled || f.body == R"({"primative":"GetStatus"})";
    EXPECT_TRUE(polled);
    sim.close_client();
    EXPECT_TRUE(sim.wait_connections(2, 3000));
    link.Stop();
    logger::Flush();
    // Some twenty reads at end of stream before the time-out, one line.
    std::string log;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path());
        log += std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t eof_lines = 0;
    for (size_t at = 0; (at = log.find("conn.Read data len 0", at)) != std::string::npos; at++) eof_lines++;
    EXPECT_EQ(eof_lines, 1u);
    EXPECT_NE(log.find("KeepAlive TimeOut"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(OapiLinkClient, StopWakesABlockedRead)
{
    LocalLinkSim sim(0);
    ASSERT_TRUE(sim.ok());
    sim.set_silent(true);
    LinkClient link("127.0.0.1", sim.port(), manual(), nullptr);
    link.Start();
    ASSERT_TRUE(eventually([&] { return link.connected(); }));
    // Closing the link wakes the read at once: the client dials again.
    link.Finalize();
    EXPECT_TRUE(sim.wait_connections(2, 2000));
    auto t0 = std::chrono::steady_clock::now();
    link.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_FALSE(link.connected());
}

// The recorded snapshot of the stand-in fills the caches.
TEST(OapiLinkClient, SnapshotFillsTheCaches)
{
    LocalLinkSim sim(0);
    ASSERT_TRUE(sim.ok());
    const std::string src = getenv("CC_SOURCE_DIR") ? getenv("CC_SOURCE_DIR") : ".";
    ASSERT_TRUE(sim.load_snapshot(src + "/tests/sim/local_link/snapshot.jsonl"));
    controller::Service service;
    LinkClient link("127.0.0.1", sim.port(), manual(),
                    [&service](const std::string& body, int len) { return service.tcpSrvJsonMsgProcess(body, len); });
    link.Start();
    EXPECT_TRUE(eventually([&] {
        auto s = service.status().Get();
        return s.MainAudVol == 100 && s.MicAudVol == 50 && s.BroadcastVol == 100 && s.Online;
    }));
    EXPECT_TRUE(eventually([&] { return service.config().Base().Id == "2812345678"; }));
    EXPECT_EQ(service.config().Account().Account, "openapi");
    link.Stop();
}

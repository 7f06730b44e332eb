// The local server over real loopback TCP: wire form, keep-alive echo,
// framing across writes, one client at a time, dropping a stalled client.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "tests/app/cnt_ctrl_app/server/local_link/local_link_fixture.h"

namespace {

// Runs the local server on a thread and talks to it through real sockets, checking two outcomes
// for each exchange: the bytes a client gets back and the messages the manager queue receives. A
// keep-alive serves as the probe throughout, since its echo shows that the server is still serving
// that connection. The first test needs no server and checks the sending function on a socket
// pair. Timeouts changed by a test apply to the whole process and are set back at its end.
const std::string kTroublePc = R"({"primative":"ReportTroubles","pc":1})";
const PostedMsg kTroublePcMsg = {eMSG_SRC_TYPE_MQTT, eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, {1}};

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What SendDataToTcpClient writes for a body, read from a socket pair.
Bytes sent_for(const std::string& body, int* ret)
{
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // The same thread sends first and reads afterwards, so the largest frame, 32767 bytes, must
    // fit into the buffer or the send would have no reader to wait for.
    int bufSize = 1 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &bufSize, sizeof bufSize);
    *ret = SendDataToTcpClient(sv[0], body.data(), static_cast<uint32_t>(body.size()));
    // Closing the sending end lets the recv loop below finish with 0 once the data is read.
    close(sv[0]);
    Bytes out;
    uint8_t buf[4096];
    ssize_t n;
    while ((n = recv(sv[1], buf, sizeof buf, 0)) > 0) out.insert(out.end(), buf, buf + n);
    close(sv[1]);
    return out;
}

TEST(LocalServerWire, FramesBodiesAndRefusesOversizedOnes)
{
    // A value neither call result uses, so a return that was never stored cannot pass as 0 or -1.
    int ret = -2;
    // The closing brace is 0x7D, the escape byte itself, and goes out as 7D 3D; the length field
    // still counts two body bytes.
    EXPECT_EQ(sent_for("{}", &ret), (Bytes{0x7E, 0x00, 0x01, 0x00, 0x02, 0x7B, 0x7D, 0x3D, 0x7E}));
    EXPECT_EQ(ret, 0);
    // Length 126 = 0x7E is escaped too.
    const Bytes b126 = sent_for(std::string(126, 'x'), &ret);
    ASSERT_GE(b126.size(), 6u);
    EXPECT_EQ(Bytes(b126.begin(), b126.begin() + 6), (Bytes{0x7E, 0x00, 0x01, 0x00, 0x7D, 0x3E}));
    // Two delimiters, four header bytes and one extra byte for the escaped length make 7.
    EXPECT_EQ(b126.size(), 126u + 7u);
    // 32761 is the largest body accepted. Its length, 0x7FF9, needs no escape, so just 6 bytes are
    // added; one byte more is refused with nothing written.
    EXPECT_EQ(sent_for(std::string(32761, 'x'), &ret).size(), 32761u + 6u);
    EXPECT_EQ(ret, 0);
    EXPECT_TRUE(sent_for(std::string(32762, 'x'), &ret).empty());
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(SendDataToTcpClient(-1, "{}", 2), -1);
    EXPECT_EQ(SendKeepAliveRspToTcpClient(-1), -1);
}

// Members are destroyed in reverse order, so the server thread has ended before the board root is
// removed.
class LocalServerTest : public ::testing::Test {
   protected:
    TempBoardRoot root;
    ManagerQueue mgr;
    LocalServerRunner server;
};

TEST_F(LocalServerTest, KeepAliveComesBackByteIdenticalAndConnectAsksForTheSnapshot)
{
    // Cleared before connecting, because the server raises it for a new client and a later reset
    // could wipe that out.
    gLocalServerConnetcCntStateSendFlag = 0;
    LinkClient c(server.port());
    EXPECT_TRUE(eventually([] { return gLocalServerConnetcCntStateSendFlag.load() == 1; }));
    c.write(kKeepAlive);
    EXPECT_EQ(c.read(6), kKeepAlive);
    // A second keep-alive in the same connection is answered too.
    c.write(kKeepAlive);
    EXPECT_EQ(c.read(6), kKeepAlive);
    EXPECT_TRUE(mgr.drain(100).empty());
}

struct FramingCase {
    const char* name;
    std::vector<Bytes> writes;  // each written on its own, 20 ms apart
    size_t keepAlives;          // answers expected
    size_t troubles;            // "ReportTroubles" pc posts expected
    bool splitFrame = false;    // the writes are the pieces of one frame
};

TEST_F(LocalServerTest, FramesAreTakenFromTheStreamWhateverTheWrites)
{
    const Bytes json = wire(json_raw(kTroublePc));
    // 65531 body bytes and the 4-byte header give a raw frame of 65535. The padding is spaces,
    // which leave the JSON valid, so size alone separates this case from the next, at 65536.
    const Bytes bigBody = json_raw(kTroublePc + std::string(65531 - kTroublePc.size(), ' '));
    const Bytes tooBig = json_raw(kTroublePc + std::string(65532 - kTroublePc.size(), ' '));
    // Most bad inputs are followed by a keep-alive: its answer shows that the server dropped the
    // bad part and found the next frame. In the shared-delimiter case the second frame lacks its
    // opening 0x7E, so the one closing the first must also open it.
    const FramingCase cases[] = {
        {"two frames in one write", {cat({json, kKeepAlive})}, 1, 1},
        {"one frame over three writes",
         {Bytes(json.begin(), json.begin() + 3), Bytes(json.begin() + 3, json.begin() + 20),
          Bytes(json.begin() + 20, json.end())},
         0,
         1,
         true},
        {"frames sharing delimiters", {cat({json, Bytes(json.begin() + 1, json.end()), kKeepAlive})}, 1, 2},
        {"length one more than the body", {wire({0x00, 0x02, 0x00, 0x01}), kKeepAlive}, 1, 0},
        {"empty frame", {{0x7E, 0x7E}, kKeepAlive}, 1, 0},
        {"unknown type", {wire({0x00, 0x03, 0x00, 0x00}), kKeepAlive}, 1, 0},
        {"broken remainder before a frame", {{0x11, 0x22, 0x7D}, kKeepAlive}, 1, 0},
        {"largest raw frame", {wire(bigBody), kKeepAlive}, 1, 1},
        {"oversized frame is discarded", {wire(tooBig), kKeepAlive}, 1, 0},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case; it closes at the end of the round, so leftover bytes
        // cannot reach the next case.
        LinkClient client(server.port());
        for (size_t i = 0; i < c.writes.size(); i++) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Checked before each piece is written, so a post made from the earlier pieces alone
            // would be caught here.
            if (c.splitFrame) {
                EXPECT_TRUE(mgr.drain(0).empty()) << "carried out before its end";
            }
            client.write(c.writes[i]);
        }
        Bytes expected;
        for (size_t i = 0; i < c.keepAlives; i++) expected.insert(expected.end(), kKeepAlive.begin(), kKeepAlive.end());
        // Asks for one byte more than expected, so a surplus answer shows up instead of staying
        // unread. A correct run therefore waits out the 300 ms.
        EXPECT_EQ(client.read(expected.size() + 1, 300), expected);
        EXPECT_EQ(mgr.drain(), std::vector<PostedMsg>(c.troubles, kTroublePcMsg));
    }
}

TEST_F(LocalServerTest, SecondClientGetsNothingUntilTheFirstCloses)
{
    auto first = std::make_unique<LinkClient>(server.port());
    // Waits until the first client is being served; otherwise it would not be certain which
    // connection the server has taken.
    ASSERT_TRUE(eventually([] { return LocalServerClientSock() >= 0; }));
    LinkClient second(server.port());
    // The connect and this write succeed without the server accepting: the system completes the
    // connection and holds the bytes.
    second.write(cat({wire(json_raw(kTroublePc)), kKeepAlive}));
    EXPECT_TRUE(second.read(1, 300).empty());
    EXPECT_TRUE(mgr.drain(100).empty());
    first->write(kKeepAlive);
    EXPECT_EQ(first->read(6), kKeepAlive);

    first.reset();
    // The second's frames, queued meanwhile, are carried out once it is served.
    EXPECT_EQ(second.read(6), kKeepAlive);
    EXPECT_EQ(mgr.drain(), std::vector<PostedMsg>{kTroublePcMsg});
}

TEST_F(LocalServerTest, SilentClientGivesWayToAWaitingOneATalkingOneKeepsTheLink)
{
    const int takeoverMs = 1000;
    // Shortened to keep the test quick. The waits below are 1.5 times this value, so they clearly
    // pass the limit.
    LocalServerSetIdleTakeoverMs(takeoverMs);
    LinkClient first(server.port());
    ASSERT_TRUE(eventually([] { return LocalServerClientSock() >= 0; }));
    // Alone, a client may stay silent as long as it likes.
    std::this_thread::sleep_for(std::chrono::milliseconds(takeoverMs * 3 / 2));
    first.write(kKeepAlive);
    EXPECT_EQ(first.read(6), kKeepAlive);

    LinkClient second(server.port());
    second.write(kKeepAlive);
    // While the first talks, the second waits.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(takeoverMs * 3 / 2);
         std::chrono::steady_clock::now() < end;) {
        // An exchange about every 100 ms keeps the silence far below the 1000 ms limit for the
        // whole 1.5 seconds.
        first.write(kKeepAlive);
        EXPECT_EQ(first.read(6), kKeepAlive);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Its keep-alive was sent before the loop and is still unanswered; a wait of 0 just looks at
    // what has arrived.
    EXPECT_TRUE(second.read(1, 0).empty());
    // Once the first falls silent, it is closed and the second served.
    EXPECT_EQ(second.read(6, 10 * takeoverMs), kKeepAlive);
    uint8_t b;
    // A recv of 0 means the peer closed the connection; on an open, silent one the call would
    // return -1.
    EXPECT_EQ(recv(first.fd(), &b, 1, MSG_DONTWAIT), 0) << "the silent client is closed";
    LocalServerSetIdleTakeoverMs(18000);
}

TEST_F(LocalServerTest, MessagesGoToTheConnectedClientOnly)
{
    SendDataToZEMP("{}", 2);  // no client: nothing, at once
    LinkClient c(server.port());
    ASSERT_TRUE(eventually([] { return LocalServerClientSock() >= 0; }));
    const std::string body = R"({"primative":"DevStatusUpdate","online":true})";
    SendDataToZEMP(body.data(), static_cast<uint32_t>(body.size()));
    SendKeepAliveRspToZEMP();
    // Asks for more than can come, so stray bytes would be seen. The "{}" sent before the
    // connection must not appear, and the JSON frame must precede the keep-alive.
    EXPECT_EQ(c.read(1000, 300), cat({wire(json_raw(body)), kKeepAlive}));
}

TEST_F(LocalServerTest, ClientThatStopsReadingIsDropped)
{
    // A short timeout, together with the 4096-byte receive buffer below, makes the blocked send
    // give up soon.
    LocalServerSetSendTimeoutMs(200);
    {
        LinkClient stalled(server.port(), 4096);
        ASSERT_TRUE(eventually([] { return LocalServerClientSock() >= 0; }));
        const std::string body(LOCAL_FRAME_MAX_TX_BODY, 'x');
        int sends = 0;
        // The first frames vanish into socket buffers, so sending goes on until the server lets
        // the client go. The cap of 2000 ends the loop if that never happens, and the check after
        // it then fails.
        while (LocalServerClientSock() >= 0 && sends < 2000) {
            SendDataToZEMP(body.data(), static_cast<uint32_t>(body.size()));
            sends++;
        }
        EXPECT_TRUE(eventually([] { return LocalServerClientSock() < 0; })) << sends << " frames sent";
    }
    // The stalled client was closed with the block above, and the longer timeout is back before
    // the next one connects.
    LocalServerSetSendTimeoutMs(3000);
    // The next client is served.
    LinkClient next(server.port());
    next.write(kKeepAlive);
    EXPECT_EQ(next.read(6), kKeepAlive);
}

}  // namespace

// The face-camera receiver: its header and body readers as tables, then the
// accept loop in process on port 8091 (the test's own network namespace)
// with curl and raw connections, the hand-overs recorded through the hook.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/devices/camera_rcv.h"
#include "app/cnt_ctrl_app/devices/device_hooks.h"
#include "tests/support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

struct HandOver {
    std::string data;  // the bytes handed over, terminator included
};
std::mutex g_mu;
std::vector<HandOver> g_handed;

int record_hand_over(const char* face, uint32_t length)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_handed.push_back({std::string(face, length)});
    return 0;
}

std::vector<HandOver> handed()
{
    std::lock_guard<std::mutex> lk(g_mu);
    return g_handed;
}

void clear_handed()
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_handed.clear();
}

int connect_camera_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(CAMERA_HTTP_PORT);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void put(int fd, const std::string& s)
{
    ASSERT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
}

// Waits for the server to close the connection (reading what it sends):
// true when it did within ms.
bool closed_within(int fd, int ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buf[256];
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) != 1) return false;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
}

// One request on a raw connection, the server left to close it.
void request(const std::string& text)
{
    int fd = connect_camera_port();
    ASSERT_GE(fd, 0);
    put(fd, text);
    EXPECT_TRUE(closed_within(fd, 30000));
    close(fd);
}

std::string post(const std::string& body)
{
    return "POST / HTTP/1.1\r\nHost: cam\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(CameraRcv, ContentLengthAndFirstFace)
{
    struct LenCase {
        const char* line;
        long want;
    } lens[] = {
        {"Content-Length: 5\n", 5},
        {"content-length:12\n", 12},
        {"CONTENT-LENGTH: \t7 \n", 7},
        {"Content-Length: 2097152\n", 2097152},
        {"Content-Length: 2097153\n", -1},
        {"Content-Length: 3145728\n", -1},
        {"Content-Length: 0\n", -1},
        {"Content-Length: -4\n", -1},
        {"Content-Length: 5x\n", -1},
        {"Content-Length:\n", -1},
        {"Content-Type: text/json\n", 0},
        {"Host: cam\n", 0},
        {"Content-Length: 99999999999999999999999\n", -1},
    };
    for (const auto& c : lens) EXPECT_EQ(CameraContentLength(c.line), c.want) << c.line;

    struct FaceCase {
        const char* body;
        const char* face;  // nullptr: none
    } faces[] = {
        {R"({"type":0,"faces":["abc","def"]})", "abc"},
        {R"({"type": 1, "faces": [ "x+/=" ]})", "x+/="},
        {R"({"type":2,"faces":["abc"]})", nullptr},
        {R"({"type":0,"faces":["abc})", nullptr},
        {R"({"type":0,"faces":"abc"})", nullptr},
        {R"({"faces":["abc"],"type":0})", nullptr},
        {R"({"type":"0","faces":["abc"]})", nullptr},
        {R"({"type":0,"faces":[""]})", ""},
        {R"({"type":0})", nullptr},
        {"", nullptr},
    };
    for (const auto& c : faces) {
        std::string face;
        bool found = CameraFirstFace(c.body, &face);
        EXPECT_EQ(found, c.face != nullptr) << c.body;
        if (found && c.face != nullptr) {
            EXPECT_EQ(face, c.face) << c.body;
        }
    }
}

TEST(CameraRcv, ReceiverOnPort8091)
{
    DeviceHooks hooks{};
    hooks.PostCameraFaceToFaceAi = record_hand_over;
    device_set_hooks(hooks);
    std::thread(CameraImageHttpRcvTask, nullptr).detach();
    ASSERT_TRUE(wait_until([] {
        int fd = connect_camera_port();
        if (fd >= 0) close(fd);
        return fd >= 0;
    }));

    // curl: one hand-over of the first face with its terminator.
    int rc =
        system("curl -s -m 20 --data '{\"type\":0,\"faces\":[\"abc\",\"def\"]}' http://127.0.0.1:8091/ >/dev/null");
    (void)rc;  // no HTTP answer: curl reports an empty reply
    ASSERT_TRUE(wait_until([] { return !handed().empty(); }));
    ASSERT_EQ(handed().size(), 1u);
    EXPECT_EQ(handed()[0].data, std::string("abc", 4));
    clear_handed();

    // Refused or ignored: nothing handed over.
    testing::internal::CaptureStdout();
    request("GET / HTTP/1.1\r\nHost: cam\r\n\r\n");
    request("POST / HTTP/1.1\r\nHost: cam\r\n\r\n{\"type\":0,\"faces\":[\"abc\"]}");
    request(post(R"({"type":2,"faces":["abc"]})"));
    request(post(R"({"type":0,"faces":["abc})"));
    request("POST / HTTP/1.1\r\nContent-Length: 3145728\r\n\r\n");
    std::string headers = "POST / HTTP/1.1\r\n";
    for (int i = 0; i < 70; i++) headers += "X-Pad: " + std::to_string(i) + "\r\n";
    request(headers + "Content-Length: 3\r\n\r\nabc");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error:  the http is not POST request"), std::string::npos) << out;
    EXPECT_NE(out.find("Error:  camera request Content-Length is not 1 to 2097152"), std::string::npos) << out;
    EXPECT_NE(out.find("Error:  camera request has more than 64 header lines"), std::string::npos) << out;
    EXPECT_TRUE(handed().empty());

    // A body in two writes, cut inside the face, is taken whole.
    {
        const std::string body = R"({"type":1,"faces":["abcdef"]})";
        int fd = connect_camera_port();
        ASSERT_GE(fd, 0);
        const std::string all = post(body);
        const size_t cut = all.size() - 8;
        put(fd, all.substr(0, cut));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the two writes arrive apart
        put(fd, all.substr(cut));
        EXPECT_TRUE(closed_within(fd, 30000));
        close(fd);
        ASSERT_TRUE(wait_until([] { return !handed().empty(); }));
        EXPECT_EQ(handed()[0].data, std::string("abcdef", 7));
    }

    // Eight silent connections are served (and closed after 10 s); a ninth
    // is closed at once.
    std::vector<int> silent;
    for (int i = 0; i < CAMERA_CONN_MAX; i++) {
        silent.push_back(connect_camera_port());
        ASSERT_GE(silent.back(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // all eight accepted
    int ninth = connect_camera_port();
    ASSERT_GE(ninth, 0);
    EXPECT_TRUE(closed_within(ninth, 5000));
    close(ninth);
    auto t0 = Clock::now();
    for (int fd : silent) {
        EXPECT_TRUE(closed_within(fd, 30000));
        close(fd);
    }
    double after = std::chrono::duration<double>(Clock::now() - t0).count();
    printf("silent connections closed after %.1f s\n", after);
    EXPECT_GE(after, 9.0);
}

}  // namespace

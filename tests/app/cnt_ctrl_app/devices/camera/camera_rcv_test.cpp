// The face-camera receiver: its header and body readers as tables, its
// connection table on socket pairs with a short deadline, then the accept
// loop in process on port 8091 (the test's own network namespace) with curl
// and raw connections, the hand-overs recorded through the hook.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/devices/camera_conns.h"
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

// True when a hand-over holds exactly face and its terminator.
bool face_handed(const std::string& face)
{
    const std::string want(face.c_str(), face.size() + 1);
    for (const auto& h : handed()) {
        if (h.data == want) return true;
    }
    return false;
}

double seconds_since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The accept loop, started once for the process, the hand-overs recorded.
void start_receiver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DeviceHooks hooks{};
        hooks.PostCameraFaceToFaceAi = record_hand_over;
        device_set_hooks(hooks);
        std::thread(CameraImageHttpRcvTask, nullptr).detach();
    });
    ASSERT_TRUE(wait_until([] {
        int fd = connect_camera_port();
        if (fd >= 0) close(fd);
        return fd >= 0;
    }));
}

// A connection's server end: true once it was shut down (reads end), false
// while it is open (a read would wait).
bool shut_down(int fd)
{
    char c;
    return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

TEST(CameraConns, PlacesAndDeadlines)
{
    using std::chrono::milliseconds;
    CameraConns table(3, milliseconds(1000));
    const auto t0 = CameraConns::Clock::now();
    EXPECT_EQ(table.Expire(t0), milliseconds(-1));
    int pairs[5][2];
    for (auto& p : pairs) ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p), 0);
    const int a = pairs[0][0], b = pairs[1][0], c = pairs[2][0], d = pairs[3][0], e = pairs[4][0];

    table.Admit(a, t0);
    table.Admit(b, t0 + milliseconds(10));
    table.Admit(c, t0 + milliseconds(20));
    EXPECT_EQ(table.Expire(t0 + milliseconds(500)), milliseconds(500));
    for (int fd : {a, b, c}) EXPECT_FALSE(shut_down(fd));

    // Every place taken: the newcomer takes the oldest one's place.
    table.Admit(d, t0 + milliseconds(30));
    EXPECT_TRUE(shut_down(a));
    for (int fd : {b, c, d}) EXPECT_FALSE(shut_down(fd));

    // A finished connection frees its place and is never shut down.
    table.Release(c);
    table.Release(99);
    table.Admit(e, t0 + milliseconds(40));
    for (int fd : {b, d, e}) EXPECT_FALSE(shut_down(fd));

    // Deadlines count from the accept, whatever the client sent since.
    ASSERT_EQ(send(pairs[1][1], "x", 1, 0), 1);
    EXPECT_EQ(table.Expire(t0 + milliseconds(1010)), milliseconds(20));
    char x;
    EXPECT_EQ(recv(b, &x, 1, 0), 1);  // what had arrived is still read
    EXPECT_TRUE(shut_down(b));
    for (int fd : {c, d, e}) EXPECT_FALSE(shut_down(fd));
    EXPECT_EQ(table.Expire(t0 + milliseconds(2000)), milliseconds(-1));
    for (int fd : {d, e}) EXPECT_TRUE(shut_down(fd));
    EXPECT_FALSE(shut_down(c));

    for (auto& p : pairs) {
        close(p[0]);
        close(p[1]);
    }
}

TEST(CameraRcv, ReceiverOnPort8091)
{
    start_receiver();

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

    // Eight silent connections hold every place; a report sent whole on a
    // ninth takes the oldest one's place, the others are closed 10 s after
    // their accept.
    clear_handed();
    const auto t0 = Clock::now();
    std::vector<int> silent;
    for (int i = 0; i < CAMERA_CONN_MAX; i++) {
        silent.push_back(connect_camera_port());
        ASSERT_GE(silent.back(), 0);
    }
    int ninth = connect_camera_port();
    ASSERT_GE(ninth, 0);
    put(ninth, post(R"({"type":0,"faces":["ninth"]})"));
    EXPECT_TRUE(closed_within(ninth, 30000));
    close(ninth);
    EXPECT_TRUE(wait_until([] { return face_handed("ninth"); }));
    EXPECT_TRUE(closed_within(silent[0], 5000));
    EXPECT_LT(seconds_since(t0), 9.0);
    EXPECT_TRUE(closed_within(silent[1], 30000));
    double after = seconds_since(t0);
    printf("silent connections closed after %.1f s\n", after);
    EXPECT_GE(after, 9.0);
    for (size_t i = 2; i < silent.size(); i++) EXPECT_TRUE(closed_within(silent[i], 30000));
    for (int fd : silent) close(fd);
}

// Eight clients that each send one byte every 4 s of a request that never
// ends, and connect again at their next byte's time when the receiver closes
// them. (Clients that connect again at once, without end, are a flood: each
// takes the place of another.)
class Drippers {
   public:
    Drippers() : thread_([this] { Run(); }) {}
    ~Drippers()
    {
        stop_ = true;
        thread_.join();
    }
    Drippers(const Drippers&) = delete;
    Drippers& operator=(const Drippers&) = delete;

    int open() const { return open_; }
    long drips() const { return drips_; }
    // The longest a connection stayed open, the open ones counted up to now.
    double longest() const
    {
        std::lock_guard<std::mutex> lk(mu_);
        double most = longest_closed_;
        auto now = Clock::now();
        for (const auto& c : conns_) {
            if (c.fd >= 0) most = std::max(most, std::chrono::duration<double>(now - c.opened).count());
        }
        return most;
    }

   private:
    static constexpr auto kEvery = std::chrono::seconds(4);
    struct Conn {
        int fd = -1;
        Clock::time_point opened, next;
        size_t sent = 0;
    };

    void Closed(Conn& c)
    {
        longest_closed_ = std::max(longest_closed_, std::chrono::duration<double>(Clock::now() - c.opened).count());
        close(c.fd);
        c.fd = -1;
        open_--;
    }

    void Run()
    {
        const std::string text = "POST / HTTP/1.1\r\nX-Pad: " + std::string(4096, 'a');
        std::unique_lock<std::mutex> lk(mu_);
        while (!stop_) {
            auto now = Clock::now();
            auto wake = now + std::chrono::milliseconds(50);
            std::vector<pollfd> fds;
            for (auto& c : conns_) {
                if (c.fd < 0 && c.next <= now && (c.fd = connect_camera_port()) >= 0) {
                    c.opened = c.next = now;
                    c.sent = 0;
                    open_++;
                }
                if (c.fd >= 0) wake = std::min(wake, c.next);
                fds.push_back({c.fd, POLLIN, 0});
            }
            int wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
            lk.unlock();
            poll(fds.data(), fds.size(), std::max(wait, 0));
            lk.lock();
            now = Clock::now();
            for (size_t i = 0; i < conns_.size(); i++) {
                Conn& c = conns_[i];
                if (c.fd < 0) continue;
                char buf[64];
                ssize_t n = fds[i].revents != 0 ? recv(c.fd, buf, sizeof buf, MSG_DONTWAIT) : 1;
                if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    Closed(c);
                } else if (c.next <= now) {
                    if (send(c.fd, &text[c.sent % text.size()], 1, MSG_NOSIGNAL) != 1) {
                        Closed(c);
                        continue;
                    }
                    c.sent++;
                    c.next += kEvery;
                    drips_++;
                }
            }
        }
        for (auto& c : conns_) {
            if (c.fd >= 0) close(c.fd);
        }
    }

    mutable std::mutex mu_;
    std::array<Conn, CAMERA_CONN_MAX> conns_;
    double longest_closed_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> open_{0};
    std::atomic<long> drips_{0};
    std::thread thread_;
};

TEST(CameraRcv, SlowClientsDoNotShutOutTheCamera)
{
    start_receiver();
    clear_handed();
    Drippers drippers;
    for (int k = 1; k <= 5; k++) {
        // A further round of drips, every place held by a dripper.
        const long before = drippers.drips();
        ASSERT_TRUE(wait_until(
            [&] { return drippers.open() == CAMERA_CONN_MAX && drippers.drips() >= before + CAMERA_CONN_MAX; }));
        const std::string face = "camera" + std::to_string(k);
        const auto sent = Clock::now();
        int fd = connect_camera_port();
        ASSERT_GE(fd, 0);
        put(fd, post(R"({"type":0,"faces":[")" + face + R"("]})"));
        ASSERT_TRUE(wait_until([&] { return face_handed(face); }, std::chrono::milliseconds(11000)))
            << "report " << k << " not taken while " << drippers.open() << " clients drip";
        printf("report %d taken after %.3f s\n", k, seconds_since(sent));
        EXPECT_TRUE(closed_within(fd, 30000));
        close(fd);
    }
    // No dripper kept its connection much past the 10 s deadline.
    printf("longest dripping connection %.1f s\n", drippers.longest());
    EXPECT_LT(drippers.longest(), 15.0);
}

}  // namespace

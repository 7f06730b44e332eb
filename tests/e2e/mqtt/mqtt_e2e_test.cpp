// The controller program with a mosquitto broker on loopback, in a network
// namespace of the test's own: the broker is the fixed server of the network
// settings. The online report and the last will, signed and forged commands,
// and a broker restart, as the server sees them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <openssl/evp.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/app/cnt_ctrl_app/server/mqtt_session/broker_fixture.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kDevId[] = "2800000001";
const char kSalt[] = "TESTSALT12345";
const char kTs[] = "1700000000";
const std::string kCtrlTopic = std::string("/tarvo/device/control/") + kDevId + "/x";
const std::string kStateTopic = std::string("/protocol/device/state/") + kDevId;
const std::string kReportTopic = std::string("/tarvo/device/report/") + kDevId;
const char kOnline[] =
    R"({"primative": "DeviceStateReport","state":"online","ip":"10.0.0.5","mac":"02:00:5e:10:00:05"})";
const char kOffline[] = R"({"primative": "DeviceStateReport","state":"offline"})";

// The server's token: md5 of the salt, the ts text and the topic, lower-case hex.
std::string token(const std::string& topic)
{
    const std::string text = kSalt + std::string(kTs) + topic;
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr);
    std::string hex;
    char b[3];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", d[i]);
        hex += b;
    }
    return hex;
}

std::string command(const std::string& kind, const std::string& tok, const char* ver = "3")
{
    return R"({"primative":")" + kind + R"(","ts":)" + kTs + R"(,"token":")" + tok + R"(","ver":)" + ver + "}";
}

// The network settings: address, mask, gateway and server, host order.
std::string netcfg(std::initializer_list<uint32_t> w)
{
    std::string s;
    for (uint32_t v : w) s.append(reinterpret_cast<const char*>(&v), 4);
    return s;
}

std::string kind_of(const std::string& payload)
{
    json_object* o = json_tokener_parse(payload.c_str());
    json_object* k = nullptr;
    std::string kind = o != nullptr && json_object_object_get_ex(o, "primative", &k) ? json_object_get_string(k) : "";
    json_object_put(o);
    return kind;
}

class MqttE2e : public testing::Test {
   protected:
    void SetUp() override
    {
        const std::string src = getenv("CC_SOURCE_DIR") != nullptr ? getenv("CC_SOURCE_DIR") : ".";
        bin_ =
            std::string(getenv("CC_BINARY_DIR") != nullptr ? getenv("CC_BINARY_DIR") : ".") + "/bin/central_controller";
        ASSERT_EQ(system(("bash " + src + "/scripts/make_board_root.sh " + root_.path() + " >/dev/null").c_str()), 0);
        root_.write("/opt/smp86xx/devid", kDevId);
        root_.write("/opt/smp86xx/config/secrets",
                    std::string("md5_salt=") + kSalt + "\nmqtt_user=" + kBrokerUser +
                        "\nmqtt_password=" + kBrokerPassword + "\n",
                    0600);
        root_.write("/opt/smp86xx/netcfg", netcfg({0x0A000005, 0xFFFFFF00, 0x0A0000FE, 0x7F000001}));
        root_.write("/sys/class/net/eth0/address", "02:00:5e:10:00:05\n");
        broker_ = std::make_unique<Broker>(root_.path());
        ASSERT_TRUE(broker_->start());
        ASSERT_TRUE(observe());
        const std::string out = root_.at("/controller.out");
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            close_range(3, ~0U, 0);  // not the observer's socket
            execl(bin_.c_str(), bin_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid_, 0);
    }
    void TearDown() override
    {
        kill_controller();
        if (HasFailure()) printf("controller output:\n%s\n", root_.read("/controller.out").c_str());
    }
    void kill_controller()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The test's client hears every topic the device publishes on.
    bool observe()
    {
        observer_ = std::make_unique<TestSubscriber>();
        return observer_->connect("observer") && observer_->subscribe(kStateTopic) &&
               observer_->subscribe(kReportTopic + "/#") && observer_->subscribe(kReportTopic) &&
               observer_->subscribe(std::string("/iot/output/") + kDevId);
    }
    // Waits for a message on topic whose kind is kind (any when empty);
    // the messages before it are dropped.
    bool wait_for(const std::string& topic, const std::string& kind, int timeoutMs, std::string* payload = nullptr)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int left =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
            std::string t;
            std::string p;
            if (left <= 0 || !observer_->next_any(left, &t, &p)) return false;
            if (t == topic && (kind.empty() || kind_of(p) == kind)) {
                if (payload != nullptr) *payload = p;
                return true;
            }
        }
    }
    // Everything the device publishes within ms.
    std::vector<std::string> heard(int ms)
    {
        std::vector<std::string> got;
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        std::string t;
        std::string p;
        for (auto now = Clock::now(); now < until; now = Clock::now()) {
            const int left =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
            if (observer_->next_any(left, &t, &p)) got.push_back(t + " " + p);
        }
        return got;
    }
    // Plays the server coming online until the controller answers with its
    // online report: it is then connected and subscribed.
    bool wait_online(std::string* report)
    {
        for (int i = 0; i < 30; ++i) {
            publish("/protocol/server/state", R"({"state":"online"})");
            if (wait_for(kStateTopic, "DeviceStateReport", 1000, report)) return true;
        }
        return false;
    }
    // Sends a signed GetStatus until the controller answers with its full
    // state: it is then connected and subscribed.
    bool wait_status(std::string* status)
    {
        for (int i = 0; i < 30; ++i) {
            publish(kCtrlTopic, command("GetStatus", token(kCtrlTopic)));
            if (wait_for(kReportTopic, "DevStatusUpdate", 1000, status)) return true;
        }
        return false;
    }
    // Waits until the device has published nothing for a second.
    void settle()
    {
        for (int i = 0; i < 10 && !heard(1000).empty(); ++i) {
        }
    }

    TempBoardRoot root_;
    std::string bin_;
    std::unique_ptr<Broker> broker_;
    std::unique_ptr<TestSubscriber> observer_;
    pid_t pid_ = -1;
};

}  // namespace

TEST_F(MqttE2e, OnlineReportWhenTheServerIsOnlineAndTheWillWhenKilled)
{
    std::string report;
    ASSERT_TRUE(wait_online(&report));
    EXPECT_EQ(report, kOnline);
    kill_controller();
    EXPECT_TRUE(wait_for(kStateTopic, "", kWaitLimit.count(), &report));
    EXPECT_EQ(report, kOffline);
}

TEST_F(MqttE2e, SignedGetStatusIsAnsweredForgedCommandsAreDropped)
{
    // The server has not said it is online: the controller publishes nothing
    // of its own (no online report, no QR-code requests), only its answers.
    std::string status;
    ASSERT_TRUE(wait_status(&status));
    json_object* o = json_tokener_parse(status.c_str());
    ASSERT_NE(o, nullptr);
    json_object* cc = nullptr;
    json_object* v = nullptr;
    EXPECT_TRUE(json_object_object_get_ex(o, "centrolController", &cc) && json_object_is_type(cc, json_type_object));
    EXPECT_TRUE(json_object_object_get_ex(cc, "previewChannel", &v));
    EXPECT_TRUE(json_object_object_get_ex(o, "state", &v) && json_object_get_int(v) == 0) << "the room is off";
    EXPECT_TRUE(json_object_object_get_ex(o, "telnetEnable", &v));
    EXPECT_TRUE(json_object_object_get_ex(o, "elecClockStateList", &v)) << "the full form";
    json_object_put(o);
    settle();

    std::string bad = token(kCtrlTopic);
    bad[5] = bad[5] == '0' ? '1' : '0';
    const std::string otherDevice = "/tarvo/device/control/2800000009/x";
    ASSERT_TRUE(publish(kCtrlTopic, command("GetStatus", bad)));
    ASSERT_TRUE(publish(kCtrlTopic, command("GetStatus", token(kCtrlTopic), "2")));
    ASSERT_TRUE(publish(kCtrlTopic + "y", command("GetStatus", token(kCtrlTopic))));  // signed for another topic
    ASSERT_TRUE(publish(otherDevice, command("GetStatus", token(otherDevice))));      // another device's
    EXPECT_EQ(heard(2000), std::vector<std::string>{});

    // An upper-case token is the same token.
    std::string upper = token(kCtrlTopic);
    for (char& c : upper) c = static_cast<char>(toupper(c));
    ASSERT_TRUE(publish(kCtrlTopic, command("GetStatus", upper)));
    EXPECT_TRUE(wait_for(kReportTopic, "DevStatusUpdate", kWaitLimit.count()));
}

TEST_F(MqttE2e, CommandsAreHandledAgainAfterTheBrokerRestarts)
{
    ASSERT_TRUE(wait_online(nullptr));
    broker_->stop();
    ASSERT_TRUE(broker_->start());
    const auto restarted = Clock::now();
    ASSERT_TRUE(observe());  // the test's own client does not reconnect
    bool handled = false;
    while (!handled && Clock::now() - restarted < std::chrono::seconds(35)) {
        publish(kCtrlTopic, command("GetStatus", token(kCtrlTopic)));
        handled = wait_for(kReportTopic, "DevStatusUpdate", 1000);
    }
    EXPECT_TRUE(handled);
    printf("handled %lld s after the restart\n",
           static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - restarted).count()));
}

int main(int argc, char** argv)
{
    // A network namespace of our own, whatever runs us: the broker's fixed
    // ports and the controller's "eth0" (one end of a veth pair, 10.0.0.5/24)
    // live there.
    if (unshare(CLONE_NEWNET) != 0) {
        fprintf(stderr, "cannot enter a network namespace of our own (root needed)\n");
        return 1;
    }
    for (const auto& cmd : std::vector<std::vector<std::string>>{
             {"ip", "link", "set", "lo", "up"},
             {"ip", "link", "add", "eth0", "type", "veth", "peer", "name", "eth0p"},
             {"ip", "addr", "add", "10.0.0.5/24", "dev", "eth0"},
             {"ip", "link", "set", "eth0p", "up"},
             {"ip", "link", "set", "eth0", "up"},
             {"ip", "route", "add", "default", "via", "10.0.0.254"},
         }) {
        if (proc_run(cmd) != 0) {
            fprintf(stderr, "cannot set up the namespace: %s failed\n", cmd[1].c_str());
            return 1;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

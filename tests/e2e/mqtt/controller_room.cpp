/*
 * Runs the real controller against a real broker inside a private network namespace while the test
 * plays the server. enter_room_namespace() has to succeed before the first test, because the
 * broker and the controller inherit the namespace. SetUp then writes the settings, starts the
 * broker, subscribes the observer and forks the controller last, so that its first messages are
 * heard. Tests sign commands with token() and command() and read the answers through the one
 * observer_; wait_for() and heard() both consume from it, so a message taken by one is gone for
 * the other.
 */
#include "tests/e2e/mqtt/controller_room.h"

#include <fcntl.h>
#include <json-c/json.h>
#include <openssl/evp.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sys/sys.h"

// A plain array is initialised before any dynamic initialiser runs, so topic strings in other
// source files can be built from it at startup.
const char kDevId[] = "2800000001";
const std::string kCtrlTopic = std::string("/tarvo/device/control/") + kDevId + "/x";
const std::string kStateTopic = std::string("/protocol/device/state/") + kDevId;
const std::string kReportTopic = std::string("/tarvo/device/report/") + kDevId;

namespace {

// SetUp writes the same salt into the controller's secrets file; a token matches only if both
// sides use it.
const char kSalt[] = "TESTSALT12345";
// Used as text in token() and as the "ts" value in command(); the two must agree or the signature
// does not fit the message.
const char kTs[] = "1700000000";

// The network settings: address, mask, gateway and server, host order.
std::string netcfg(std::initializer_list<uint32_t> w)
{
    std::string s;
    for (uint32_t v : w) s.append(reinterpret_cast<const char*>(&v), 4);
    return s;
}

}  // namespace

std::string token(const std::string& topic)
{
    const std::string text = kSalt + std::string(kTs) + topic;
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr);
    std::string hex;
    char b[3];
    // An MD5 digest has 16 bytes, so the result is 32 characters; b holds two digits and the
    // terminator.
    for (unsigned i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", d[i]);
        hex += b;
    }
    return hex;
}

std::string command(const std::string& kind, const std::string& tok, const char* ver, const std::string& extra)
{
    // With kind GetStatus and no extra this begins {"primative":"GetStatus","ts":1700000000. An
    // extra brings no comma of its own, so one is added only when it is not empty.
    return R"({"primative":")" + kind + "\"," + extra + (extra.empty() ? "" : ",") + R"("ts":)" + kTs +
           R"(,"token":")" + tok + R"(","ver":)" + ver + "}";
}

std::string kind_of(const std::string& payload)
{
    // Text that does not parse gives a null object and so "". The string is copied into kind
    // before json_object_put frees the object that holds it.
    json_object* o = json_tokener_parse(payload.c_str());
    json_object* k = nullptr;
    std::string kind = o != nullptr && json_object_object_get_ex(o, "primative", &k) ? json_object_get_string(k) : "";
    json_object_put(o);
    return kind;
}

bool enter_room_namespace()
{
    if (unshare(CLONE_NEWNET) != 0) {
        fprintf(stderr, "cannot enter a network namespace of our own (root needed)\n");
        return false;
    }
    // A new namespace starts with even lo down. The default route comes last: it needs eth0 up and
    // holding an address whose /24 contains 10.0.0.254.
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
            return false;
        }
    }
    return true;
}

void ControllerRoom::SetUp()
{
    const std::string src = getenv("CC_SOURCE_DIR") != nullptr ? getenv("CC_SOURCE_DIR") : ".";
    bin_ = std::string(getenv("CC_BINARY_DIR") != nullptr ? getenv("CC_BINARY_DIR") : ".") + "/bin/central_controller";
    ASSERT_EQ(system(("bash " + src + "/scripts/make_board_root.sh " + root_.path() + " >/dev/null").c_str()), 0);
    root_.write("/opt/smp86xx/devid", kDevId);
    root_.write(
        "/opt/smp86xx/config/secrets",
        std::string("md5_salt=") + kSalt + "\nmqtt_user=" + kBrokerUser + "\nmqtt_password=" + kBrokerPassword + "\n",
        0600);
    root_.write("/opt/smp86xx/netcfg", netcfg({0x0A000005, 0xFFFFFF00, 0x0A0000FE, 0x7F000001}));
    root_.write("/sys/class/net/eth0/address", "02:00:5e:10:00:05\n");
    broker_ = std::make_unique<Broker>(root_.path());
    ASSERT_TRUE(broker_->start());
    ASSERT_TRUE(observe());
    prepare_room();
    const std::string out = root_.at("/controller.out");
    pid_ = fork();
    if (pid_ == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        // Closes everything above stderr in the child. An inherited copy of the observer's
        // connection would otherwise stay open for as long as the controller runs.
        close_range(3, ~0U, 0);  // not the observer's socket
        execl(bin_.c_str(), bin_.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid_, 0);
}

void ControllerRoom::TearDown()
{
    kill_controller();
    if (HasFailure()) printf("controller output:\n%s\n", root_.read("/controller.out").c_str());
}

void ControllerRoom::kill_controller()
{
    // Lets TearDown follow a test that has already killed the controller, and keeps kill() from
    // ever getting -1, which means every process.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool ControllerRoom::observe()
{
    // Replaces any earlier client, which is how a test listens again after a broker restart.
    observer_ = std::make_unique<TestSubscriber>();
    return observer_->connect("observer") && observer_->subscribe(kStateTopic) &&
           observer_->subscribe(kReportTopic + "/#") && observer_->subscribe(kReportTopic) &&
           observer_->subscribe(std::string("/iot/output/") + kDevId);
}

bool ControllerRoom::wait_for(const std::string& topic, const std::string& kind, int timeoutMs, std::string* payload)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Recomputed for every message, so a stream of other messages cannot stretch the wait
        // beyond timeoutMs.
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

std::vector<std::string> ControllerRoom::heard(int ms)
{
    std::vector<std::string> got;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    std::string t;
    std::string p;
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
        if (observer_->next_any(left, &t, &p)) got.push_back(t + " " + p);
    }
    return got;
}

bool ControllerRoom::wait_online(std::string* report)
{
    // The message is repeated because one sent before the controller has subscribed may not reach
    // it. At most thirty rounds of up to a second each.
    for (int i = 0; i < 30; ++i) {
        publish("/protocol/server/state", R"({"state":"online"})");
        if (wait_for(kStateTopic, "DeviceStateReport", 1000, report)) return true;
    }
    return false;
}

bool ControllerRoom::wait_status(std::string* status)
{
    for (int i = 0; i < 30; ++i) {
        publish(kCtrlTopic, command("GetStatus", token(kCtrlTopic)));
        if (wait_for(kReportTopic, "DevStatusUpdate", 1000, status)) return true;
    }
    return false;
}

void ControllerRoom::settle()
{
    // Gives up after ten rounds even if messages keep coming, and does not report which way it
    // ended.
    for (int i = 0; i < 10 && !heard(1000).empty(); ++i) {
    }
}

/*
 * Runs a mosquitto broker as a child process and lets tests talk to it, either by a one-shot
 * mosquitto_pub or through a long-lived asynchronous client. Library callbacks find their
 * TestSubscriber through the context pointer and store messages and results under mu_, then wake
 * the waiting test thread. connect must succeed before subscribe or send, and as connect and
 * subscribe share one result slot they must not overlap on the same object.
 */
#include "tests/app/cnt_ctrl_app/server/mqtt_session/broker_fixture.h"

#include <MQTTAsync.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/support/wait_until.h"

extern char** environ;

// Constants at namespace scope are private to their source file unless declared extern first; the
// fixture header does that, so it must stay included here.
const char kBrokerUser[] = "tarvo";
const char kBrokerPassword[] = "Broker-Pass-0123456";

bool port_open(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Rewrites the password file and the configuration on each call, so a stopped broker can be
// started again. Call stop first, since pid_ holds one process.
bool Broker::start()
{
    std::string conf = dir_ + "/mosquitto.conf";
    std::string passwd = dir_ + "/passwd";
    if (proc_run({"mosquitto_passwd", "-b", "-c", passwd, kBrokerUser, kBrokerPassword}) != 0) return false;
    // The stream is a temporary: the file is flushed and closed at the end of this statement,
    // before the broker reads it.
    std::ofstream(conf) << "user root\n"
                        << "per_listener_settings false\n"
                        << "allow_anonymous false\n"
                        << "password_file " << passwd << "\n"
                        << "persistence false\n"
                        << "log_dest file " << dir_ << "/broker.log\n"
                        << "listener 8883 127.0.0.1\n"
                        << "listener 1883 127.0.0.1\n";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"mosquitto", "-c", conf};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid_, "mosquitto", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        // After a failed spawn the pid is unspecified, and stop must not signal it.
        pid_ = -1;
        return false;
    }
    // The spawn returns before the broker listens, so both ports are probed.
    return wait_until([] { return port_open(1883) && port_open(8883); }, kWaitLimit, std::chrono::milliseconds(50));
}

void Broker::stop()
{
    // Makes stop repeatable, and keeps kill from getting -1, which would signal every process it
    // may.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Reaps the child, so the process is gone before a later start binds the same ports.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool publish(const std::string& topic, const std::string& payload)
{
    // With QoS 1 success means the broker acknowledged the message, not that a subscriber received
    // it.
    return proc_run({"mosquitto_pub", "-h", "127.0.0.1", "-p", "1883", "-u", kBrokerUser, "-P", kBrokerPassword, "-q",
                     "1", "-t", topic, "-m", payload},
                    nullptr, 5000) == 0;
}

namespace {

TestSubscriber* self(void* context)
{
    return static_cast<TestSubscriber*>(context);
}

int on_arrived(void* context, char* topicName, int topicLen, MQTTAsync_message* m)
{
    // The library passes length 0 for a plain terminated name.
    std::string topic = topicLen > 0 ? std::string(topicName, topicLen) : std::string(topicName);
    self(context)->on_message(topic, std::string(static_cast<char*>(m->payload), m->payloadlen));
    MQTTAsync_freeMessage(&m);
    MQTTAsync_free(topicName);
    // A return of 1 tells the library the message was taken, which makes this callback responsible
    // for freeing it and the topic.
    return 1;
}

void on_success(void* context, MQTTAsync_successData*)
{
    self(context)->on_result(true);
}

void on_failure(void* context, MQTTAsync_failureData*)
{
    self(context)->on_result(false);
}

}  // namespace

TestSubscriber::TestSubscriber() = default;

TestSubscriber::~TestSubscriber()
{
    if (client_ != nullptr) {
        MQTTAsync c = client_;
        // Runs in the destructor body, while the mutex and the queue used by callbacks still
        // exist.
        MQTTAsync_destroy(&c);
    }
}

void TestSubscriber::on_message(const std::string& topic, const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mu_);
    messages_.emplace_back(topic, payload);
    cv_.notify_all();
}

void TestSubscriber::on_result(bool ok)
{
    std::lock_guard<std::mutex> lock(mu_);
    result_ = ok ? 1 : 0;
    cv_.notify_all();
}

bool TestSubscriber::wait_result(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return result_ != -1; });
    bool ok = result_ == 1;
    // -1 means no answer yet; resetting it readies the slot for the next request.
    result_ = -1;
    return ok;
}

bool TestSubscriber::connect(const std::string& clientId)
{
    if (client_ != nullptr) {
        MQTTAsync old = client_;
        MQTTAsync_destroy(&old);
        client_ = nullptr;
    }
    MQTTAsync c = nullptr;
    if (MQTTAsync_create(&c, "tcp://127.0.0.1:1883", clientId.c_str(), MQTTCLIENT_PERSISTENCE_NONE, nullptr) !=
        MQTTASYNC_SUCCESS) {
        return false;
    }
    client_ = c;
    // The library requires callbacks to be set before connecting.
    MQTTAsync_setCallbacks(c, this, nullptr, on_arrived, nullptr);
    MQTTAsync_connectOptions opts = MQTTAsync_connectOptions_initializer;
    // The broker keeps no subscriptions for a clean session, so subscribe again after each
    // connect.
    opts.cleansession = 1;
    opts.username = kBrokerUser;
    opts.password = kBrokerPassword;
    opts.onSuccess = on_success;
    opts.onFailure = on_failure;
    opts.context = this;
    return MQTTAsync_connect(c, &opts) == MQTTASYNC_SUCCESS && wait_result(5000);
}

bool TestSubscriber::subscribe(const std::string& topic)
{
    MQTTAsync_responseOptions opts = MQTTAsync_responseOptions_initializer;
    opts.onSuccess = on_success;
    opts.onFailure = on_failure;
    opts.context = this;
    return MQTTAsync_subscribe(client_, topic.c_str(), 1, &opts) == MQTTASYNC_SUCCESS && wait_result(5000);
}

bool TestSubscriber::send(const std::string& topic, const std::string& payload)
{
    // No callbacks are set, so a send never writes to the result slot.
    MQTTAsync_responseOptions opts = MQTTAsync_responseOptions_initializer;
    return MQTTAsync_send(client_, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, 0, &opts) ==
           MQTTASYNC_SUCCESS;
}

std::string TestSubscriber::next(const std::string& topic, int timeoutMs, bool* got)
{
    // One deadline covers the whole call, so dropped messages do not prolong it.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        while (!messages_.empty()) {
            auto m = messages_.front();
            messages_.pop_front();
            if (m.first == topic) {
                *got = true;
                return m.second;
            }
        }
        // Releases mu_ while waiting, which lets on_message add to the queue.
        if (!cv_.wait_until(lock, until, [this] { return !messages_.empty(); })) {
            *got = false;
            return "";
        }
    }
}

bool TestSubscriber::next_any(int timeoutMs, std::string* topic, std::string* payload)
{
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !messages_.empty(); })) return false;
    *topic = messages_.front().first;
    *payload = messages_.front().second;
    messages_.pop_front();
    return true;
}

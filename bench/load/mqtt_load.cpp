// The server's controls over MQTT under load, against the running controller
// through the broker on 127.0.0.1:PORT:
//
//   mqtt_load --devid ID --salt SALT --user U --password P [--count N]
//             [--rate R] [--port PORT]
//
// Waits until the controller answers a signed "GetStatus", until it has been
// quiet for 2 s, and counts its full state reports over 5 idle seconds (the
// reports it makes of its own accord). Then sends N signed "GetStatus"
// (default 10,000) at R a second (default 200) and counts the full states on
// the report topic until 5 s after the last answer: each request must be
// answered exactly once. The last line is "result ok" or "result fail".
#include <MQTTAsync.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// One fixed timestamp goes into both the message and its token, so a single prepared text serves
// for every request.
const char kTs[] = "1700000000";

// Set before the callbacks are installed and left alone afterwards, so on_arrived() reads it
// without a lock.
std::string g_reportTopic;
std::atomic<uint64_t> g_full{0};
std::atomic<uint64_t> g_other{0};
std::atomic<int64_t> g_lastFullNs{0};
std::mutex g_mu;
std::condition_variable g_cv;
// Outcome of the pending connect or subscribe: -1 while open, 1 for success, 0 for failure.
// Guarded by g_mu, with room for one operation at a time.
int g_result = -1;

int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Gives the digest as lowercase hex, two characters a byte: 16 bytes become 32 characters.
std::string md5_hex(const std::string& text)
{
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

// Called on a thread of the MQTT library. Returning 1 tells the library the message is taken,
// which makes this function responsible for freeing both the message and the topic name; the text
// is copied out before that.
int on_arrived(void*, char* topicName, int topicLen, MQTTAsync_message* m)
{
    // A length of 0 means the topic name is an ordinary terminated string.
    const std::string topic = topicLen > 0 ? std::string(topicName, topicLen) : std::string(topicName);
    const std::string payload(static_cast<char*>(m->payload), m->payloadlen);
    // The full form of the device state, as a GetStatus answer carries it.
    if (topic == g_reportTopic && payload.find("\"DevStatusUpdate\"") != std::string::npos &&
        payload.find("\"elecClockStateList\"") != std::string::npos) {
        g_full++;
        g_lastFullNs = now_ns();
    } else {
        g_other++;
    }
    MQTTAsync_freeMessage(&m);
    MQTTAsync_free(topicName);
    return 1;
}

void set_result(int r)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_result = r;
    g_cv.notify_all();
}

void on_success(void*, MQTTAsync_successData*)
{
    set_result(1);
}

void on_failure(void*, MQTTAsync_failureData*)
{
    set_result(0);
}

bool wait_result()
{
    std::unique_lock<std::mutex> lk(g_mu);
    // The outcome is kept in g_result, so a callback that ran before this wait is not missed.
    // After 10 s without one the value is still -1 and counts as failure.
    g_cv.wait_for(lk, std::chrono::seconds(10), [] { return g_result != -1; });
    const bool ok = g_result == 1;
    // Made ready for the next operation.
    g_result = -1;
    return ok;
}

// Waits until no full state has come for ms.
void quiet(int ms)
{
    // Gives up after 60 s even if reports keep coming; the caller is not told. The cast keeps the
    // product in 64 bits: 3000 ms would be 3,000,000,000 ns, too much for a 32-bit int.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until && now_ns() - g_lastFullNs < static_cast<int64_t>(ms) * 1000000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string devId, salt, user, password;
    long count = 10000;
    double rate = 200;
    int port = 1883;
    // Options are read in pairs; a last option without a value is ignored, and so is an unknown
    // pair.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string o = argv[i];
        const char* v = argv[i + 1];
        if (o == "--devid") devId = v;
        if (o == "--salt") salt = v;
        if (o == "--user") user = v;
        if (o == "--password") password = v;
        if (o == "--count") count = atol(v);
        if (o == "--rate") rate = atof(v);
        if (o == "--port") port = atoi(v);
    }
    // A count or rate that is not a number is read as 0 and refused here, which also keeps 1.0 /
    // rate below from dividing by zero.
    if (devId.empty() || salt.empty() || count <= 0 || rate <= 0) {
        fprintf(stderr, "usage: mqtt_load --devid ID --salt SALT --user U --password P [--count N] [--rate R]\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    g_reportTopic = "/tarvo/device/report/" + devId;
    const std::string ctrlTopic = "/tarvo/device/control/" + devId + "/x";
    // The token is the MD5 of salt, timestamp and control topic joined together, so the message
    // has to go out on exactly this topic.
    const std::string getStatus = std::string(R"({"primative":"GetStatus","ts":)") + kTs + R"(,"token":")" +
                                  md5_hex(salt + kTs + ctrlTopic) + R"(","ver":3})";

    MQTTAsync c = nullptr;
    const std::string uri = "tcp://127.0.0.1:" + std::to_string(port);
    if (MQTTAsync_create(&c, uri.c_str(), "mqtt_load", MQTTCLIENT_PERSISTENCE_NONE, nullptr) != MQTTASYNC_SUCCESS) {
        return 1;
    }
    MQTTAsync_setCallbacks(c, nullptr, nullptr, on_arrived, nullptr);
    MQTTAsync_connectOptions co = MQTTAsync_connectOptions_initializer;
    // A clean session, so nothing the broker kept for an earlier run under this client id is
    // delivered and counted.
    co.cleansession = 1;
    co.keepAliveInterval = 30;
    // Packet ids have 16 bits, so this is the most that can be unacknowledged at once; the pace is
    // then set by --rate rather than by a smaller window.
    co.maxInflight = 65535;
    co.username = user.c_str();
    co.password = password.c_str();
    co.onSuccess = on_success;
    co.onFailure = on_failure;
    // The call merely starts the connection; its outcome comes through the callbacks.
    if (MQTTAsync_connect(c, &co) != MQTTASYNC_SUCCESS || !wait_result()) {
        printf("Error:  cannot connect to the broker at %s\nresult fail\n", uri.c_str());
        return 1;
    }
    MQTTAsync_responseOptions so = MQTTAsync_responseOptions_initializer;
    so.onSuccess = on_success;
    so.onFailure = on_failure;
    if (MQTTAsync_subscribe(c, g_reportTopic.c_str(), 1, &so) != MQTTASYNC_SUCCESS || !wait_result()) {
        printf("Error:  cannot subscribe\nresult fail\n");
        return 1;
    }
    // Sends at QoS 1, not retained. True means the library accepted the message, not that it was
    // delivered. No callbacks are set, so g_result is left untouched.
    auto send = [&] {
        MQTTAsync_responseOptions ro = MQTTAsync_responseOptions_initializer;
        return MQTTAsync_send(c, ctrlTopic.c_str(), static_cast<int>(getStatus.size()), getStatus.data(), 1, 0, &ro) ==
               MQTTASYNC_SUCCESS;
    };

    // The controller is connected and subscribed once it answers.
    bool ready = false;
    // Up to 60 tries of at most 1 s each (10 looks, 100 ms apart), with a new request for each
    // try.
    for (int i = 0; i < 60 && !ready; ++i) {
        const uint64_t before = g_full;
        send();
        for (int j = 0; j < 10 && !ready; ++j) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ready = g_full != before;
        }
    }
    if (!ready) {
        printf("Error:  the controller never answered GetStatus\nresult fail\n");
        return 1;
    }
    // Lets late answers to the repeated requests above arrive before the idle count starts.
    quiet(2000);
    const uint64_t idle0 = g_full;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // An unprompted report looks just like an answer, so any such report here makes the run fail
    // at the end.
    const uint64_t ownAccord = g_full - idle0;
    printf("full states of the controller's own accord over 5 idle seconds: %lu\n",
           static_cast<unsigned long>(ownAccord));

    const uint64_t base = g_full;
    const auto step = std::chrono::duration<double>(1.0 / rate);
    const auto start = Clock::now();
    long refused = 0;
    uint64_t behind = 0;
    for (long i = 0; i < count; ++i) {
        // Each send time is counted from the start, so delays do not add up: at 200 a second the
        // step is 5 ms and request 1000 is due at 5 s. A late sender catches up without sleeping.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(step * i));
        if (!send()) refused++;
        // Requests before this one that are still unanswered: with i = 10 and 7 answers it is 3.
        // The min keeps the unsigned difference from wrapping when there are more answers than i.
        behind = std::max<uint64_t>(behind, static_cast<uint64_t>(i) - std::min<uint64_t>(i, g_full - base));
    }
    const auto sentAt = Clock::now();
    const double sendSecs = std::chrono::duration<double>(sentAt - start).count();
    const auto until = sentAt + std::chrono::seconds(60);
    // Ends once the count is reached, or after 60 s if answers are missing.
    while (g_full - base < static_cast<uint64_t>(count) && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Measured when the loop ends, so it can be about 20 ms high, and it is near 60000 if the wait
    // ran out.
    const double lastMs = std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
    // Anything more would be a second answer.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const uint64_t answers = g_full - base;
    printf("sent %ld GetStatus in %.1f s (%.1f/s, %ld refused by the client library)\n", count, sendSecs,
           count / sendSecs, refused);
    printf(
        "full states heard: %lu (the last %.0f ms after the last request; at most %lu requests unanswered at"
        " once); other messages on the report topic: %lu\n",
        static_cast<unsigned long>(answers), lastMs, static_cast<unsigned long>(behind),
        static_cast<unsigned long>(g_other.load()));
    MQTTAsync_disconnectOptions dopts = MQTTAsync_disconnectOptions_initializer;
    MQTTAsync_disconnect(c, &dopts);
    MQTTAsync_destroy(&c);
    // Exact equality, so a missing answer and a second answer both fail the run.
    const bool ok = refused == 0 && ownAccord == 0 && answers == static_cast<uint64_t>(count);
    printf("result %s\n", ok ? "ok" : "fail");
    return ok ? 0 : 1;
}

// The MQTT session against a real mosquitto broker, in a network namespace
// of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/mqtt_cmd.h"
#include "app/cnt_ctrl_app/server/mqtt_pub.h"
#include "app/cnt_ctrl_app/server/mqtt_session.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/md5sum/tarvo_md5sum.h"
#include "platform/sys/sys.h"
#include "tests/app/cnt_ctrl_app/server/mqtt_session/broker_fixture.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Manager message type and payload.
typedef std::pair<int, std::vector<uint8_t>> Posted;

const uint32_t kLoopback = 0x7F000001;
const char kDevId[] = "2800000001";
const char kChildId[] = "2800000002";
const std::string kCtrlTopic = std::string("/tarvo/device/control/") + kDevId + "/x";
const std::string kStateTopic = std::string("/protocol/device/state/") + kDevId;

void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    // Creates each parent in turn, starting past the leading slash: "/a/b/f" makes "/a" and
    // "/a/b". mkdir errors are ignored because a parent often exists already.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    }
    std::ofstream(path, std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

std::string secrets()
{
    return std::string("md5_salt=TESTSALT12345\nmqtt_user=") + kBrokerUser + "\nmqtt_password=" + kBrokerPassword +
           "\n";
}

// A command signed for topic, as the server signs it.
std::string signed_msg(const std::string& topic, const std::string& body, const char* ver = "3")
{
    // 32 hex digits and a terminator. The time passed to the sum must be the same as the ts
    // written into the message.
    char token[33];
    getTarvoStrMd5Sum(topic.c_str(), "1700000000", token, sizeof token);
    // body holds bare members without braces and must not be empty, since a comma follows it.
    return "{" + body + ",\"ts\":1700000000,\"token\":\"" + token + "\",\"ver\":" + ver + "}";
}

// Messages the session posted to the manager queue.
std::vector<Posted> drain_manager()
{
    std::vector<Posted> out;
    void* raw = nullptr;
    while (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &raw) == eOD_RET_SUCCESS) {
        auto* m = static_cast<tSvcMsg*>(raw);
        out.emplace_back(m->msgType, std::vector<uint8_t>(m->data, m->data + m->length));
        FreeSvcMsg(m);
    }
    return out;
}

// Waits for a manager message of type; messages before it are dropped.
bool wait_manager(int type, int timeoutMs, std::vector<uint8_t>* payload = nullptr)
{
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls at least once, even with a time-out of 0. Because other types are consumed on the way,
    // waits must follow the order in which messages are posted.
    do {
        void* raw = nullptr;
        if (VosRxQueue(CntrCtrlQid.load(), 0, 50, &raw) == eOD_RET_SUCCESS) {
            auto* m = static_cast<tSvcMsg*>(raw);
            // Remembered in a local because the message is freed before the result is used.
            bool hit = m->msgType == type;
            if (hit && payload != nullptr) payload->assign(m->data, m->data + m->length);
            FreeSvcMsg(m);
            if (hit) return true;
        }
    } while (Clock::now() < until);
    return false;
}

bool wait_connected(bool connected, int timeoutMs)
{
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((IsMqttClientConnected() == eOS_TRUE) != connected) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Publishes the server's online state until the session hears it: its
// subscriptions are then in place.
bool wait_subscribed(int timeoutMs)
{
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < until) {
        // Repeated because a message sent before the subscription exists is lost. Several may get
        // through, so more than one online message can be left on the queue.
        publish("/protocol/server/state", R"({"state":"online"})");
        if (wait_manager(eSVC_MSG_TYPE_SYS_ONLINE, 300)) return true;
    }
    return false;
}

class MqttSession : public testing::Test {
   protected:
    // The order matters: the board files exist before the code that reads them starts, the manager
    // queue before the session can post to it, and the broker before the observer connects.
    static void SetUpTestSuite()
    {
        root_ = new TempBoardRoot();
        root_->write("/opt/smp86xx/devid", kDevId);
        root_->write("/opt/smp86xx/config/secrets", secrets(), 0600);
        root_->write("/sys/class/net/eth0/address", "02:00:5e:10:00:01\n");
        secret_reload();
        VosInit();
        central_ctrl_init_sys_state();
        sys_state_set_local_ip(kLoopback);
        tVosQid qid = VOS_INVALID_QID;
        ASSERT_EQ(VosNewQueue(400, 8, &qid), eOD_RET_SUCCESS);
        CntrCtrlQid = qid;
        broker_ = new Broker(root_->path());
        ASSERT_TRUE(broker_->start());
        ASSERT_EQ(MqttModuleInit(), 0);
        observer_ = new TestSubscriber();
        ASSERT_TRUE(observer_->connect("observer"));
        // The wildcard covers every device id, so the observer also hears the child controller.
        ASSERT_TRUE(observer_->subscribe("/protocol/device/state/#"));
    }
    static void TearDownTestSuite()
    {
        delete observer_;
        delete broker_;
    }

    // Starts (or keeps) the session with the broker on loopback.
    static void connect_session()
    {
        // An offline message left by an earlier test would otherwise satisfy the wait below.
        drain_manager();
        ASSERT_EQ(SendMqttStartCmdToMqttModule(0, kLoopback, MQTT_BROKER_PORT), 0);
        // A START is answered with SYS_OFFLINE even when the session already uses this broker, so
        // this also works when an earlier test left it connected.
        ASSERT_TRUE(wait_manager(eSVC_MSG_TYPE_SYS_OFFLINE, kWaitLimit.count()));
        ASSERT_TRUE(wait_connected(true, kWaitLimit.count()));
        ASSERT_TRUE(wait_subscribed(kWaitLimit.count()));
        // Removes surplus online messages from the repeated publishing, so the test starts with an
        // empty queue.
        drain_manager();
    }

    static TempBoardRoot* root_;
    static Broker* broker_;
    static TestSubscriber* observer_;
};

TempBoardRoot* MqttSession::root_ = nullptr;
Broker* MqttSession::broker_ = nullptr;
TestSubscriber* MqttSession::observer_ = nullptr;

}  // namespace

TEST_F(MqttSession, OnlineReportIsPlainTextOnTheStateTopic)
{
    connect_session();
    PubDevOnlineSt();
    bool got = false;
    // Compared as text, so the space after the first colon counts. The newline at the end of the
    // address file must not appear in mac.
    EXPECT_EQ(observer_->next(kStateTopic, kWaitLimit.count(), &got),
              R"({"primative": "DeviceStateReport","state":"online","ip":"127.0.0.1","mac":"02:00:5e:10:00:01"})");
    EXPECT_TRUE(got);

    // Without a local address nothing is sent.
    sys_state_set_local_ip(0);
    PubDevOnlineSt();
    observer_->next(kStateTopic, 500, &got);
    EXPECT_FALSE(got);
    // The state is shared by the whole suite, so the address is put back for the tests that
    // follow.
    sys_state_set_local_ip(kLoopback);
}

TEST_F(MqttSession, SignedCommandIsCarriedOutAndForgedOnesAreDropped)
{
    connect_session();
    // The good command goes first: it proves the path works, so the silence checked later means
    // refusal.
    ASSERT_TRUE(publish(kCtrlTopic, signed_msg(kCtrlTopic, R"("primative":"VolumeCtrl","mainVolume":40)")));
    std::vector<uint8_t> payload;
    ASSERT_TRUE(wait_manager(eSVC_MSG_TYPE_AUDIO_VOL_SET, kWaitLimit.count(), &payload));
    EXPECT_EQ(payload, std::vector<uint8_t>{40});

    const std::string body = R"("primative":"VolumeCtrl","mainVolume":41)";
    std::string badToken = signed_msg(kCtrlTopic, body);
    // The searched text is 9 characters long, so this is the first digit of the token. Flipping
    // its lowest bit always changes it, for example '0' to '1'.
    badToken[badToken.find("\"token\":\"") + 9] ^= 1;
    const std::string otherDevice = "/tarvo/device/control/2800000009/x";
    ASSERT_TRUE(publish(kCtrlTopic, badToken));
    // Signed correctly, but with version 2 where the accepted command has 3.
    ASSERT_TRUE(publish(kCtrlTopic, signed_msg(kCtrlTopic, body, "2")));
    ASSERT_TRUE(publish(kCtrlTopic, signed_msg(kCtrlTopic + "y", body)));  // signed for another topic
    ASSERT_TRUE(publish(otherDevice, signed_msg(otherDevice, body)));      // not subscribed
    ASSERT_TRUE(publish("/protocol/server/state", R"({"nostate":1})"));
    // Absence cannot be waited for, so the five messages get two seconds to arrive before the
    // queue is checked.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(drain_manager(), std::vector<Posted>{});

    // The server's own state: "online" only in lower case.
    ASSERT_TRUE(publish("/protocol/server/state", R"({"state":"Online"})"));
    // Any manager reaction here is SYS_OFFLINE: "Online" with a capital does not count as online.
    EXPECT_TRUE(wait_manager(eSVC_MSG_TYPE_SYS_OFFLINE, kWaitLimit.count()));
}

TEST_F(MqttSession, StartForTheSameOrNoBrokerChangesNothing)
{
    connect_session();
    // One byte short of an IPv4 address, so it cannot name a broker.
    const uint8_t shortStart[3] = {127, 0, 0};
    // The same broker, address 0 with the usual and with another port, and the all-ones address.
    // None of them may move the session.
    struct Case {
        uint32_t ip;
        uint16_t port;
    } cases[] = {{kLoopback, MQTT_BROKER_PORT}, {0, MQTT_BROKER_PORT}, {0, 1883}, {0xFFFFFFFFu, MQTT_BROKER_PORT}};
    for (const auto& c : cases) {
        ASSERT_EQ(SendMqttStartCmdToMqttModule(0, c.ip, c.port), 0);
        // An ignored START is still answered, which shows it was handled before the next one is
        // sent.
        EXPECT_TRUE(wait_manager(eSVC_MSG_TYPE_SYS_OFFLINE, kWaitLimit.count())) << c.ip;
    }
    ASSERT_EQ(SendMsgDataToMqttModule(0, eTO_MQTT_MODULE_TYPE_START_MQTT, shortStart, sizeof shortStart), 0);
    EXPECT_TRUE(wait_manager(eSVC_MSG_TYPE_SYS_OFFLINE, kWaitLimit.count()));
    EXPECT_EQ(GetMqttBrokerIp(), kLoopback);
    EXPECT_EQ(GetMqttBrokerPort(), MQTT_BROKER_PORT);
    EXPECT_EQ(IsMqttClientConnected(), eOS_TRUE);
    bool got = false;
    // An offline report here would mean the session had been taken down and set up again.
    observer_->next(kStateTopic, 300, &got);
    EXPECT_FALSE(got) << "no offline report for an ignored START";
}

TEST_F(MqttSession, StartForANewBrokerMovesTheSession)
{
    connect_session();
    // The test listener stands in for a second broker.
    ASSERT_EQ(SendMqttStartCmdToMqttModule(0, kLoopback, 1883), 0);
    bool got = false;
    // Both ports belong to one broker process, so the observer on 1883 sees what the old session
    // sends through 8883.
    EXPECT_EQ(observer_->next(kStateTopic, kWaitLimit.count(), &got),
              R"({"primative": "DeviceStateReport","state":"offline"})");
    EXPECT_TRUE(got) << "the offline report leaves on the old session";
    EXPECT_TRUE(wait_manager(eSVC_MSG_TYPE_SYS_OFFLINE, kWaitLimit.count()));
    // The port may change a little after the offline message, so it is polled. The result is
    // ignored because the next line checks the value and prints it on failure.
    wait_until([] { return GetMqttBrokerPort() == 1883; });
    EXPECT_EQ(GetMqttBrokerPort(), 1883);
    EXPECT_TRUE(wait_connected(true, kWaitLimit.count()));
    EXPECT_TRUE(wait_subscribed(kWaitLimit.count()));
}

TEST_F(MqttSession, StopSendsTheOfflineReportAndForgetsTheBroker)
{
    connect_session();
    ASSERT_EQ(SendMsgDataToMqttModule(0, eTO_MQTT_MODULE_TYPE_STOP_MQTT, nullptr, 0), 0);
    bool got = false;
    EXPECT_EQ(observer_->next(kStateTopic, kWaitLimit.count(), &got),
              R"({"primative": "DeviceStateReport","state":"offline"})");
    EXPECT_TRUE(got);
    EXPECT_TRUE(wait_connected(false, kWaitLimit.count()));
    // The address is waited for separately, as it need not be cleared at the moment the connection
    // ends.
    wait_until([] { return GetMqttBrokerIp() == 0; });
    EXPECT_EQ(GetMqttBrokerIp(), 0u);
    // With no session left, publishing is refused with -1.
    EXPECT_EQ(mqttPubTopic("/t", 1, 0, "x", 1), -1);
}

TEST_F(MqttSession, CommandsAreHandledAgainAfterTheBrokerRestarts)
{
    connect_session();
    // While connected for the sniffer, a lost connection clears the flag and
    // asks for a session with the (same) broker, which changes nothing.
    sys_state_set_server_ip(kLoopback);
    sys_state_set_sniffer_ip(kLoopback);
    sys_state_set_connect_for_sniffer_flag(eOS_TRUE);
    // Kills the broker outright, so the session sees a broken connection and not an orderly end.
    broker_->stop();
    ASSERT_TRUE(wait_manager(eSVC_MSG_TYPE_SYS_OFFLINE, kWaitLimit.count()));  // the lost connection
    ASSERT_TRUE(wait_manager(eSVC_MSG_TYPE_SYS_OFFLINE, kWaitLimit.count()));  // the START it asked for
    EXPECT_EQ(sys_state_get_connect_for_sniffer_flag(), eOS_FALSE);
    // The address must survive the loss, unlike after a STOP.
    EXPECT_EQ(GetMqttBrokerIp(), kLoopback);
    ASSERT_TRUE(broker_->start());
    auto restarted = Clock::now();
    bool handled = false;
    // Commands published before the session has subscribed again are lost, so a new one is sent
    // each round. A failed publish is simply followed by the next.
    while (!handled && Clock::now() - restarted < std::chrono::seconds(35)) {
        publish(kCtrlTopic, signed_msg(kCtrlTopic, R"("primative":"RecordCtrl","cmd":2)"));
        handled = wait_manager(eSVC_MSG_TYPE_RECORD_CTRL, 1000);
    }
    EXPECT_TRUE(handled);
    ASSERT_TRUE(observer_->connect("observer"));  // the test's own client does not reconnect
    ASSERT_TRUE(observer_->subscribe("/protocol/device/state/#"));
}

TEST_F(MqttSession, KilledControllerLeavesItsLastWill)
{
    // A second controller in a child process, with its own id and no MAC file.
    char tmpl[] = "/tmp/cc-board-child-XXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl then holds the real path.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string childRoot = tmpl;
    write_file(childRoot + "/opt/smp86xx/devid", kChildId);
    write_file(childRoot + "/opt/smp86xx/config/secrets", secrets(), 0600);

    std::string env = "BOARD_ROOT=" + childRoot;
    // The child gets this one variable and nothing else from the parent's environment.
    std::vector<char*> envp = {&env[0], nullptr};
    char self[] = "/proc/self/exe";
    // Makes main run session_child before it reaches the namespace switch, so the child stays in
    // this test's network and can reach its broker.
    char mode[] = "--session-child";
    char* argv[] = {self, mode, nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    char exe[4096] = {0};
    // readlink adds no terminator; the zeroed buffer and the byte held back provide it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    ASSERT_EQ(posix_spawn(&pid, exe, &fa, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);

    const std::string childState = std::string("/protocol/device/state/") + kChildId;
    bool got = false;
    // The child has its own loopback address, and mac is empty because its board root holds no
    // address file.
    EXPECT_EQ(observer_->next(childState, kWaitLimit.count(), &got),
              R"({"primative": "DeviceStateReport","state":"online","ip":"127.0.0.2","mac":""})");
    // The child gets no chance to disconnect properly, which is the condition for the broker to
    // publish the last will.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string will;
    auto until = Clock::now() + kWaitLimit;
    // Online reports sent before the kill may still be queued and are skipped, as are empty
    // time-outs. "offline" does not contain "online", so the search ends at the will.
    while (Clock::now() < until && (will.empty() || will.find("online") != std::string::npos)) {
        will = observer_->next(childState, 1000, &got);
    }
    EXPECT_EQ(will, R"({"primative": "DeviceStateReport","state":"offline"})");
    proc_run({"rm", "-rf", childRoot});
}

namespace {

// The child controller: connects, reports itself online every second until
// it is killed.
int session_child()
{
    VosInit();
    central_ctrl_init_sys_state();
    sys_state_set_local_ip(0x7F000002);
    MqttModuleInit();
    SendMqttStartCmdToMqttModule(0, kLoopback, MQTT_BROKER_PORT);
    for (;;) {
        // The connection comes up in the background after the START, so nothing is reported until
        // it is there.
        if (IsMqttClientConnected()) PubDevOnlineSt();
        sleep(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Checked before unshare: a namespace of its own would give the child a different loopback,
    // without the broker.
    if (argc > 1 && strcmp(argv[1], "--session-child") == 0) return session_child();
    // A network namespace of our own: the broker's fixed ports and loopback
    // traffic stay inside it.
    if (unshare(CLONE_NEWNET) != 0 || proc_run({"ip", "link", "set", "lo", "up"}) != 0) {
        fprintf(stderr, "cannot enter a network namespace of our own (root needed)\n");
        return 1;
    }
    // Comes after the switch because unshare moves only the calling thread; threads and processes
    // started later inherit the new namespace. Its loopback interface starts down, which is why it
    // is brought up first.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

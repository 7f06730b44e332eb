// The port-8207 task in the controller's namespace, a service PC in the peer
// namespace: the channel to the box, its time-out, and a software download.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/install_lock.h"
#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/p2p_channel.h"
#include "app/cnt_ctrl_app/lan/private_file.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/app/cnt_ctrl_app/lan/upgrade/upgrade_fixture.h"
#include "tests/support/lan_frames.h"
#include "tests/support/net_pair.h"
#include "tests/support/wait_until.h"

namespace {

// Sends real frames from a peer network namespace to the port-8207 task and checks its replies,
// the download folder and the logged board actions. P2PEnv starts the task once per process; each
// test then gets a new PC socket and a reset channel. A test opens the channel with open(), after
// which start() and chunk() wrap download commands as channel data and return the box's part of
// the reply. The store, the queue, the board root and the action log are shared by the tests, so a
// test clears or restores what it depends on. The id here is the one the frames are addressed to.
const std::string kId = "2800000001";

Bytes frame(uint8_t cmd, const Bytes& payload)
{
    return lan_frame_to(kId, cmd, payload);
}

// Wraps d as channel data for the box itself. The first byte of d counts the bytes after it, so
// the version request is {1, 0x21}.
Bytes self_data(const Bytes& d)
{
    return p2p_self_data_to(kId, d);
}

// One per process: the namespaces, the board root with its signing key, the
// store and the port-8207 task.
class P2PEnv : public ::testing::Environment {
   public:
    // Returned by reference so that SetUp can fill the pointer and the fixture can reach the same
    // object through the class.
    static NetPair*& pair()
    {
        static NetPair* p = nullptr;
        return p;
    }
    static UpgradeRoot*& up()
    {
        static UpgradeRoot* u = nullptr;
        return u;
    }
    void SetUp() override
    {
        pair() = new NetPair();
        ASSERT_TRUE(pair()->ok());
        // Must come before the task is created: a new thread inherits the network namespace of the
        // thread that starts it.
        ASSERT_TRUE(pair()->enter_ctl());
        up() = new UpgradeRoot();
        // The id and the hardware address are put on disk before the state is initialised.
        up()->root().write("/opt/smp86xx/devid", kId);
        up()->root().write("/sys/class/net/eth0/address", "02:00:00:00:01:00\n");
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        VosInit();
        tVosQid qid = VOS_INVALID_QID;
        ASSERT_EQ(VosNewQueue(100, 0, &qid), eOD_RET_SUCCESS);
        CntrCtrlQid = qid;
        LanHooks h = {};
        // Stands in for the link that would set up the channel: for the box itself it reports the
        // new state at once, 2 for actions 1 and 3, and 1 for the others.
        h.ReqDevSetupXconn = [](uint8_t dev, uint8_t action) {
            if (dev == P2P_DEV_SELF) UpdateP2PStatus(dev, (action == 1 || action == 3) ? 2 : 1);
        };
        lan_set_hooks(h);
        // Without a delay the reboot entry follows an install directly, and the tests need not sit
        // it out.
        AppUpgradeSetRebootDelayMs(0);
        tVosTid tid{};
        // Started last, when the store, the queue and the hooks it works with are in place.
        ASSERT_EQ(VosNewTask(DevP2PConnRevTask, nullptr, eOD_PRIO_MEDIUM, 0, &tid), eOD_RET_SUCCESS);
    }
    void TearDown() override { pair()->leave(); }
};

// Registered before main runs, so googletest calls SetUp ahead of the first test. The framework
// owns the object and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new P2PEnv);

class P2PTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // Port 50000 is 0xC350, the reply port that the open request names.
        pc_ = P2PEnv::pair()->peer_socket("10.0.0.20", 50000);
        ASSERT_GE(pc_, 0);
        // The task lives on between tests, so a channel left open by an earlier one has to be
        // dropped here.
        ResetP2PConnction();
    }
    void TearDown() override
    {
        close(pc_);
        ResetP2PConnction();
    }
    TempBoardRoot& root() { return P2PEnv::up()->root(); }
    // Sends a frame; the reply within the time (empty when none).
    Bytes ask(const Bytes& f, int timeoutMs = 5000)
    {
        NetPair::send_to(pc_, "10.0.0.5", LAN_P2P_PORT, f);
        return NetPair::recv_from(pc_, timeoutMs);
    }
    // The box's channel data in a reply frame (empty when it is no A0 frame).
    static Bytes data_of(const Bytes& f)
    {
        // The command is at offset 4, the ten id digits at 5 to 14 and the payload from 15. In an
        // A0 frame three payload bytes precede the data, which therefore starts at 18; the
        // checksum and the end byte close the frame, so 20 bytes is the shortest one.
        if (f.size() < 20 || f[4] != 0xA0) return {};
        return Bytes(f.begin() + 18, f.end() - 2);
    }
    void open()
    {
        Bytes r;
        // The task may still be starting: ask until it answers.
        for (int i = 0; i < 30 && r.empty(); ++i) r = ask(frame(0xA1, {0xFE, 0x01, 0xC3, 0x50}), 1000);
        // The second payload byte tells the state: 2 for open, 1 when the channel has been closed.
        ASSERT_EQ(r, frame(0xA1, {0xFE, 0x02}));
    }
    // Announces a download of the given type, with the length high byte first: 6 becomes 0, 0, 0,
    // 6. The last byte of the answer is 0 when accepted and 1 when refused.
    Bytes start(uint8_t type, uint32_t len)
    {
        return data_of(
            ask(self_data({9, 0x22, 0x80, type, static_cast<uint8_t>(len >> 24), static_cast<uint8_t>(len >> 16),
                           static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), 0, 0})));
    }
    // Sends one piece of the file, with index and size high byte first. The leading count is a
    // single byte: "abc" gives 6 + 3 = 9, but 1000 bytes give 1006, of which just 0xEE is kept.
    // The full size is in the two bytes before the data, here 0x03 0xE8.
    Bytes chunk(uint16_t idx, const std::string& bytes)
    {
        Bytes d = {static_cast<uint8_t>(6 + bytes.size()),
                   0x22,
                   0x81,
                   static_cast<uint8_t>(idx >> 8),
                   static_cast<uint8_t>(idx),
                   static_cast<uint8_t>(bytes.size() >> 8),
                   static_cast<uint8_t>(bytes.size())};
        d.insert(d.end(), bytes.begin(), bytes.end());
        return data_of(ask(self_data(d)));
    }
    // The files of the download folder: "name mode bytes" lines.
    std::string downloads()
    {
        std::string out;
        const std::string dir = root().at(UPGRADE_WORK_DIR);
        DIR* d = opendir(dir.c_str());
        // A folder that cannot be opened gives an empty string, the same as an empty folder.
        for (dirent* e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            stat((dir + "/" + name).c_str(), &st);
            char mode[8];
            snprintf(mode, sizeof mode, "%o", st.st_mode & 0777);
            // The part after the last dot is cut off because it is random and differs from one
            // download to the next.
            out += name.substr(0, name.rfind('.')) + " " + mode + " " + root().read(UPGRADE_WORK_DIR + ("/" + name)) +
                   "\n";
        }
        if (d != nullptr) closedir(d);
        return out;
    }
    int pc_ = -1;
};

TEST_F(P2PTest, TheBoxAnswersItsVersionAndTheDownloadSteps)
{
    open();
    const Bytes opened = frame(0xA1, {0xFE, 0x02});
    // frame() builds both the requests and the expected replies, so a mistake in it would cancel
    // out; a fixed checksum value pins it down.
    EXPECT_EQ(opened[opened.size() - 2], 0x8C);
    EXPECT_EQ(ask(self_data({1, 0x21})),
              frame(0xA0, {0xFE, 0x00, 0x0B, 0x0A, 0xA1, 0x01, 0x08, 0x06, 0x00, 0x01, 0, 0, 0, 0}));
    // The payload of 14 bytes fills offsets 15 to 28, which makes 29 the checksum.
    EXPECT_EQ(ask(self_data({1, 0x21}))[29], 0x4F);
    // Type 18 is refused, while 16 and 17 are accepted further down.
    EXPECT_EQ(start(18, 10), (Bytes{3, 0xA2, 0x80, 1}));
    EXPECT_EQ(start(16, 6), (Bytes{3, 0xA2, 0x80, 0}));
    EXPECT_EQ(chunk(0, "abc"), (Bytes{5, 0xA2, 0x81, 0, 0, 0}));
    // A repeated chunk is acknowledged again but must not be written twice; the file below holds
    // "abc" and not "abcabc".
    EXPECT_EQ(chunk(0, "abc"), (Bytes{5, 0xA2, 0x81, 0, 0, 0}));
    // The download is a file of its own in a folder only the box writes.
    EXPECT_EQ(downloads(), "smp86xx.tgz 600 abc\n");
    struct stat st;
    ASSERT_EQ(lstat(root().at(UPGRADE_WORK_DIR).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700);
    EXPECT_EQ(access(root().at("/tmp/smp86xx.tgz").c_str(), F_OK), -1);
    // A chunk longer than its frame, and a frame whose L is not N - 15.
    Bytes longC = {9, 0x22, 0x81, 0, 1, 0, 9, 'x', 'y'};
    // The chunk claims nine bytes and brings two. Silence is expected, not an error answer, hence
    // the short wait.
    EXPECT_EQ(ask(self_data(longC), 500), Bytes{});
    Bytes wrongL = self_data({7, 0x22, 0x81, 0, 1, 0, 1, 'x'});
    wrongL[17] = 9;  // L
    // The checksum is made to match again, so the frame can fail on L alone. The sum runs from the
    // command at offset 4 up to the byte before the checksum.
    wrongL[wrongL.size() - 2] = LanSum(wrongL.data() + 4, wrongL.size() - 6);
    EXPECT_EQ(ask(wrongL, 500), Bytes{});
    // Past the announced length.
    EXPECT_EQ(chunk(1, "defg"), (Bytes{5, 0xA2, 0x81, 0, 0, 1}));
    EXPECT_EQ(downloads(), "smp86xx.tgz 600 abc\n");
    // A new start drops the old file.
    EXPECT_EQ(start(17, 3), (Bytes{3, 0xA2, 0x80, 0}));
    EXPECT_EQ(downloads(), "vmlinux.gz 600 \n");
    // While an install runs a start is refused.
    {
        // Holds the install lock until the end of this block.
        const auto installing = InstallLockWait();
        EXPECT_EQ(start(16, 6), (Bytes{3, 0xA2, 0x80, 1}));
    }
    // The refused start has still removed the file of the download before it.
    EXPECT_EQ(downloads(), "");
    // Too short at the end: 1, nothing installed.
    EXPECT_EQ(data_of(ask(self_data({2, 0x22, 0x82}))), (Bytes{3, 0xA2, 0x82, 1}));
    // Ten seconds without device data close the channel.
    for (int i = 0; i < 10; ++i) DevP2PConnTimeTick();
    EXPECT_EQ(NetPair::recv_from(pc_, 300), Bytes{});
    // Ten ticks leave the channel open; the eleventh closes it and tells the PC.
    DevP2PConnTimeTick();
    EXPECT_EQ(NetPair::recv_from(pc_, 5000), frame(0xA1, {0xFE, 0x01}));
    EXPECT_EQ(IsP2pSendDataFlag(), eOS_FALSE);
    EXPECT_EQ(ask(self_data({1, 0x21}), 500), Bytes{});
}

TEST_F(P2PTest, AnImageInstallsOnlyAsTheKindItIsSignedAs)
{
    auto& u = *P2PEnv::up();
    root().write("/opt/smp86xx/devcfg", "kept");
    root().write("/opt/smp86xx/usr/bin/central_controller", "old");
    // The log grows over the whole process, so it is removed before its content is compared.
    unlink(root().at("/run/actions.log").c_str());
    const std::string pkg = u.package([](const std::string& d) {
        mkdir((d + "/smp86xx").c_str(), 0755);
        mkdir((d + "/smp86xx/usr").c_str(), 0755);
        mkdir((d + "/smp86xx/usr/bin").c_str(), 0755);
        std::ofstream(d + "/smp86xx/usr/bin/central_controller") << "new";
    });
    const std::string kernel(3000, 'k');
    open();
    // Type 16 is an application package, 17 a kernel image.
    auto send = [&](uint8_t type, const std::string& img, uint8_t end) {
        EXPECT_EQ(start(type, static_cast<uint32_t>(img.size())), (Bytes{3, 0xA2, 0x80, 0}));
        for (size_t i = 0; i * 1000 < img.size(); ++i) {
            EXPECT_EQ(chunk(static_cast<uint16_t>(i), img.substr(i * 1000, 1000)),
                      (Bytes{5, 0xA2, 0x81, 0, static_cast<uint8_t>(i), 0}));
        }
        testing::internal::CaptureStdout();
        // Allows more time than for other requests, as a bad signature is reported in this very
        // answer and the check has to finish first.
        Bytes r = data_of(ask(self_data({2, 0x22, end}), 20000));
        testing::internal::GetCapturedStdout();
        return r;
    };
    const struct {
        const char* name;
        uint8_t type;
        std::string img;
    } refused[] = {
        {"unsigned package", 16, pkg},
        {"package signed as a kernel", 16, u.sign("kernel", pkg)},
        {"package sent as a kernel", 17, u.sign("app", pkg)},
        {"kernel signed as a package", 17, u.sign("app", kernel)},
        {"package signed without a kind", 16, u.sign_without_kind(pkg)},
        {"kernel signed without a kind", 17, u.sign_without_kind(kernel)},
    };
    // Ends with 0x83, so an image taken by mistake would also leave a reboot in the log. A refusal
    // must keep the old program, log no action and delete the download.
    for (const auto& c : refused) {
        EXPECT_EQ(send(c.type, c.img, 0x83), (Bytes{3, 0xA2, 0x83, 1})) << c.name;
        EXPECT_EQ(root().read("/opt/smp86xx/usr/bin/central_controller"), "old") << c.name;
        EXPECT_EQ(root().read("/run/actions.log"), "") << c.name;
        EXPECT_EQ(downloads(), "") << c.name;
    }
    // A kernel goes to the kernel partition; only 0x83 restarts.
    const std::string copy = "cp -f " + root().at(UPGRADE_WORK_DIR) + "/vmlinux.gz.XXXXXX /mnt/vmlinux.gz\n";
    // The log must show this order: mount, copy, unmount.
    const std::string kernelActions = "mount -t yaffs2 -o inband-tags /dev/mtdblock2 /mnt\n" + copy + "umount /mnt\n";
    auto actions = [&] {
        // Replaces the random six characters of the file name so that the log can be compared. The
        // space at the end of the pattern keeps it to the source of the copy.
        return std::regex_replace(root().read("/run/actions.log"), std::regex("vmlinux\\.gz\\.[A-Za-z0-9]{6} "),
                                  "vmlinux.gz.XXXXXX ");
    };
    EXPECT_EQ(send(17, u.sign("kernel", kernel), 0x82), (Bytes{3, 0xA2, 0x82, 0}));
    // The answer can arrive before the install is done, so the log and the clean-up are waited
    // for.
    ASSERT_TRUE(wait_until([&] { return actions() == kernelActions && downloads().empty(); })) << actions();
    unlink(root().at("/run/actions.log").c_str());
    EXPECT_EQ(send(17, u.sign("kernel", kernel), 0x83), (Bytes{3, 0xA2, 0x83, 0}));
    ASSERT_TRUE(wait_until([&] { return actions() == kernelActions + "reboot\n"; })) << actions();
    EXPECT_EQ(root().read("/opt/smp86xx/usr/bin/central_controller"), "old");
    unlink(root().at("/run/actions.log").c_str());
    EXPECT_EQ(send(16, u.sign("app", pkg), 0x83), (Bytes{3, 0xA2, 0x83, 0}));
    // An application package is unpacked in place, so unlike a kernel it logs no mount or copy,
    // just the restart.
    ASSERT_TRUE(wait_until([&] { return root().read("/run/actions.log") == "reboot\n"; }));
    EXPECT_EQ(root().read("/opt/smp86xx/usr/bin/central_controller"), "new");
    // A file that the package does not contain survives the install.
    EXPECT_EQ(root().read("/opt/smp86xx/devcfg"), "kept");
    EXPECT_EQ(downloads(), "");
}

TEST_F(P2PTest, NamesOnlineStateAndRefusedRequests)
{
    // 0x8D: exactly 1, 640 and 640 bytes of entries.
    Bytes names = {0, 0, 0, 1, 0, 0, 2, 0x80};
    // 32 entries of 20 bytes make the 640 bytes (0x0280) announced in the header.
    for (int i = 0; i < 32; ++i) {
        Bytes e(20, 0);
        memcpy(e.data(), "lamp", 4);
        e[19] = 1;
        names.insert(names.end(), e.begin(), e.end());
    }
    // One byte short of the announced size, the whole table is dropped without an answer.
    Bytes shortNames(names.begin(), names.end() - 1);
    EXPECT_EQ(ask(frame(0x8D, shortNames), 500), Bytes{});
    EXPECT_EQ(ask(frame(0x8D, names)), frame(0x8D, {0, 0, 0, 1, 0}));
    tOdMsg m = nullptr;
    ASSERT_EQ(VosRxQueue(CntrCtrlQid.load(), 0, 10000, &m), eOD_RET_SUCCESS);  // posted after the reply
    auto* msg = static_cast<tSvcMsg*>(m);
    EXPECT_EQ(msg->msgType, eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD);
    // 640 bytes of entries came in and 896 go to the manager, so the table is not passed on as
    // received.
    ASSERT_EQ(msg->length, 896u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg->data), 5), std::string("lamp\0", 5));
    FreeSvcMsg(msg);
    // 0xA2 answers to the port it names.
    int other = P2PEnv::pair()->peer_socket("10.0.0.20", 50001);
    // 0xC351 is 50001: the request leaves from port 50000, but the answer must reach the other
    // socket.
    NetPair::send_to(pc_, "10.0.0.5", LAN_P2P_PORT, frame(0xA2, {0xC3, 0x51}));
    Bytes r = NetPair::recv_from(other, 5000);
    close(other);
    ASSERT_EQ(r.size(), 22u);
    EXPECT_EQ(r[4], 0xA2);
    // While a firmware push runs, channel requests are ignored.
    SetPanelFwUpgradeTaskActive(eOS_TRUE);
    EXPECT_EQ(ask(frame(0xA1, {0xFE, 0x01, 0xC3, 0x50}), 500), Bytes{});
    // The flag is shared by the process and would make the task ignore the channel requests of
    // later tests.
    SetPanelFwUpgradeTaskActive(eOS_FALSE);
    // Another id is dropped.
    Bytes other_id = frame(0xA1, {0xFE, 0x01, 0xC3, 0x50});
    other_id[14] = '2';
    // With the checksum corrected, the changed last digit of the id is the one reason left to drop
    // the frame.
    other_id[other_id.size() - 2] = LanSum(other_id.data() + 4, other_id.size() - 6);
    EXPECT_EQ(ask(other_id, 500), Bytes{});
}

}  // namespace

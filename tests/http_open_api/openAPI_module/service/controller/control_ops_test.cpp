// The control operations against a real local-link peer: each request gives
// exactly the JSON frames listed (or none), with the volume scaling and the
// skip rules against the status cache; a link that refuses the frame makes
// the operation fail.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "http_open_api/openAPI_module/service/controller/control_link.h"
#include "http_open_api/openAPI_module/service/controller/control_senders.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "tests/http_open_api/support/test_link.h"
#include "tests/sim/local_link/local_link_sim.h"

namespace {

using Bodies = std::vector<std::string>;
using controller::Service;

// Must differ from every frame an operation sends, because sent() finds the end of a batch by
// comparing the whole body.
const char kMarker[] = "{\"primative\":\"Marker\"}";

// The cached state the skip rules compare with: PC on, broadcast 1 of
// session 77 at volume 32 (50 on the 0..100 scale), RF device 5 in the first
// entry, the other 29 entries unfilled.
const char kStatus[] = R"({"primative":"DevStatusUpdate","broadcastState":1,"sessionID":77,"broadcastVol":32,
  "centrolController":{"pcState":1,"rfDevState":[{"id":5,"state":65,"command":9}]}})";

// One peer and one connection serve the whole suite, while svc_ and its status cache are new for
// each test. Frames of earlier tests stay in the peer's list, so a batch is read from an offset
// and not from the start.
class ControlOps : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        sim_ = new LocalLinkSim(0);
        ASSERT_TRUE(sim_->ok());
        // The peer has to exist first, since the link connects to the port it reports.
        ASSERT_TRUE(testlink::Connect(sim_->port()));
        // A client can see its connection as open before the other side has taken it, so the suite
        // starts only when the peer counts it.
        ASSERT_TRUE(sim_->wait_connections(1, 2000));
    }
    static void TearDownTestSuite()
    {
        // The link is closed while its peer still exists; deleting the peer first would break the
        // connection under it.
        testlink::Close();
        delete sim_;
    }
    void SetUp() override
    {
        // The send function is shared by all services, not a member of svc_. It is set again for
        // each test because one test swaps in a refusing one, and TearDown removes it so nothing
        // stays hooked to this link.
        controller::SetControlLinkSend(testlink::Send);
        // Without this merge the skip rules would have nothing to compare with, and the rows
        // marked "as cached" would not test them.
        ASSERT_TRUE(svc_.status().Merge(nlohmann::json::parse(kStatus)));
    }
    void TearDown() override { controller::SetControlLinkSend(nullptr); }

    // The bodies the peer received while op ran (a marker frame sent after
    // it closes the batch).
    Bodies sent(const std::function<int64_t()>& op, int64_t* code)
    {
        // Everything from this index on belongs to the current batch.
        size_t before = sim_->frames().size();
        *code = op();
        // It travels over the same link after op has returned, so it arrives behind op's frames.
        // Once it is there, nothing of op is still under way, which also proves quickly that an
        // operation sent no frame at all.
        EXPECT_EQ(testlink::Send(kMarker), "");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            auto frames = sim_->frames();
            // The size test is needed because the last frame of the previous batch is a marker as
            // well: back() alone would match at once, before anything new had arrived.
            if (frames.size() > before && frames.back().body == kMarker) {
                Bodies out;
                // Stops one short of the end to leave the marker out: with before at 4 and 7
                // frames in the list, indexes 4 and 5 are returned.
                for (size_t i = before; i + 1 < frames.size(); i++) {
                    EXPECT_EQ(frames[i].type, 1);
                    out.push_back(frames[i].body);
                }
                return out;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The fatal ASSERT macros need a function returning void, so the failure is recorded here
        // and an empty batch is returned.
        ADD_FAILURE() << "the marker frame never arrived";
        return {};
    }

    // Static because SetUpTestSuite and TearDownTestSuite run without a fixture object.
    static LocalLinkSim* sim_;
    Service svc_;
};

LocalLinkSim* ControlOps::sim_;

// An empty argument leaves its member unset, which is not the same as 0: unset members are left
// out of the frame, so volume({}) produces the bare "VolumeCtrl" and volume(0) would carry a
// volume.
types::VolumeControl volume(types::OptInt main, types::OptInt mute = {})
{
    types::VolumeControl v;
    v.MainVolume = main;
    v.MainVolumeMute = mute;
    return v;
}

// Type 0 goes to the PC, 1 to a projector and 2 to a screen. For the PC, action 2 stays 2 when
// force is true and becomes 0 when it is false. A missing action or an unknown type sends nothing,
// while a PC id other than 0 still sends a frame without a power member.
types::TeachDeviceCtrl teach(types::OptInt id, types::OptInt type, types::OptInt action, types::OptBool force = {})
{
    types::TeachDeviceCtrl t;
    t.Id = id;
    t.Type = type;
    t.Action = action;
    t.Force = force;
    return t;
}

// Type 0 is the main output and 1 the microphone, whose state is the reverse of mute: mute true
// gives mainVolumeMute 1 but micState 0. With enable false, volume and mute are dropped and only
// the step incdec is sent. Any other type gives a frame with the primative alone.
types::AudioOutputCtrl output(types::OptInt type, types::OptBool enable, types::OptInt vol, types::OptBool mute,
                              types::OptInt incdec)
{
    types::AudioOutputCtrl a;
    a.Type = type;
    a.Enable = enable;
    a.Volume = vol;
    a.Mute = mute;
    a.Incdec = incdec;
    return a;
}

}  // namespace

// The rows run in order on one svc_. Bodies are compared byte for byte, so member order and
// spacing count as much as the values, and the number of frames must match too.
TEST_F(ControlOps, RequestsBecomeExactlyTheseFrames)
{
    types::VolumeControl mic;
    mic.MicVolume = 100;
    mic.MicState = 1;
    // Set on purpose although MicVolumeStateCtrl must leave it out of the frame.
    mic.MainVolume = 10;
    types::DeviceStateControl prj;
    prj.ProjectorPowerOn = 1;
    // Likewise a member that ProjectorStateCtrl must not pass on.
    prj.PcPowerOn = 1;
    types::VideoChannelCtrl chn;
    // The frame names the preview source first, whatever the order of assignment here.
    chn.ProjectorChannelSource = 2;
    chn.PreviewChannelSource = 3;
    // Platform stays unset in this one. With one of the four texts missing, none is sent and the
    // frame holds the primative alone; aux4 below adds the fourth and gets all of them.
    types::ReportAuxDev aux3;
    aux3.Devname = "pad";
    aux3.Id = "1";
    aux3.Version = "v";
    types::ReportAuxDev aux4 = aux3;
    aux4.Platform = "linux";
    types::TroublesState troubles;
    troubles.Pc = 1;
    // A present zero must be sent, while the members not set here must be absent.
    troubles.Audio = 0;
    types::UserFeedback feedback;
    feedback.System = 1;
    // emptyBatch never gets a Command, which goes out as "command":null and not as an empty list
    // or a skipped frame.
    types::DevRfBatchControl emptyBatch, batch;
    // The expected commands are the mode with the bit of value 8 set, cut to one byte: 1 gives 9,
    // 2 gives 10, 255 has the bit already and stays 255, and 256 gives 264, which leaves 8.
    batch.Command = std::vector<types::RfModeCtrl>{{3, 1}, {7, 256}};

    struct Case {
        const char* what;
        // Some rows capture the request objects above by reference, so those must live as long as
        // the table.
        std::function<int64_t(Service&)> op;
        // An empty list means the request is skipped and still succeeds. The volume skip works on
        // the 0..100 scale: the cached 32 reads as 50, so a request for 50 is skipped, although 50
        // itself would be sent as 31.
        Bodies frames;
    } cases[] = {
        {"power on", [](Service& s) { return s.DevicePowerOn(); }, {R"({"primative":"DeviceStateCtrl","state":1})"}},
        {"power off", [](Service& s) { return s.DevicePowerOff(); }, {R"({"primative":"DeviceStateCtrl","state":0})"}},
        {"disable", [](Service& s) { return s.DeviceDisable(); }, {R"({"primative":"DeviceStateCtrl","state":2})"}},
        {"pc as cached", [](Service& s) { return s.PcStateCtrl(1); }, {}},
        {"pc changed",
         [](Service& s) { return s.PcStateCtrl(0); },
         {R"({"primative":"DeviceStateCtrl","pcPowerOn":0})"}},
        {"main 100",
         [](Service& s) { return s.MainVolumeStateCtrl(volume(100)); },
         {R"({"primative":"VolumeCtrl","mainVolume":63})"}},
        {"main 50",
         [](Service& s) { return s.MainVolumeStateCtrl(volume(50)); },
         {R"({"primative":"VolumeCtrl","mainVolume":31})"}},
        {"main 150",
         [](Service& s) { return s.MainVolumeStateCtrl(volume(150)); },
         {R"({"primative":"VolumeCtrl","mainVolume":63})"}},
        {"main -10 clamped",
         [](Service& s) { return s.MainVolumeStateCtrl(volume(-10)); },
         {R"({"primative":"VolumeCtrl","mainVolume":0})"}},
        {"main mute only",
         [](Service& s) { return s.MainVolumeStateCtrl(volume({}, 1)); },
         {R"({"primative":"VolumeCtrl","mainVolumeMute":1})"}},
        {"main nothing",
         [](Service& s) { return s.MainVolumeStateCtrl(volume({})); },
         {R"({"primative":"VolumeCtrl"})"}},
        {"mic ignores main",
         [&](Service& s) { return s.MicVolumeStateCtrl(mic); },
         {R"({"primative":"VolumeCtrl","micVolume":63,"micState":1})"}},
        {"broadcast volume as cached", [](Service& s) { return s.BroadcastVolumeCtrl(50); }, {}},
        {"broadcast volume",
         [](Service& s) { return s.BroadcastVolumeCtrl(100); },
         {R"({"primative":"VolumeCtrl","broadcastVolume":63})"}},
        {"broadcast action as cached", [](Service& s) { return s.BroadcastActionCtrl(1); }, {}},
        {"broadcast action with the cached session",
         [](Service& s) { return s.BroadcastActionCtrl(2); },
         {R"({"primative":"BroadcastCtrl","action":2,"sessionID":77})"}},
        {"projector copies its two members",
         [&](Service& s) { return s.ProjectorStateCtrl(prj); },
         {R"({"primative":"DeviceStateCtrl","projectorPowerOn":1})"}},
        {"channel switch",
         [&](Service& s) { return s.ChannelSwitchCtrl(chn); },
         {R"({"primative":"VideoChannelCtrl","previewChannelSource":3,"projectorChannelSource":2})"}},
        {"rf mode 2",
         [](Service& s) { return s.RfModeCtrl(5, 2); },
         {R"({"primative":"RfDevCtrl","command":[{"id":5,"command":10}]})"}},
        {"rf mode 255",
         [](Service& s) { return s.RfModeCtrl(5, 255); },
         {R"({"primative":"RfDevCtrl","command":[{"id":5,"command":255}]})"}},
        {"rf mode 256",
         [](Service& s) { return s.RfModeCtrl(5, 256); },
         {R"({"primative":"RfDevCtrl","command":[{"id":5,"command":8}]})"}},
        {"rf id not cached", [](Service& s) { return s.RfModeCtrl(9, 1); }, {}},
        {"rf id 0 goes once per unfilled entry", [](Service& s) { return s.RfModeCtrl(0, 1); },
         Bodies(29, R"({"primative":"RfDevCtrl","command":[{"id":0,"command":9}]})")},
        {"record", [](Service& s) { return s.RecordCtrl(3); }, {R"({"primative":"RecordCtrl","cmd":3})"}},
        {"teach pc forced",
         [](Service& s) { return s.TeachDeviceCtrl(teach(0, 0, 2, true)); },
         {R"({"primative":"DeviceStateCtrl","pcPowerOn":2})"}},
        {"teach pc not forced",
         [](Service& s) { return s.TeachDeviceCtrl(teach(0, 0, 2, false)); },
         {R"({"primative":"DeviceStateCtrl","pcPowerOn":0})"}},
        {"teach pc on",
         [](Service& s) { return s.TeachDeviceCtrl(teach(0, 0, 1)); },
         {R"({"primative":"DeviceStateCtrl","pcPowerOn":1})"}},
        {"teach other pc",
         [](Service& s) { return s.TeachDeviceCtrl(teach(5, 0, 1)); },
         {R"({"primative":"DeviceStateCtrl"})"}},
        {"teach projector 2",
         [](Service& s) { return s.TeachDeviceCtrl(teach(1, 1, 1)); },
         {R"({"primative":"DeviceStateCtrl","projector2PowerOn":1})"}},
        {"teach screen",
         [](Service& s) { return s.TeachDeviceCtrl(teach(3, 2, 1)); },
         {R"({"primative":"ScreenCtrl","id":3,"action":1})"}},
        {"teach without action", [](Service& s) { return s.TeachDeviceCtrl(teach(0, 0, {})); }, {}},
        {"teach unknown type", [](Service& s) { return s.TeachDeviceCtrl(teach(0, 9, 1)); }, {}},
        {"output main disabled",
         [](Service& s) { return s.AudioOutputCtrl(output(0, false, 50, true, 1)); },
         {R"({"primative":"VolumeCtrl","mainVolIncdec":1})"}},
        {"output mic muted",
         [](Service& s) { return s.AudioOutputCtrl(output(1, {}, 100, true, {})); },
         {R"({"primative":"VolumeCtrl","micVolume":63,"micState":0})"}},
        {"output main muted",
         [](Service& s) { return s.AudioOutputCtrl(output(0, {}, 50, true, {})); },
         {R"({"primative":"VolumeCtrl","mainVolume":31,"mainVolumeMute":1})"}},
        {"output mic unmuted",
         [](Service& s) { return s.AudioOutputCtrl(output(1, true, {}, false, -1)); },
         {R"({"primative":"VolumeCtrl","micState":1,"micVolIncdec":-1})"}},
        {"output other type",
         [](Service& s) { return s.AudioOutputCtrl(output(2, {}, 50, {}, {})); },
         {R"({"primative":"VolumeCtrl"})"}},
        {"magnetic lock",
         [](Service& s) { return s.MagneticLockCtrl(1); },
         {R"({"primative":"MagneticLockCtrl","unlockAction":1})"}},
        {"matrix output 2",
         [](Service& s) { return s.VideoMatrixCtrl(3, 2); },
         {R"({"primative":"VideoChannelCtrl","previewChannelSource":3})"}},
        {"matrix output 1",
         [](Service& s) { return s.VideoMatrixCtrl(4, 1); },
         {R"({"primative":"VideoChannelCtrl","projectorChannelSource":4})"}},
        {"matrix output 5",
         [](Service& s) { return s.VideoMatrixCtrl(3, 5); },
         {R"({"primative":"VideoChannelCtrl"})"}},
        {"card escapes <",
         [](Service& s) { return s.NfcDetectCtrl("A<&>1"); },
         {R"({"primative":"NfcDetect","type":2,"icCard":"A\u003c\u0026\u003e1"})"}},
        {"v1 power on",
         [](Service& s) {
             // The first member selects the kind. 0 is a plain power on, and the text beside it is
             // not sent.
             return s.V1DevicePowerOn({0, "x"});
         },
         {R"({"primative":"DeviceStateCtrl","state":1})"}},
        {"v1 card",
         [](Service& s) {
             // Kind 2 becomes type 1 in the frame, whereas NfcDetectCtrl sends its card as type 2.
             return s.V1DevicePowerOn({2, "123"});
         },
         {R"({"primative":"NfcDetect","type":1,"icCard":"123"})"}},
        {"v1 qr code unescaped with a line feed",
         [](Service& s) {
             return s.V1DevicePowerOn({3, "a&b<"});
         },
         {"{\"primative\":\"NfcDetect\",\"type\":4,\"icCard\":\"a&b<\"}\n"}},
        {"v1 unknown type",
         [](Service& s) {
             // An unknown kind is no error: the code is 0 and no frame goes out.
             return s.V1DevicePowerOn({7, "x"});
         },
         {}},
        {"aux with three texts", [&](Service& s) { return s.ReportAuxDev(aux3); }, {R"({"primative":"ReportAuxDev"})"}},
        {"aux with four texts",
         [&](Service& s) { return s.ReportAuxDev(aux4); },
         {R"({"primative":"ReportAuxDev","devname":"pad","id":"1","version":"v","platform":"linux"})"}},
        {"troubles present members",
         [&](Service& s) { return s.ReportTroubles(troubles); },
         {R"({"primative":"ReportTroubles","pc":1,"audio":0})"}},
        {"feedback",
         [&](Service& s) { return s.ReportUserFeedback(feedback); },
         {R"({"primative":"ReportUserFeedback","system":1})"}},
        {"notify action",
         [](Service& s) { return s.V1DeviceNotifyAction(1, 3); },
         {R"({"primative":"DevNotifyActon","type":1,"action":3})"}},
        {"rf batch empty",
         [&](Service& s) { return s.V1RfModeBatchCtrl(emptyBatch); },
         {R"({"primative":"RfDevCtrl","command":null})"}},
        {"rf batch",
         [&](Service& s) { return s.V1RfModeBatchCtrl(batch); },
         {R"({"primative":"RfDevCtrl","command":[{"id":3,"command":9},{"id":7,"command":8}]})"}},
        {"v3 text as it is", [](Service& s) { return s.V3CommandsCtrl("[1,2]"); }, {"[1,2]"}},
    };
    for (const auto& c : cases) {
        // Starts at a value that is neither success nor the -1 of a refused frame, so a code that
        // was never assigned is noticed.
        int64_t code = -2;
        Bodies got = sent([&] { return c.op(svc_); }, &code);
        // Skipped requests are held to the same 0 as those that send.
        EXPECT_EQ(code, 0) << c.what;
        EXPECT_EQ(got, c.frames) << c.what;
    }
}

// Entries are matched by id and duplicates are not merged, so two entries with id 4 give two equal
// frames.
TEST_F(ControlOps, RfCommandGoesOncePerMatchingEntry)
{
    // The three entries have ids 4, 6 and 4; the one in the middle must not add a frame.
    ASSERT_TRUE(svc_.status().Merge(nlohmann::json::parse(
        R"({"centrolController":{"rfDevState":[{"id":4,"state":1,"command":0},{"id":6,"state":0,"command":0},
            {"id":4,"state":2,"command":0}]}})")));
    int64_t code = -2;
    EXPECT_EQ(sent([&] { return svc_.RfModeCtrl(4, 1); }, &code),
              Bodies(2, R"({"primative":"RfDevCtrl","command":[{"id":4,"command":9}]})"));
    EXPECT_EQ(code, 0);
    // Before any report with RF states there are no entries, so id 0 sends nothing.
    Service fresh;
    // The same call on the status of SetUp gives 29 frames, because there a report has brought in
    // 30 entries of which one is filled. An empty list here tells "no entries" from "unfilled
    // entries".
    EXPECT_EQ(sent([&] { return fresh.RfModeCtrl(0, 1); }, &code), Bodies());
    EXPECT_EQ(code, 0);
}

// The scale is value * 63 / 100 with the fraction cut off: 50 gives 31.5 and so 31, and 1 gives
// 0.63 and so 0.
TEST_F(ControlOps, VolumeScaleIsClampedToTheDeviceRange)
{
    // The two extremes call for clamping before the multiplication, since INT_MAX * 63 does not
    // fit in 32 bits. Values below 0 end at 0 and values above 100 at 63.
    const std::pair<int32_t, int32_t> cases[] = {{100, 63}, {50, 31}, {1, 0},        {0, 0},       {101, 63},
                                                 {200, 63}, {-10, 0}, {INT_MAX, 63}, {INT_MIN, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(controller::VolumeToDevice(c.first), c.second) << c.first;
}

TEST_F(ControlOps, ARefusedFrameFailsTheOperation)
{
    // Stays in force for the rest of this test; the SetUp of the next one puts the real link back.
    controller::SetControlLinkSend(testlink::Refuse);
    // Each entry must really try to send, or it would succeed as a skipped request. That is why
    // the RF call uses id 5, which the cache holds, and the screen call has an action.
    const std::function<int64_t(Service&)> ops[] = {
        [](Service& s) { return s.DevicePowerOn(); },
        [](Service& s) { return s.MainVolumeStateCtrl(volume(50)); },
        [](Service& s) { return s.RfModeCtrl(5, 1); },
        [](Service& s) { return s.TeachDeviceCtrl(teach(3, 2, 1)); },
        [](Service& s) {
            // Kind 3 is the one with the unescaped body, so a refusal must be reported on that
            // path too.
            return s.V1DevicePowerOn({3, "qr"});
        },
        [](Service& s) { return s.V3CommandsCtrl("{}"); },
    };
    // The entry's index is printed on failure, since these rows have no names.
    for (size_t i = 0; i < sizeof ops / sizeof ops[0]; i++) EXPECT_EQ(ops[i](svc_), -1) << i;
    // Skipped requests send nothing and succeed, link or not.
    EXPECT_EQ(svc_.PcStateCtrl(1), 0);
    // Without an action there is nothing to send, so the refusing link is not reached.
    EXPECT_EQ(svc_.TeachDeviceCtrl(teach(0, 0, {})), 0);
}

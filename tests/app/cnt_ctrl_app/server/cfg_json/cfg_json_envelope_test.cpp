// The configuration message's envelope, its kind table and the dispatch.
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "cfg_json_config_fixture.h"

using EnvelopeTest = CfgJsonTest;

// Pairs each refused text with exactly what it prints. An array counts as a message without
// primative, and a config that is an array is treated like a missing one. The kind is announced
// before its members are checked, so those cases print two lines.
TEST_F(EnvelopeTest, RejectsWhatIsNotAConfigurationMessage)
{
    const struct {
        const char* text;
        const char* line;  // printed
    } cases[] = {
        {"{\"primative\": \"Config\", \"name\": ", ""},
        {"[1, 2]", "Error:  get primative obj error\n"},
        {"{\"name\": \"x\"}", "Error:  get primative obj error\n"},
        {"{\"primative\": null}", "Error:  get primative obj error\n"},
        {"{\"primative\": \"Nope\"}", "Error:  Get unsupported config command:Nope\n"},
        {"{\"primative\": \"Config\", \"location\": \"l\", \"config\": {}}",
         "get Config cmd\nError:  get name obj error\n"},
        {"{\"primative\": \"Config\", \"name\": \"n\", \"config\": {}}",
         "get Config cmd\nError:  get location obj error\n"},
        {"{\"primative\": \"Config\", \"name\": \"n\", \"location\": \"l\"}",
         "get Config cmd\nError:  get config obj error\n"},
        {"{\"primative\": \"Config\", \"name\": \"n\", \"location\": \"l\", \"config\": [ ]}",
         "get Config cmd\nError:  get config obj error\n"},
        {"{\"primative\": \"ElecClockConfig\"}",
         "Get Server ElecClockConfig command\nError:  get ele clock cfg obj error\n"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.rc, -1) << c.text;
        EXPECT_EQ(p.out, c.line) << c.text;
        // The fixture does not clear the command before parsing, so the parser itself must leave
        // the mask at zero, even for text it cannot read. The unary plus passes a copy, since
        // EXPECT_EQ takes references and these cannot bind to a member of a packed record.
        EXPECT_EQ(+p.cmd->cmdTypeMask, 0u) << c.text;
    }
    // The temporary result owns the command and lives until the end of the full expression, so the
    // pointer is valid during the call.
    EXPECT_EQ(ParseSrvDevCfgJson(nullptr, parse("{}").cmd.get()), -1);
}

// GetIotCfg and IotCfg share one bit, and only the second prints the enable line. The mask is
// compared as a whole, so no other bit may be set alongside the expected one.
TEST_F(EnvelopeTest, KindsWithoutAReaderOfTheirOwnSetTheirBit)
{
    const struct {
        const char* text;
        int bitNo;
        const char* out;
    } cases[] = {
        {"{\"primative\": \"GetIotCfg\"}", eMQTT_CFG_BIT_IOT, ""},
        {"{\"primative\": \"IotCfg\", \"iots\": []}", eMQTT_CFG_BIT_IOT, "gThirdRfDevEnable: 0\r\n"},
        {"{\"primative\": \"GetChannelName\"}", eMQTT_CFG_BIT_GET_CHANN_NAME, ""},
        {"{\"primative\": \"ElecClockConfig\", \"enable\": 1}", eMQTT_CFG_BIT_ELE_CLOCK,
         "Get Server ElecClockConfig command\n"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.rc, 0) << c.text;
        EXPECT_EQ(+p.cmd->cmdTypeMask, 1u << c.bitNo) << c.text;
        EXPECT_EQ(p.out, c.out) << c.text;
    }
    // Announced before its reader runs, whatever the reader decides.
    EXPECT_EQ(parse("{\"primative\": \"OpenAPIAccount\"}").out.rfind("Get Server OpenAPIAccount:OpenAPIAccount\n", 0),
              0u);
}

// The envelope needs a name and a location, but on their own they set no bit. Dispatch then
// succeeds with nothing to do, and the stored name stays "old" although the message says "new".
TEST_F(EnvelopeTest, EmptyConfigIsAcceptedAndDoesNothing)
{
    auto stored = zeroed<central_ctrl_cfg>();
    std::strcpy(stored.name, "old");
    set_sys_cfg(&stored);
    Parsed p = parse("{\"primative\": \"Config\", \"name\": \"new\", \"location\": \"room\", \"config\": {}}");
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.out, "get Config cmd\n");
    EXPECT_EQ(+p.cmd->cmdTypeMask, 0u);
    EXPECT_EQ(procSrvToDevSpecialCfgCmd(*p.cmd), 0);
    EXPECT_TRUE(drain().empty());
    EXPECT_STREQ(sys_cfg_get_sys_cfg()->name, "old");
}

// Sets all the bits at once and compares the complete sequence of posted messages. A change in the
// order of the handlers or in the size of a record shows up here, even where the contents are not
// compared.
TEST_F(EnvelopeTest, DispatchRunsEveryBitInItsOrderWithTheRecordSizes)
{
    std::unique_ptr<tMqttDevCfgCmd> cmd(new tMqttDevCfgCmd);
    // Handlers copy whole records, so the memory is cleared first; the strings that are not set
    // below are then empty instead of random bytes.
    std::memset(cmd.get(), 0, sizeof *cmd);
    // Gives 0x3FFFFF, which is bits 0 to 21.
    cmd->cmdTypeMask = (1u << 22) - 1;
    std::strcpy(cmd->devSysCfg.name, "room");
    std::strcpy(cmd->devRecCfg.rtsp_url, "rtsp://10.0.0.9/live");
    // The two projector records get different texts so that a mix-up between their two stores
    // would be noticed.
    std::strcpy(cmd->prj1Cfg.projector_type, "first");
    std::strcpy(cmd->prj2Cfg.projector_type, "second");
    std::strcpy(cmd->extIo.name, "door");
    cmd->sysAdvCfg.extPwrDelay = 7;
    cmd->rfDevCfg.RfDevNameMap.devName[3].devType = 2;

    testing::internal::CaptureStdout();
    EXPECT_EQ(procSrvToDevSpecialCfgCmd(*cmd), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "enter procSrvHuaWeiScreenCfg\nenter procSrvChannNameCfg\nenter get chann name Cfg\n"
              "enter get third audio dev Cfg\n");

    // Rows stand in posting order with the payload size in bytes. A length of 0 means that the
    // message carries no data and only tells the manager that something happened.
    const struct {
        uint16_t type;
        size_t len;
    } want[] = {
        {eSVC_MSG_TYPE_SET_VLAN_CFG, 18},
        {eSVC_MSG_TYPE_LINK_PC_CFG, 65},
        {eSVC_MSG_TYPE_SET_THRD_REC_CFG, 1024},
        {eSVC_MSG_TYPE_CLASS_TYPE_CFG, 1024},
        {eSVC_MSG_TYPE_SET_SYS_ADV_CFG, 256},
        {eSVC_MSG_TYPE_SET_RF_LINK_CFG, 104},
        {eSVC_MSG_TYPE_SRV_SET_AIR_MODE_NAME_CFG, 0},  // bit 6, through procSrvRfModeCfg
        {eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD, 896},
        {eSVC_MSG_TYPE_SET_SYS_CFG, 480},
        {eSVC_MSG_TYPE_SET_ENV_PARA_CFG, 34},
        {eSVC_MSG_TYPE_POWER_INTERFACE_CFG, 3},
        {eSVC_MSG_TYPE_SET_ELE_CLOCK_CFG, 256},
        {eSVC_MSG_TYPE_SRV_GET_IOT_CFG, 0},
        {eSVC_MSG_TYPE_SRV_IC_DATA_CFG, 0},
        {eSVC_MSG_TYPE_SRV_OPEN_API_ACCOUNT_CFG, 0},
        {eSVC_MSG_TYPE_SET_HUAWEI_SCREEN_CFG, 84},
        {eSVC_MSG_TYPE_SET_CHANN_NAME_CFG, 330},
        {eSVC_MSG_TYPE_GET_CHANN_NAME_CFG, 0},
        {eSVC_MSG_TYPE_SET_5G_MIC_CFG, 55},
        {eSVC_MSG_TYPE_SET_THIRD_AUE_DEV_CFG, 390},
    };
    std::vector<Posted> got = drain();
    // Must stop the test on a mismatch, because the loop below uses the number of received
    // messages to index the table.
    ASSERT_EQ(got.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].src, eMSG_SRC_TYPE_MQTT) << i;
        EXPECT_EQ(got[i].type, want[i].type) << i;
        EXPECT_EQ(got[i].data.size(), want[i].len) << i;
    }
    // The indexes are row numbers of the table above: 8 is the system record, 4 the advanced
    // settings and 7 the device name map. A row added before them shifts these numbers.
    EXPECT_EQ(got[8].data, bytes_of(cmd->devSysCfg));
    EXPECT_EQ(got[4].data, bytes_of(cmd->sysAdvCfg));
    EXPECT_EQ(got[7].data, bytes_of(cmd->rfDevCfg.RfDevNameMap));

    // Projectors, extended IO and the stream address are saved, not posted.
    EXPECT_STREQ(sys_cfg_get_first_projector_cfg()->projector_type, "first");
    EXPECT_STREQ(sys_cfg_get_hdbt_cfg()->projector_type, "second");
    EXPECT_STREQ(sys_cfg_get_ext_io_cfg()->name, "door");
    EXPECT_EQ(root_.read("/opt/smp86xx/config/firstProjectorCfg").size(), 464u);
    // The file holds the bare text; a terminator or padding in it would make the comparison fail.
    EXPECT_EQ(root_.read("/opt/smp86xx/rtspUrl"), "rtsp://10.0.0.9/live");
}

// Both kinds fill the same rfDevCfg, and the bit decides which part of it is used. The air mode
// bit stores names and posts a message without data, whereas the RF type bit posts the device name
// map and leaves the stored names alone.
TEST_F(EnvelopeTest, AirModeAndRfTypeKindsLeadToDifferentActions)
{
    std::unique_ptr<tMqttDevCfgCmd> cmd(new tMqttDevCfgCmd);
    std::memset(cmd.get(), 0, sizeof *cmd);
    tRfDevCfg& rf = cmd->rfDevCfg;
    std::strcpy(rf.modeCfg.airModelName1, "cool");
    rf.modeCfg.syncVal = 4;
    std::strcpy(rf.brightnessCfg.brightnessName1, "dim");
    // The brightness names are marked as received and must reach the store. The channel names
    // below are filled in without such a mark and must not.
    rf.brightnessCfg.recvFlag = 1;
    std::strcpy(rf.channelCfg.channelName1, "never applied");
    // 255 is the type that the RF parser gives to devices not in its list, so this map describes
    // no device.
    for (auto& d : rf.RfDevNameMap.devName) d.devType = 255;

    cmd->cmdTypeMask = 1u << eMQTT_CFG_BIT_AC_MODE;
    procSrvToDevSpecialCfgCmd(*cmd);
    std::vector<Posted> got = drain();
    // The names themselves are not in the message; they are read back from the store below.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, eSVC_MSG_TYPE_SRV_SET_AIR_MODE_NAME_CFG);
    EXPECT_TRUE(got[0].data.empty());
    EXPECT_STREQ(sys_cfg_get_air_model_name_cfg()->airModelName1, "cool");
    EXPECT_STREQ(GetRfCfgBrightnessName()->brightnessName1, "dim");
    EXPECT_STRNE(GetRfCfgChannelName()->channelName1, "never applied");

    cmd->cmdTypeMask = 1u << eMQTT_CFG_BIT_RF_TYPE;
    // The command is reused with a new mode name, so finding "cool" still in the store proves that
    // this kind skipped the names instead of storing equal ones.
    std::strcpy(rf.modeCfg.airModelName1, "heat");
    procSrvToDevSpecialCfgCmd(*cmd);
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD);
    EXPECT_EQ(got[0].data, bytes_of(rf.RfDevNameMap));
    EXPECT_STREQ(sys_cfg_get_air_model_name_cfg()->airModelName1, "cool") << "names are not stored for RfTypeConfig";
}

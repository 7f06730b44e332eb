// Centre to panel commands: exact payloads, send conditions and the
// configuration push, read back from the panel's pseudo-terminal.
#include <cstring>

#include "app/cnt_ctrl_app/store/dev_online.h"
#include "tests/app/cnt_ctrl_app/devices/panel_tx/panel_tx_fixture.h"

namespace {

// Drives the controller's panel senders and builders and checks the bytes they produce. A test
// first puts the shared store into a known state through the fixture's main_cfg and adv, then
// calls a sender and compares the unescaped payloads from frames(), or calls a CntCtrlBuild
// function and checks the buffer it fills. In a payload, byte 0 counts the bytes after it and byte
// 1 is the command, so a 34-byte payload starts with 33. Reads drain the pseudo-terminal, so each
// check sees only what was sent since the last read.
Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(PanelTxTest, RoomDescriptionFallsBackToDeviceId)
{
    // With the description all zero, the ten-digit id that the fixture loaded takes its place, and
    // zeros fill the rest of the 32-byte text field.
    main_cfg([](central_ctrl_cfg& c) { memset(c.desc, 0, sizeof c.desc); });
    CntCtrlSetPanelCfg();
    Bytes want = {33, 0x01, '2', '8', '1', '2', '3', '4', '5', '6', '7', '8'};
    want.resize(34, 0);
    EXPECT_EQ(frames(), std::vector<Bytes>{want});

    // The field is filled to its last byte, so it holds no terminator. The sender has to stop at
    // 32 characters by count.
    main_cfg([](central_ctrl_cfg& c) { memset(c.desc, 'D', sizeof c.desc); });
    CntCtrlSetPanelCfg();
    Bytes desc = {33, 0x01};
    desc.resize(34, 'D');
    EXPECT_EQ(frames(), std::vector<Bytes>{desc});

    // A full location of two-byte characters after one letter: the
    // character the 32 bytes would split is left out.
    main_cfg([](central_ctrl_cfg& c) {
        c.desc[0] = 'A';
        for (size_t i = 1; i + 1 < sizeof c.desc; i += 2) memcpy(c.desc + i, "\xbd\xcc", 2);
        c.desc[sizeof c.desc - 1] = 'Z';
    });
    CntCtrlSetPanelCfg();
    Bytes cut = {33, 0x01, 'A'};
    // One letter and 15 pairs make 31 bytes. The 32nd would be the lead byte of the next pair, so
    // a zero is sent there instead.
    for (int i = 0; i < 15; ++i) cut.insert(cut.end(), {0xBD, 0xCC});
    cut.push_back(0);
    EXPECT_EQ(frames(), std::vector<Bytes>{cut});
}

TEST_F(PanelTxTest, RfControlMapHidesOfflineChannelsAndMarksServerOffline)
{
    {
        // The inner block ends the life of this accessor object before the calls below work on the
        // same device state.
        auto ctrl = sys_state_get_rf_dev_ctrl();
        (*ctrl)[0] = 0x11;
        (*ctrl)[1] = 0x22;
        (*ctrl)[5] = 0x12;
        (*ctrl)[6] = 0x12;
    }
    sys_state_set_rf_dev_online_status(5, 1);  // channel 6 stays offline
    CntCtrlSendOrigRfDevCtrl();
    // Length 35 covers the command, two header bytes and 32 channel bytes. Entries 0 and 1 go out
    // unchanged although their online flags are 0, while entry 6 becomes 0.
    Bytes want = {35, 0x30, 0, 32, 0x11, 0x22};
    want.resize(36, 0);
    // Four bytes precede the map, so channel 5 is byte 9. Its stored 0x12 is replaced, not passed
    // on.
    want[4 + 5] = 0xC0;  // online while the server is offline
    EXPECT_EQ(frames(), std::vector<Bytes>{want});
}

TEST_F(PanelTxTest, FixedPayloads)
{
    CntCtrlSendVlanResetfoToPanel();
    CntCtrlSendAudInfoToPanel(CNT_AUD_TYPE_MIC, 42);
    CntCtrlSendIpTalkCmdToPanel(3);
    ReqDevSetupXconn(7, 1);
    const uint8_t cal[3] = {1, 2, 3};
    CntCtrlSendTimeCalToPanel(cal, 3);
    EXPECT_EQ(frames(),
              (std::vector<Bytes>{{2, 0x34}, {3, 0x29, 1, 42}, {2, 0x2C, 3}, {3, 0x25, 7, 1}, {4, 0x32, 1, 2, 3}}));
    // The whole frame on the wire for a payload with bytes to escape.
    CntCtrlSendAudInfoToPanel(0x7E, 0x7D);
    // A 0x7E marks both ends of the frame. Inside, 0x7E and 0x7D are sent as 0x7D followed by the
    // byte XOR 0x40, giving 7D 3E and 7D 3D. The length byte stays 3 because it counts the bytes
    // before escaping.
    EXPECT_EQ(raw(), (Bytes{0x7E, 0x03, 0x29, 0x7D, 0x3E, 0x7D, 0x3D, 0x7E}));
}

TEST_F(PanelTxTest, BroadcastNamesKeepGb2312PairsWhole)
{
    // 31 ASCII bytes and the lead byte of a pair: 33 bytes go out.
    std::string oddCut(31, 'a');
    // The pair is a literal of its own: a 'b' written directly after \xA1 would be read as a
    // further hex digit.
    oddCut += "\xB0\xA1";
    oddCut += std::string(7, 'b');
    // 30 ASCII bytes and a whole pair: 32 bytes.
    std::string evenCut(30, 'a');
    evenCut += "\xB0\xA1";
    evenCut += std::string(8, 'b');
    // The senders are told 40 bytes, so both strings must really hold that many.
    ASSERT_EQ(oddCut.size(), 40u);
    ASSERT_EQ(evenCut.size(), 40u);

    CntCtrlSendBrdSessionCmd(0x1234, 40, oddCut.c_str());
    CntCtrlSendBrdContentCmd(40, evenCut.c_str());
    CntCtrlSendBrdSessionCmd(0x0102, 0, nullptr);
    CntCtrlSendBrdContentCmd(3, "abc");
    auto fs = frames();
    ASSERT_EQ(fs.size(), 4u);
    // A cut at 32 would leave half a character, so the second byte of the pair is taken along.
    // Length 37 is the command, two session bytes (high byte first), the count and 33 name bytes.
    EXPECT_EQ(fs[0], concat({37, 0x23, 0x12, 0x34, 33}, Bytes(oddCut.begin(), oddCut.begin() + 33)));
    EXPECT_EQ(fs[1], concat({34, 0x26, 32}, Bytes(evenCut.begin(), evenCut.begin() + 32)));
    // A null name with length 0 is valid input and gives a count of 0 with no text after it.
    EXPECT_EQ(fs[2], (Bytes{4, 0x23, 0x01, 0x02, 0}));
    EXPECT_EQ(fs[3], (Bytes{5, 0x26, 3, 'a', 'b', 'c'}));
}

TEST_F(PanelTxTest, OversizePayloadsAndUnmetConditionsSendNothing)
{
    // The lengths below stay within these 200 bytes, so a refusal comes from the size check and
    // not from a short buffer.
    const Bytes big(200, 0x55);
    CntCtrlSendIcAuthResultToPanel(1, 0, 32, big.data());
    XconnSendData(9, 129, big.data());
    CntCtrlSendIpTalkDataToPanel(big.data(), 199);
    CntCtrlSendVlanCfgToPanel(big.data(), 63);
    CntCtrlSendTimeCalToPanel(big.data(), 99);
    EXPECT_EQ(CntPacketHdbtCmdToV31Stm32(1, 2, 3, 4, 4, big.data()), -1);  // no VLAN switch on board 0
    EXPECT_EQ(CntPacketExtSerialInfToV31Stm32(1, 2, 3, 4, 4, big.data()), -1);
    ReqDevSetupXconn(XCONN_DEV_SELF, 3);  // the box answers itself
    // One read covers all the calls above; a single frame from one of them would fail here.
    EXPECT_TRUE(raw().empty());

    CntSetBoardVersion(6);  // VLAN switch
    // The board now qualifies, so this -1 comes from the length of 121 alone.
    EXPECT_EQ(CntPacketHdbtCmdToV31Stm32(1, 2, 3, 4, 121, big.data()), -1);
    EXPECT_TRUE(raw().empty());
    EXPECT_EQ(CntPacketHdbtCmdToV31Stm32(11, 2, 1, 4, 2, big.data()), 0);
    // 31 and 128 are each one below the sizes refused above, which pins both limits from either
    // side.
    CntCtrlSendIcAuthResultToPanel(1, 0, 31, big.data());
    XconnSendData(9, 128, big.data());
    auto fs = frames();
    ASSERT_EQ(fs.size(), 3u);
    // The arguments are not sent in call order: the first, the fourth, the count and the data come
    // first, then the second and the third.
    EXPECT_EQ(fs[0], (Bytes{8, 0x35, 11, 4, 2, 0x55, 0x55, 2, 1}));
    EXPECT_EQ(fs[1].size(), 36u);
    EXPECT_EQ(fs[1][0], 35);
    // The 35 counted bytes are the command, three header bytes and 31 data bytes.
    EXPECT_EQ(fs[2].size(), 131u);
    EXPECT_EQ(fs[2][0], 130);
}

TEST_F(PanelTxTest, PanelSettingsClearPowerOnOptionWhileOffline)
{
    main_cfg([](central_ctrl_cfg& c) { c.system_cfg = 0x31; });
    adv([](cnt_sys_adv_cfg& c) {
        c.offlinePanelPowerOnDis = 0;
        memcpy(c.phone, "0123456789ABCDEF", 16);
        c.vx62RfDisF = 0xA1B2;
    });
    const uint8_t stat = sys_cfg_get_sys_cfg_copy().system_cfg;  // the enable nibble is kept
    // The high nibble must be non-zero here. Otherwise the masked and the unmasked value would be
    // equal and the two checks on data[26] could not tell the cases apart.
    ASSERT_EQ(stat & 0xF0, 0x30);
    uint8_t data[35];
    CntCtrlBuildPanelAdvCfg(data);
    EXPECT_EQ(data[26], stat & 0x0F);
    EXPECT_EQ(Bytes(data + 7, data + 23),
              Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'}));
    // The expected value is read back from the store, so the test fixes only the byte order. The
    // two halves travel apart, each high byte first: 0x1234A1B2 would put A1 B2 at 23 and 24, and
    // 12 34 at 30 and 31.
    const uint32_t rfDis = sys_cfg_get_vx62_rf_32_channel_disable_flag();
    EXPECT_EQ(data[23], (rfDis >> 8) & 0xFF);
    EXPECT_EQ(data[24], rfDis & 0xFF);
    EXPECT_EQ(data[30], rfDis >> 24);
    EXPECT_EQ(data[31], (rfDis >> 16) & 0xFF);

    // With the option set, the same status byte passes through whole, high nibble included.
    adv([](cnt_sys_adv_cfg& c) { c.offlinePanelPowerOnDis = 1; });
    CntCtrlBuildPanelAdvCfg(data);
    EXPECT_EQ(data[26], stat);
}

// One row of the mode table: five inputs and the mode expected in data[0].
struct DspCase {
    uint8_t boardVersion;
    bool dspEn, micOnline, micDisDsp, shield;
    uint8_t mode;
};

TEST_F(PanelTxTest, MicrophoneDspModeTable)
{
    // With DSP enabled and the microphone offline the mode is 6. With it online, boards 0 and 2
    // give 1 unless micDisDsp is set. Board 4 with shield adds 8, so 1 becomes 9 and 0 becomes 8;
    // without shield, its enabled row gives 0.
    const DspCase cases[] = {
        {0, true, false, false, false, 6}, {4, true, false, false, true, 6}, {0, true, true, false, true, 1},
        {2, true, true, false, false, 1},  {4, true, true, false, true, 9},  {4, true, true, false, false, 0},
        {4, true, true, true, true, 8},    {0, true, true, true, true, 0},   {4, false, false, false, true, 0},
        {4, false, true, false, true, 8},  {0, false, true, false, true, 0},
    };
    for (const auto& c : cases) {
        CntSetBoardVersion(c.boardVersion);
        main_cfg([&](central_ctrl_cfg& m) {
            // Bit 0x04 of reserved2 carries the row's DSP switch. The other bits are cleared so
            // that they cannot show up in data[6].
            m.reserved2 = c.dspEn ? 0x04 : 0;
            m.auto_brdcast_cfg = 0;
        });
        adv([&](cnt_sys_adv_cfg& a) {
            a.micDisDspF = c.micDisDsp ? 1 : 0;
            a.wirelessMicDisWiredMicF = c.shield ? 1 : 0;
        });
        sys_state_set_wireless_mic_online_st(c.micOnline ? eOS_TRUE : eOS_FALSE);
        uint8_t data[28];
        CntCtrlBuildDspCfg(data);
        // Names the row in a failure message, since all rows share the checks below.
        SCOPED_TRACE(testing::Message() << "board " << int(c.boardVersion) << " dsp " << c.dspEn << " mic "
                                        << c.micOnline << " dis " << c.micDisDsp << " shield " << c.shield);
        EXPECT_EQ(data[0], c.mode);
        EXPECT_EQ(data[3], c.mode == 6 ? 1 : 6);
        EXPECT_EQ(data[6], 0x24);  // no dynamic bits set: bits 2 and 5 added
    }
}

TEST_F(PanelTxTest, EnvironmentReadingsOutOfRangeAreZeroed)
{
    // Only one sensor reports, so the average equals its reading: 250 is 0x00FA and becomes 40 FA
    // with bit 14 set, and 600 is 0x0258 and becomes 42 58.
    sys_state_set_86box_rep_info(3, tRfDev86BoxRepInfo{eOS_TRUE, 250, 600});
    uint8_t data[32];
    CntCtrlBuildEvnPara(data);
    // The average carries the "value present" bit 14.
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{0x40, 0xFA, 0x42, 0x58}));
    EXPECT_EQ(Bytes(data + 8, data + 32), Bytes(24, 0));

    // 501 is just out of range, and it takes the accompanying 600 down with it, although that
    // value was accepted above.
    sys_state_set_86box_rep_info(3, tRfDev86BoxRepInfo{eOS_TRUE, 501, 600});
    CntCtrlBuildEvnPara(data);
    EXPECT_EQ(Bytes(data, data + 4), Bytes(4, 0));
    // SetUp does not reset this reading, so it is withdrawn here before another test can average
    // it in.
    sys_state_set_86box_rep_info(3, tRfDev86BoxRepInfo{eOS_FALSE, 0, 0});
}

TEST_F(PanelTxTest, PushToLcdPanelFollowsTheOrder)
{
    sys_state_set_sys_power(eOS_TRUE);
    DevPanelConfigSetting();
    auto order = cmds(frames(200));
    // Collapse repeats (names for devices 2..31, the name tables, the LEDs).
    std::vector<int> seq;
    // Only neighbours are merged. A command that came back later in the push would appear twice in
    // seq and fail the comparison.
    for (int c : order) {
        if (seq.empty() || seq.back() != c) seq.push_back(c);
    }
    const std::vector<int> want = {0x01, 0x38, 0x22, 0x43, 0x30, 0x20, 0x27, 0x47, 0x49,
                                   0x4A, 0x29, 0x23, 0x26, 0x31, 0x2C, 0x40, 0x44, 0x02};
    EXPECT_EQ(seq, want);
    // Merging hides the repeats, so the counts are checked on the full list: devices 2 to 31 make
    // 30 names.
    EXPECT_EQ(std::count(order.begin(), order.end(), 0x27), 30);
    EXPECT_EQ(std::count(order.begin(), order.end(), 0x29), 2);
}

TEST_F(PanelTxTest, PanelWithoutLcdGetsOnlyItsCommands)
{
    SetPanelType(PANEL_TYPE_WITHOUT_LCD);
    DevPanelConfigSetting();
    const uint8_t cal[2] = {9, 9};
    // Of these three direct calls, only the time calibration (0x32) may reach this panel. The
    // control map (0x30) and the projector types (0x40) are not in the permitted set.
    CntCtrlSendTimeCalToPanel(cal, 2);
    CntCtrlSendOrigRfDevCtrl();
    CntCtrlSendPrjTypeToToPanel();
    for (int c : cmds(frames(200))) {
        EXPECT_TRUE(c == 0x01 || c == 0x20 || c == 0x31 || c == 0x32 || c == 0x02) << std::hex << c;
    }
}

TEST_F(PanelTxTest, LegacyLinkSendsOnlyUnconditionalCommands)
{
    PanelLinkSetLegacy(eOS_TRUE);
    SetPanelType(PANEL_TYPE_WITHOUT_LCD);
    DevPanelConfigSetting();
    CntCtrlSetLed(LED_CLASS_OVER, 1);
    EXPECT_TRUE(raw().empty());
    // The LED value is remembered even though no frame carried it to the panel.
    EXPECT_EQ(CntCtrlGetLed(LED_CLASS_OVER), 1);
    CntCtrlSendVlanResetfoToPanel();
    EXPECT_EQ(frames(), std::vector<Bytes>{Bytes({2, 0x34})});
}

TEST_F(PanelTxTest, IdentityWritesAddressesFirstOctetFirst)
{
    struct Case {
        uint32_t local;
        bool online;
        uint32_t server;
        Bytes tail;  // bytes 12..20: box address, online flag, server address
    };
    // 0x0A000005 must appear as 0A 00 00 05 whatever the host byte order. The second row has a
    // server address in the store, yet it goes out as zeros because the device is offline.
    const Case cases[] = {
        {0x0A000005, true, 0x0A000001, {0x0A, 0x00, 0x00, 0x05, 0x01, 0x0A, 0x00, 0x00, 0x01}},
        {0xC0A80114, false, 0x0A000001, {192, 168, 1, 20, 0, 0, 0, 0, 0}},
        {0, true, 0xC0000202, {0, 0, 0, 0, 1, 192, 0, 2, 2}},
    };
    const Bytes head = {20, 0x22, '2', '8', '1', '2', '3', '4', '5', '6', '7', '8'};
    for (const Case& c : cases) {
        sys_state_set_local_ip(c.local);
        sys_state_set_server_ip(c.server);
        SetDevOnLineFlag(c.online ? eOS_TRUE : eOS_FALSE);
        CntCtrlSendCntLocalInfoCmd();
        EXPECT_EQ(frames(), std::vector<Bytes>{concat(head, c.tail)}) << std::hex << c.local;
    }
    // The addresses and the online flag outlive the test, and SetUp does not reset them.
    SetDevOnLineFlag(eOS_FALSE);
    sys_state_set_server_ip(0);
    sys_state_set_local_ip(0);
}

TEST_F(PanelTxTest, ProjectorTypes)
{
    adv([](cnt_sys_adv_cfg& c) {
        c.input1Type = 1;
        c.input2Type = 2;
        c.input3Type = 3;
        c.output1Type = 4;
        c.output2Type = 5;
    });
    cnt_projector_cfg hdbt = *sys_cfg_get_hdbt_cfg();
    memset(hdbt.projector_type, 0, sizeof hdbt.projector_type);
    // 40 characters overrun the 32-byte field in the payload, which keeps its last byte for the
    // terminator.
    memset(hdbt.projector_type, 'H', 40);  // only 31 bytes go out
    save_hdbt_prj_cfg(&hdbt);
    CntCtrlSendPrjTypeToToPanel();
    auto fs = frames();
    ASSERT_EQ(fs.size(), 1u);
    // Two leading bytes, five type codes and two 32-byte fields make 71. The second field is bytes
    // 39 to 70, with the name ending at 69.
    ASSERT_EQ(fs[0].size(), 71u);
    EXPECT_EQ(Bytes(fs[0].begin(), fs[0].begin() + 7), (Bytes{70, 0x40, 1, 2, 3, 4, 5}));
    EXPECT_EQ(fs[0][38], 0);
    EXPECT_EQ(Bytes(fs[0].begin() + 39, fs[0].begin() + 70), Bytes(31, 'H'));
    EXPECT_EQ(fs[0][70], 0);
}

TEST_F(PanelTxTest, ModeNamesAreSentAsGb2312)
{
    tRfAirModelCfg air = *sys_cfg_get_air_model_name_cfg();
    memset(air.airModelName1, 0, sizeof air.airModelName1);
    strcpy(air.airModelName1, "\xE5\x88\xB6\xE5\x86\xB7");  // "制冷" in UTF-8
    save_rf_air_model_name_cfg(&air);
    CntCtrlSendAirModeNameMapConfig();
    auto fs = frames();
    ASSERT_EQ(fs.size(), 12u);
    // Six UTF-8 bytes become four GB2312 bytes, yet the count byte still says 32 because the field
    // is sent padded to full size.
    Bytes want = {35, 0x47, 1, 32, 0xD6, 0xC6, 0xC0, 0xE4};
    want.resize(36, 0);
    EXPECT_EQ(fs[0], want);
    EXPECT_EQ(cmds(fs), (std::vector<int>{0x47, 0x47, 0x47, 0x47, 0x49, 0x49, 0x49, 0x49, 0x4A, 0x4A, 0x4A, 0x4A}));
    // The index starts again at 1 for each command, so the twelfth frame carries 4, not 12.
    EXPECT_EQ(fs[11][2], 4);
}

TEST_F(PanelTxTest, ChargingStandDevicesAreNotReachedThroughThePanel)
{
    const uint8_t d[3] = {1, 2, 3};
    XconnSendData(252, 3, d);
    ReqDevSetupXconn(251, 1);
    EXPECT_TRUE(raw().empty());
    // An ordinary device number with the same data does go out, so the silence above is due to the
    // numbers 252 and 251.
    XconnSendData(20, 3, d);
    EXPECT_EQ(frames(), std::vector<Bytes>{Bytes({5, 0x24, 20, 1, 2, 3})});
}

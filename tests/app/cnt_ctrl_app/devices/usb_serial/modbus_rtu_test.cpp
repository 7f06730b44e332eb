// Modbus RTU of the sensors: CRC and request golden bytes, which replies are
// taken, and the gathering of a reply.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/devices/modbus_rtu.h"
#include "app/cnt_ctrl_app/store/cfg_env_para.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The RENKE row 3 sensor at address 1, the SNLION one at address 2.
void two_sensors()
{
    envpara_table_cfg_Typedef t = {};
    t.enableEnvpara = 1;
    t.envparaSensorNum = 2;
    t.envparaCfg[0] = {eMODULE_BUS_MANUFACTURER_RENKE, 3, 1, 5};
    t.envparaCfg[1] = {eMODULE_BUS_MANUFACTURER_SNLION, 0, 2, 5};
    set_env_para_table(&t);
}

// Clears the report before parsing, so a value other than 0 can come only from this reply. The
// optional flag returns the parser's own verdict, which may be true although nothing was stored.
uint32_t illu_after(const Bytes& reply, bool* taken = nullptr)
{
    sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
    const eOsBool r = ParseModuleBusRtuRspInfo(reply.data(), static_cast<uint32_t>(reply.size()));
    if (taken != nullptr) *taken = r == eOS_TRUE;
    return sys_state_get_third_party_env_para_rep_info().illuValue;
}

// 14 data bytes between a 3-byte head and a 2-byte CRC. The illumination is in the last four data
// bytes, 0000012C, or 300.
const Bytes kRenkeReply = {0x01, 0x03, 0x0E, 0x02, 0x92, 0x00, 0xFA, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2C, 0x08, 0x52};

TEST(ModbusRtu, CrcAndRequestsOnTheWire)
{
    const uint8_t probe[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(Module_Bus_Crc16(probe, sizeof probe), 0x840A);  // 84 0A written big-endian

    two_sensors();
    tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM];
    // The device table follows the order of the configured rows, so entry 0 is the sensor at
    // address 1 and entry 1 the one at address 2.
    sys_state_get_module_bus_rtu_device_table(table);
    uint8_t req[MODULE_BUS_REQ_LEN];
    ModuleBusBuildRequest(table[0], req);
    EXPECT_EQ(Bytes(req, req + 8), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08}));
    ModuleBusBuildRequest(table[1], req);
    // The second sensor's registers start at 0x64, which is 100, and 8 of them are asked for,
    // against 7 from register 0 for the first.
    EXPECT_EQ(Bytes(req, req + 8), (Bytes{0x02, 0x03, 0x00, 0x64, 0x00, 0x08, 0x05, 0xE0}));
}

TEST(ModbusRtu, OnlyWholeRepliesWithTheRightCrcAreDecoded)
{
    two_sensors();
    bool taken = false;
    EXPECT_EQ(illu_after(kRenkeReply, &taken), 0x8000012Cu);
    EXPECT_TRUE(taken);

    Bytes badCrc = kRenkeReply;
    badCrc.back() ^= 1;
    Bytes bigCount(140, 0);
    bigCount[0] = 1;
    // A count of 129 puts the CRC at 3 + 129 = 132. It is computed correctly there, so the count
    // itself must be the reason for the refusal.
    bigCount[2] = 129;
    const uint16_t crc = Module_Bus_Crc16(bigCount.data(), 132);
    bigCount[132] = static_cast<uint8_t>(crc >> 8);
    bigCount[133] = static_cast<uint8_t>(crc);
    Bytes unknown = kRenkeReply;
    // Address 9 is in no table row. The CRC is recomputed over the first 17 bytes to keep the
    // reply well formed, so it is taken but no value is stored.
    unknown[0] = 9;
    const uint16_t crc9 = Module_Bus_Crc16(unknown.data(), 17);
    unknown[17] = static_cast<uint8_t>(crc9 >> 8);
    unknown[18] = static_cast<uint8_t>(crc9);
    const struct {
        const char* what;
        Bytes reply;
        bool taken;
    } cases[] = {
        {"bad CRC", badCrc, false},
        {"C over 128", bigCount, false},
        {"short", Bytes(kRenkeReply.begin(), kRenkeReply.end() - 1), false},
        {"four bytes", Bytes(kRenkeReply.begin(), kRenkeReply.begin() + 4), false},
        {"unknown address", unknown, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(illu_after(c.reply, &taken), 0u) << c.what;
        EXPECT_EQ(taken, c.taken) << c.what;
    }
}

TEST(ModbusRtu, GatheringTakesAReplyInPiecesAndDropsOvershoot)
{
    two_sensors();
    sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
    tModuleBusGather g;
    ModuleBusGatherStart(g, kRenkeReply.size());
    ModuleBusGatherFeed(g, kRenkeReply.data(), 7);
    // The first 7 bytes are not enough; these 12 complete the announced 19, and the feed call
    // itself passes the reply to the parser.
    ModuleBusGatherFeed(g, kRenkeReply.data() + 7, kRenkeReply.size() - 7);
    EXPECT_EQ(sys_state_get_third_party_env_para_rep_info().illuValue, 0x8000012Cu);
    EXPECT_EQ(g.len, 0u) << "empty again";

    // A burst longer than the buffer, in pieces of 128: never kept whole.
    sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
    Bytes burst(128, 0xAA);
    // 640 bytes in all. They match no reply, so what matters is that the length stays within the
    // buffer.
    for (int i = 0; i < 5; ++i) ModuleBusGatherFeed(g, burst.data(), burst.size());
    EXPECT_LE(g.len, MODULE_BUS_GATHER_MAX);
    // There is no new ModuleBusGatherStart, so gathering has to recover from the burst by itself
    // and must not put leftover AA bytes before this reply.
    ModuleBusGatherFeed(g, kRenkeReply.data(), kRenkeReply.size());
    EXPECT_EQ(sys_state_get_third_party_env_para_rep_info().illuValue, 0x8000012Cu) << "the next reply is taken";

    // A reply longer than 255 bytes is never asked for: such entries are skipped.
    tModuleBusRtuDeviceInfo d = {};
    // The parse function is set so that the register count alone decides the three answers.
    d.data_parse = ModuleBusThirdEnvParaDeviceParse;
    d.registerLengh = 64;
    // 64 registers are 128 data bytes, while 65 would be 130; a byte count of 129 is already
    // refused when a reply is parsed.
    EXPECT_TRUE(ModuleBusEntryPollable(d));
    d.registerLengh = 65;
    EXPECT_FALSE(ModuleBusEntryPollable(d));
    d.registerLengh = 0;
    EXPECT_FALSE(ModuleBusEntryPollable(d)) << "no catalogue row";
}

}  // namespace

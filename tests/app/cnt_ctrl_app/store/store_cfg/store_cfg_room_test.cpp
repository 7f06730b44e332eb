// Network and room layout records, the state file, the offline schedule and
// the server-fed records.
#include <sys/stat.h>

#include "app/cnt_ctrl_app/store/cfg_env_para.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/records/record_file.h"
#include "platform/sys/sys.h"
#include "store_cfg_fixture.h"

using RoomCfgTest = StoreCfgTest;

// Some records are written with their defaults as soon as their file is found missing, while
// others keep the defaults in memory until a save. Both groups are pinned, since moving a record
// between them changes what appears on the board at first start.
TEST_F(RoomCfgTest, MissingFilesThatAreWrittenAtOnce)
{
    load_net_cfg();
    load_power_interface_cfg();
    load_shield_device_state();
    load_chann_name_cfg();
    load_pic_upgrade_cfg();
    EXPECT_EQ(root_.read("/opt/smp86xx/netcfg"), std::string(16, '\0'));
    EXPECT_EQ(root_.read("/opt/smp86xx/config/powerInterfaceBinCfg"), std::string("\x01\x02\x04", 3));
    EXPECT_EQ(root_.read("/opt/smp86xx/config/shieldDeviceBinState"), std::string("\x02", 1));
    EXPECT_EQ(root_.read("/opt/smp86xx/config/channNameBinCfg"), std::string(330, '\0'));
    EXPECT_EQ(root_.read("/opt/smp86xx/config/picUpgrade"), std::string(264, '\0'));
    EXPECT_EQ(sys_cfg_get_shield_device_state(), 2);

    // ... and those that are not.
    load_linkage_pc_cfg();
    load_ext_io_cfg();
    load_smart_class_cfg();
    load_env_para_cfg();
    load_open_api_account_cfg();
    for (const char* p : {"/opt/smp86xx/pclinkcfg", "/opt/smp86xx/extIoCfg", "/opt/smp86xx/config/smartClassCfg",
                          "/opt/smp86xx/config/envParaBinCfg", "/opt/smp86xx/config/openApiAccountBinCfg"}) {
        // A size of -1 stands for a file that does not exist, which differs from an empty one.
        EXPECT_EQ(record_file_size(p), -1) << p;
    }
    // The getters still give usable defaults even though no file was created.
    EXPECT_EQ(sys_cfg_get_pri_scn_num(), 1);
    EXPECT_EQ(sys_cfg_get_smart_class_cfg()->dftChnnl, 1);
}

TEST_F(RoomCfgTest, PowerInterfaceMainOutletIsThreeOrFour)
{
    const struct {
        const char* file;
        uint8_t main;
    } cases[] = {{"\x01\x02\x07", 4}, {"\x01\x02\x03", 3}, {"\x01\x02\x00", 4}};
    for (const auto& k : cases) {
        // The explicit length of 3 keeps the zero byte of the last case, which a plain C string
        // conversion would drop.
        root_.write("/opt/smp86xx/config/powerInterfaceBinCfg", std::string(k.file, 3));
        load_power_interface_cfg();
        auto p = sys_cfg_get_power_interface_cfg();
        EXPECT_EQ(p->extendPowerInterface, 1);
        EXPECT_EQ(p->screenPowerInterface, 2);
        // Outlets 3 and 4 are the only values accepted; 7 and 0 both load as 4.
        EXPECT_EQ(p->mainPowerInterface, k.main);
    }
    // The last case left a 0 in the file, and loading corrected only the copy in memory.
    EXPECT_EQ(root_.read("/opt/smp86xx/config/powerInterfaceBinCfg"), std::string("\x01\x02\x00", 3))
        << "the correction stays in memory";
}

TEST_F(RoomCfgTest, ClassLayoutAndLcdLinkage)
{
    cnt_smart_class_cfg s;
    std::memset(&s, 0, sizeof s);
    s.clasType = eCLASS_TYPE_SMART_CLASS;
    // Bit n of the first map stands for id n, so 0x0006 is bits 1 and 2.
    s.smtFirst16ChannelRfDevMap = 0x0006;   // ids 1 and 2
    // Bit n of the second map stands for id 16 + n: 0x8001 has bits 0 and 15, hence ids 16 and 31.
    s.smtSecond16ChannelRfDevMap = 0x8001;  // ids 16 and 31
    s.dftChnnl = 7;
    save_smart_class_cfg(&s);
    // The default channel 7 set above is replaced with 1 on its way to the file.
    EXPECT_EQ(record_from<cnt_smart_class_cfg>(root_.read("/opt/smp86xx/config/smartClassCfg")).dftChnnl, 1);
    const struct {
        uint8_t id;
        int want;
    } ids[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {16, 1}, {17, 0}, {31, 1}, {32, 0}};
    // Ids 2, 16 and 31 follow their bits, but id 1 reads 0 although its bit is set. Id 32 lies
    // past both maps and must read 0 as well.
    for (const auto& k : ids) EXPECT_EQ(isRfIdUsedToCtrlLcd(k.id), k.want) << int(k.id);

    const struct {
        uint8_t stored;
        int read;
    } types[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {9, 0}};
    // Types 0 to 2 read back unchanged, and anything above reads as 0.
    for (const auto& k : types) {
        s.clasType = k.stored;
        save_smart_class_cfg(&s);
        EXPECT_EQ(sys_cfg_get_class_type(), k.read);
    }
    // The loop ended with type 9, which reads as 0. Id 2 still has its bit set, so only the class
    // type can turn the answer to 0.
    EXPECT_EQ(isRfIdUsedToCtrlLcd(2), 0) << "not a smart class";

    s.dftChnnl = 0;
    // The record goes straight into the file because save_smart_class_cfg would correct the
    // channel itself. This way the correction made by the load is what gets tested.
    root_.write("/opt/smp86xx/config/smartClassCfg", bytes_of(s));
    load_smart_class_cfg();
    EXPECT_EQ(sys_cfg_get_smart_class_cfg()->dftChnnl, 1);
}

TEST_F(RoomCfgTest, VlanPcLinkAndExternalIo)
{
    srv_vlan_config v;
    EXPECT_EQ(load_sys_vlan_cfg(&v), 0);
    // A null output pointer is allowed when the caller wants only the return value, here 0 for a
    // missing file.
    EXPECT_EQ(load_sys_vlan_cfg(nullptr), 0);
    // The length is given because the data contains zero bytes. The rest of the 18-byte record is
    // filled with zeros.
    std::string file("\x03\x01\x0A\x00\x03\x00", 6);
    file.resize(18, '\0');
    root_.write("/opt/smp86xx/vlanBinCfg", file);
    // The return value is the first byte of the file, 3. The VLAN id is stored low byte first, so
    // 0A 00 reads as 10.
    EXPECT_EQ(load_sys_vlan_cfg(&v), 3);
    EXPECT_EQ(v.trunkPort, 1);
    EXPECT_EQ(v.vlan[0].vlan_id, 10);
    EXPECT_EQ(v.vlan[0].member, 3);

    pclink_cfg pc;
    // The whole record is compared after the round trip, so bytes past the address string must be
    // cleared too.
    std::memset(&pc, 0, sizeof pc);
    std::strcpy(pc.ip, "10.0.0.9");
    pc.linkage = 1;
    save_linkage_pc_cfg(&pc);
    EXPECT_EQ(sys_cfg_is_ext_pc_linked(), 1);
    pclink_cfg back;
    load_linkage_pc_cfg(&back);
    EXPECT_EQ(bytes_of(back), bytes_of(pc));

    central_ext_io_cfg io;
    std::memset(&io, 0, sizeof io);
    // With no file the flag reads 0; the save below turns it to 1 without another load.
    load_ext_io_cfg();
    EXPECT_EQ(sys_cfg_get_ext_io_cfg_flag(), 0);
    std::strcpy(io.name, "door");
    save_ext_io_cfg(&io);
    EXPECT_EQ(sys_cfg_get_ext_io_cfg_flag(), 1);
    EXPECT_EQ(root_.read("/opt/smp86xx/extIoCfg"), bytes_of(io));

    net_param n = {1, 2, 3, 4};
    // Loading with no file sets the values in memory to zero. The save below then changes only the
    // file, so the address in memory must still be 0.
    load_net_cfg();
    set_net_param_cfg(&n);
    EXPECT_EQ(root_.read("/opt/smp86xx/netcfg"), bytes_of(n));
    EXPECT_EQ(sys_state_get_net_info_config()->ip_addr, 0u) << "memory keeps the start-up values";
}

TEST_F(RoomCfgTest, StateFileCarriesVolumesSourceAndRfTables)
{
    sys_state_set_audio_vol(21);
    sys_state_set_mic_vol(22);
    sys_state_set_def_av(eAV_SRC_VDP);
    sys_state_set_trouble_flags(5);
    {
        // The block ends the life of the returned accessor before save_system_state runs. Code
        // that uses these tables should keep the same short scope.
        auto rf = sys_state_get_rf_dev_ctrl();
        for (unsigned i = 0; i < 32; ++i) (*rf)[i] = static_cast<uint8_t>(0x80 + i);
    }
    {
        auto last = sys_state_get_rf_dev_last_valid_ctrl();
        for (unsigned i = 0; i < 32; ++i) (*last)[i] = static_cast<uint8_t>(0x40 + i);
    }
    ASSERT_EQ(save_system_state(), 0);
    // The file starts with seven bytes: volumes 21 and 22, source 3, three zeros and the trouble
    // flags 5. Two tables of 32 bytes follow, which makes 71 in all.
    std::string expect("\x15\x16\x03\x00\x00\x00\x05", 7);
    for (unsigned i = 0; i < 32; ++i) expect += static_cast<char>(0x80 + i);
    for (unsigned i = 0; i < 32; ++i) expect += static_cast<char>(0x40 + i);
    std::string file = root_.read("/opt/smp86xx/state");
    EXPECT_EQ(file, expect);

    // A 30-byte file restores part of rf_dev_ctrl and none of lastRfValidCmd.
    root_.write("/opt/smp86xx/state", file.substr(0, 30));
    // A short file is still a success. After the 7 leading bytes, 30 leaves 23 for the first
    // table, so entries 0 to 22 come back.
    EXPECT_EQ(load_system_state(), 0);
    {
        auto rf = sys_state_get_rf_dev_ctrl();
        EXPECT_EQ((*rf)[0], 0x80);
        EXPECT_EQ((*rf)[22], 0x80 + 22);
        // This entry held 0x97 before the load, so a 0 shows that the load clears what the file
        // does not cover instead of keeping old values.
        EXPECT_EQ((*rf)[23], 0) << "beyond the file";
    }
    EXPECT_EQ((*sys_state_get_rf_dev_last_valid_ctrl())[0], 0);
    root_.write("/opt/smp86xx/state", file);
    load_system_state();
    // The last byte of the 71-byte file lands in the last entry of the second table.
    EXPECT_EQ((*sys_state_get_rf_dev_last_valid_ctrl())[31], 0x40 + 31);
}

namespace {

// One schedule with the result expected from a single tick. Times are offsets from the fixed
// clock, so an offset of 0 can stand for an empty entry.
struct ScheduleCase {
    const char* what;
    uint8_t enable;
    std::vector<std::pair<int32_t, uint8_t>> entries;  // offsets from now, value (0 offset = empty)
    uint8_t want;
    std::vector<int32_t> wantTimes;  // offsets left after the tick (0 = empty)
};

}  // namespace

TEST_F(RoomCfgTest, OfflineScheduleTick)
{
    ManualClock clock;
    const time_t now = 1700000000;
    // The clock is fixed, so entries lie exactly 10 seconds back or a day ahead however long the
    // test runs.
    clock.set_wall(now);
    sys_clock_set(&clock);
    load_config();

    // A tick returns the value of a due entry and empties it, or 255 when there is nothing to do.
    // In the first case the entry at now - 10 gives 1 and is cleared, while the one at now + 86400
    // stays. When the system is disabled and nothing lies within a day, the tick returns 0 and
    // drops an entry two days ahead.
    const ScheduleCase cases[] = {
        {"due and tomorrow", 1, {{-10, 1}, {86400, 0}}, 1, {0, 86400}},
        {"disabled, only entry two days ahead", 0, {{2 * 86400, 1}}, 0, {0}},
        {"disabled, entry within a day", 0, {{3600, 1}}, 255, {3600}},
        {"enabled, empty", 1, {}, 255, {}},
        {"disabled, empty", 0, {}, 0, {}},
        {"two due, the last one wins", 1, {{-20, 0}, {-5, 1}}, 1, {0, 0}},
    };
    for (const ScheduleCase& k : cases) {
        // The enable state is part of the input: an empty table gives 255 when enabled and 0 when
        // disabled.
        central_ctrl_set_sys_enable_stat_at_start(k.enable);
        tOfflineEnableTable t[OFFLINE_TABLE_NUM];
        std::memset(t, 0, sizeof t);
        for (size_t i = 0; i < k.entries.size(); ++i) {
            t[i].task_time = static_cast<int32_t>(now) + k.entries[i].first;
            t[i].dev_ctrl = k.entries[i].second;
        }
        root_.write("/opt/smp86xx/offlinetable", std::string(reinterpret_cast<const char*>(t), sizeof t));
        load_offline_ctrl_table();
        EXPECT_EQ(offline_ctrl_proc_tick(), k.want) << k.what;
        tOfflineEnableTable after[OFFLINE_TABLE_NUM];
        sys_cfg_get_offline_ctrl_table(after);
        for (size_t i = 0; i < k.wantTimes.size(); ++i) {
            int32_t want = k.wantTimes[i] == 0 ? 0 : static_cast<int32_t>(now) + k.wantTimes[i];
            EXPECT_EQ(after[i].task_time, want) << k.what << " entry " << i;
        }
        // The file must match the table in memory after the tick, so an entry that was used up
        // cannot run again after a restart.
        EXPECT_EQ(root_.read("/opt/smp86xx/offlinetable"), std::string(reinterpret_cast<const char*>(after), 80))
            << k.what;
    }

    // Out of date when nothing lies ahead; update merges and writes.
    tOfflineEnableTable t[OFFLINE_TABLE_NUM];
    std::memset(t, 0, sizeof t);
    // One second in the past is enough for the entry not to count as lying ahead.
    t[3].task_time = static_cast<int32_t>(now) - 1;
    offline_ctrl_table_update(t);
    EXPECT_EQ(offline_table_is_out_of_date(), 1);
    t[4].task_time = static_cast<int32_t>(now) + 60;
    t[4].dev_ctrl = 1;
    offline_ctrl_table_update(t);
    EXPECT_EQ(offline_table_is_out_of_date(), 0);
    // The past entry at index 3 is still in the written table: an update does not drop due
    // entries, which is left to the tick.
    EXPECT_EQ(root_.read("/opt/smp86xx/offlinetable"), std::string(reinterpret_cast<const char*>(t), 80));

    // The table takes 80 bytes, so 79 is one short. Its nonzero bytes must not be taken over as
    // entries.
    root_.write("/opt/smp86xx/offlinetable", std::string(79, '\x01'));
    load_offline_ctrl_table();
    EXPECT_EQ(offline_table_is_out_of_date(), 1) << "a short file clears the table";
    // The clock is a local object, so it must be uninstalled before the test returns, or the store
    // would keep a pointer to a destroyed one.
    sys_clock_set(nullptr);
}

TEST_F(RoomCfgTest, TroubleStateAndIcListHead)
{
    // A nonzero value is set first so that the 0 read after the load proves that a missing file
    // resets the state.
    sys_state_set_cnt_trb_st(9);
    load_sys_cnt_trouble_state();
    EXPECT_EQ(sys_state_get_cnt_trb_st(), 0u);
    save_sys_cnt_trouble_state(0x01020304);
    EXPECT_EQ(root_.read("/opt/smp86xx/config/cntTroubleSt"), le32(0x01020304));
    load_sys_cnt_trouble_state();
    EXPECT_EQ(sys_state_get_cnt_trb_st(), 0x01020304u);

    load_ic_offline_data_cfg();
    {
        auto ic = sys_cfg_get_ic_data_sync_cfg();
        // Without a file the sync value is -1, which keeps "never synchronised" apart from a real
        // value of 0.
        EXPECT_EQ(ic->syncVal, -1);
        EXPECT_EQ(ic->icDataNum, 0u);
    }
    // The file has a head of two 32-bit values, 42 and the count 2, followed by the two list
    // entries. Only the head is checked here.
    root_.write("/opt/smp86xx/config/icdata", le32(42) + le32(2) + le32(1111) + le32(2222));
    load_ic_offline_data_cfg();
    auto ic = sys_cfg_get_ic_data_sync_cfg();
    EXPECT_EQ(ic->syncVal, 42);
    EXPECT_EQ(ic->icDataNum, 2u);
}

TEST_F(RoomCfgTest, SensorTableAndCatalogue)
{
    envpara_table_cfg_Typedef t;
    std::memset(&t, 0, sizeof t);
    t.enableEnvpara = 1;
    // The count of 12 is above the limit and is cut to 8 when the file is loaded.
    t.envparaSensorNum = 12;
    // The four values are the maker, the row in its catalogue, the bus address and the baud rate
    // code. The catalogue supplies the rest, such as start register 500 and length 8 for this row.
    t.envparaCfg[0] = {1, 2, 5, 6};  // Renke row 2
    t.envparaCfg[1] = {4, 0, 7, 6};  // no such maker
    t.envparaCfg[2] = {0, 0, 9, 3};  // own sensor
    t.envparaCfg[3] = {2, 7, 1, 1};  // empty catalogue row
    root_.write("/opt/smp86xx/config/envParaBinCfg", bytes_of(t));
    load_env_para_cfg();
    EXPECT_EQ(cnt_get_envpara_cfg_table()->envparaSensorNum, 8);

    // The table is left uninitialised, so the zeros expected below show that the build clears rows
    // it cannot fill.
    tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM];
    // With a count of 4 the build uses entries 0 to 3, and row 4 must come out cleared.
    t.envparaSensorNum = 4;
    build_env_para_device_table(&t, table);
    EXPECT_EQ(table[0].manufacturer, 1);
    EXPECT_EQ(table[0].sensorType, 47);
    EXPECT_EQ(table[0].functionCode, 3);
    EXPECT_EQ(table[0].registerStartAddress, 500);
    EXPECT_EQ(table[0].registerLengh, 8);
    EXPECT_EQ(table[0].addrCode, 5);
    EXPECT_EQ(table[0].baudRate, 6);
    EXPECT_EQ(table[0].evenOddBit, 0);
    EXPECT_EQ(table[0].stopBit, 1);
    EXPECT_EQ(table[0].dataBit, 8);
    EXPECT_TRUE(table[0].data_parse == ModuleBusThirdEnvParaDeviceParse);
    // An unknown maker clears the row, address included, so the 7 configured for it does not come
    // through.
    EXPECT_EQ(table[1].functionCode, 0) << "cleared";
    EXPECT_EQ(table[1].addrCode, 0);
    EXPECT_EQ(table[2].sensorType, 475);
    EXPECT_EQ(table[2].registerStartAddress, 2);
    EXPECT_EQ(table[2].registerLengh, 7);
    EXPECT_EQ(table[3].functionCode, 0) << "empty row";
    EXPECT_EQ(table[4].addrCode, 0) << "beyond the sensor count";

    const struct {
        int maker, row;
        uint16_t types, start, len;
    } catalogue[] = {{1, 0, 8, 0, 2},    {1, 1, 32, 0, 1},  {1, 3, 7, 0, 7},     {1, 4, 16, 2, 1},
                     {1, 5, 479, 0, 10}, {1, 6, 131, 0, 3}, {2, 0, 475, 100, 8}, {3, 0, 511, 0, 11}};
    // Row 2 of maker 1 is missing from this list because table[0] has already checked it.
    for (const auto& c : catalogue) {
        const tEnvParaDeviceInfo& row = envparaDevList[c.maker][c.row];
        EXPECT_EQ(row.sensorType, c.types);
        EXPECT_EQ(row.registerStartAddress, c.start);
        EXPECT_EQ(row.registerLengh, c.len);
        EXPECT_EQ(row.functionCode, 3);
    }
}

TEST_F(RoomCfgTest, OpenApiAccountFileIsPrivate)
{
    tOpenApiAccountInfo a;
    std::memset(&a, 0, sizeof a);
    std::strcpy(a.account, "api");
    std::strcpy(a.signPass, "s3cret");
    a.signType = 1;
    save_open_api_account_cfg(&a);
    struct stat st;
    ASSERT_EQ(stat(root_.at("/opt/smp86xx/config/openApiAccountBinCfg").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(root_.read("/opt/smp86xx/config/openApiAccountBinCfg"), bytes_of(a));

    // An older file readable by all is made private when loaded.
    root_.write("/opt/smp86xx/config/openApiAccountBinCfg", bytes_of(a), 0644);
    // The load tightens the mode from 0644 to 0600, and the password must still be readable from
    // the record afterwards.
    load_open_api_account_cfg();
    ASSERT_EQ(stat(root_.at("/opt/smp86xx/config/openApiAccountBinCfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_STREQ(sys_cfg_get_open_api_account_info().signPass, "s3cret");
}

// The sensor decoders by maker and type, and the validity rule of the polling
// cycles.
#include <gtest/gtest.h>

#include <vector>

#include "app/cnt_ctrl_app/store/cfg_env_para.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies identity, register count and decoder from one row of the device list, so that a test goes
// through the row's own parser. The other fields stay zero.
tModuleBusRtuDeviceInfo entry(int maker, int row)
{
    tModuleBusRtuDeviceInfo d = {};
    const tEnvParaDeviceInfo& r = envparaDevList[maker][row];
    d.manufacturer = r.manufacturer;
    d.sensorType = r.sensorType;
    d.registerLengh = r.registerLengh;
    d.data_parse = r.data_parse;
    return d;
}

// Words W(0), W(2), ... as big-endian bytes.
Bytes words(std::initializer_list<uint16_t> w)
{
    Bytes b;
    for (uint16_t v : w) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    }
    return b;
}

class EnvParaTest : public ::testing::Test {
   protected:
    // Readings and cycle state are shared by the whole process. Cycles still open are ended until
    // their number is 0, and the restart makes the next cycle set the validity word at once,
    // whatever test ran before.
    void SetUp() override
    {
        sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
        while (env_para_cycle_number() != 0) env_para_cycle_end();
        env_para_cycle_restart();
    }
    static tThirdPartyEnvParaDevRepInfo decode(tModuleBusRtuDeviceInfo d, const Bytes& data)
    {
        // Cleared first, so a field the decoder does not store reads 0 afterwards. The parser
        // returns nothing here; its result is taken from the shared state.
        sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
        ModuleBusThirdEnvParaDeviceParse(&d, data.data(), static_cast<uint16_t>(data.size()));
        return sys_state_get_third_party_env_para_rep_info();
    }
    // One polling cycle in which the sensors deliver types.
    static uint32_t cycle(uint32_t types)
    {
        env_para_cycle_begin();
        // With types 0 nothing is stored, which stands for a cycle in which no sensor answered.
        // The word is read after the end of the cycle, because that is where it is settled.
        if (types != 0) env_para_store_readings(tThirdPartyEnvParaDevRepInfo{}, types);
        env_para_cycle_end();
        return sys_state_get_third_party_env_para_rep_info().infoValidF;
    }
};

TEST_F(EnvParaTest, RenkeSevenStoresHumidityTemperatureAndIlluminance)
{
    // The data of 01 03 0E ... 08 52.
    const Bytes data = {0x02, 0x92, 0x00, 0xFA, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x2C};
    // Opened before the decode, so that the types it delivers are counted in this cycle. The word
    // stays 0 until the cycle ends and then shows 7.
    env_para_cycle_begin();
    const tThirdPartyEnvParaDevRepInfo r = decode(entry(1, 3), data);
    // Humidity and temperature carry 0x4000 on top of the raw word: 0x0292 gives 0x4292 and 0x00FA
    // gives 0x40FA. The wider illuminance carries its mark in bit 31, so 0x012C gives 0x8000012C.
    EXPECT_EQ(static_cast<uint16_t>(r.humidityValue), 0x4292);
    EXPECT_EQ(static_cast<uint16_t>(r.temperatureValue), 0x40FA);
    EXPECT_EQ(r.illuValue, 0x8000012Cu);
    EXPECT_EQ(r.co2Value, 0u) << "not this sensor's";
    EXPECT_EQ(r.infoValidF, 0u) << "validity only by the cycle rule";
    env_para_cycle_end();
    EXPECT_EQ(sys_state_get_third_party_env_para_rep_info().infoValidF, 7u) << "bits 0 to 2 in the cycle's word";
}

TEST_F(EnvParaTest, EveryRowReadsItsLayout)
{
    struct Case {
        int maker, row;
        Bytes data;
        tThirdPartyEnvParaDevRepInfo want;  // infoValidF unused
    };
    const uint32_t M = 0x80000000;
    // The wanted values stand in field order: validity, temperature, humidity, illuminance, PM2.5,
    // CO2, noise, TVOC, CH2O, PM10. Some rows are scaled: in maker 3 the words 5000 and 2500
    // become 500 and 250 and the noise word 6 becomes 60, while in maker 1 row 6 the word 100
    // becomes 1230.
    const Case cases[] = {
        {1, 0, words({25, 0}), {0, 0, 0, 0, M | 25, 0, 0, 0, 0, 0}},  // PM2.5, two registers
        {1, 1, words({61}), {0, 0, 0, 0, 0, 0, M | 61, 0, 0, 0}},     // noise
        {1, 4, words({800}), {0, 0, 0, 0, 0, M | 800, 0, 0, 0, 0}},   // CO2
        {1,
         2,
         words({500, 250, 40, 35, 0, 0, 0x0001, 0x2345}),
         {0, 0x40FA, 0x41F4, M | 0x12345, M | 35, 0, M | 40, 0, 0, 0}},
        {1, 6, words({500, 250, 100}), {0, 0x40FA, 0x41F4, 0, 0, 0, 0, 0, M | 1230, 0}},
        {0,
         0,
         words({800, 3, 120, 35, 50, 250, 500}),
         {0, 0x40FA, 0x41F4, 0, M | 35, M | 800, 0, M | 120, M | 3, M | 50}},
        {2,
         0,
         words({25, 50, 35, 800, 120, 0, 50, 500}),
         {0, 0x40FA, 0x41F4, 0, M | 35, M | 800, 0, M | 120, M | 1, M | 50}},
        {1,
         5,
         words({35, 50, 500, 250, 0, 0x0001, 0x2345, 120, 800, 3}),
         {0, 0x40FA, 0x41F4, M | 0x12345, M | 35, M | 800, 0, M | 120, M | 3, M | 50}},
        {3,
         0,
         words({800, 120, 3, 35, 5000, 2500, 50, 0, 300, 0, 6}),
         {0, 0x40FA, 0x41F4, M | 300, M | 35, M | 800, M | 60, M | 120, M | 3, M | 50}},
    };
    for (const Case& c : cases) {
        const tThirdPartyEnvParaDevRepInfo r = decode(entry(c.maker, c.row), c.data);
        SCOPED_TRACE(testing::Message() << "maker " << c.maker << " row " << c.row);
        // Fields the sensor lacks are compared too, with 0, so a decoder that writes into another
        // sensor's field fails here.
        EXPECT_EQ(r.temperatureValue, c.want.temperatureValue);
        EXPECT_EQ(r.humidityValue, c.want.humidityValue);
        EXPECT_EQ(r.illuValue, c.want.illuValue);
        EXPECT_EQ(r.pm25Value, c.want.pm25Value);
        EXPECT_EQ(r.co2Value, c.want.co2Value);
        EXPECT_EQ(r.noiseValue, c.want.noiseValue);
        EXPECT_EQ(r.tvocValue, c.want.tvocValue);
        EXPECT_EQ(r.ch2oValue, c.want.ch2oValue);
        EXPECT_EQ(r.pm10Value, c.want.pm10Value);
    }
}

// The eighth word is divided by 1000 and cut to a whole number, but a value from 1 to 999 counts
// as 1: 999 gives 1, 2500 gives 2. A word of 0 still gets bit 31, which tells a measured zero from
// no reading.
TEST_F(EnvParaTest, SnlionFormaldehydeInWholeThousandsButOneBelow)
{
    const struct {
        uint16_t w14;
        uint32_t ch2o;
    } cases[] = {{0, 0}, {1, 1}, {500, 1}, {999, 1}, {1000, 1}, {2500, 2}};
    for (const auto& c : cases) {
        const tThirdPartyEnvParaDevRepInfo r = decode(entry(2, 0), words({0, 0, 0, 0, 0, 0, 0, c.w14}));
        EXPECT_EQ(r.ch2oValue, 0x80000000u | c.ch2o) << c.w14;
    }
}

TEST_F(EnvParaTest, DataNotMatchingTheRegistersOrTheRowStoresNothing)
{
    // Seven registers make 14 bytes, the one length this row accepts. The 12 and 16 byte blocks
    // below miss it by one register either way.
    const Bytes fourteen(14, 0x11);
    EXPECT_EQ(decode(entry(1, 3), Bytes(12, 0x11)).illuValue, 0u) << "C below 2 x registers";
    EXPECT_EQ(decode(entry(1, 3), Bytes(16, 0x11)).illuValue, 0u) << "C above";
    tModuleBusRtuDeviceInfo shortRegs = entry(1, 3);
    shortRegs.registerLengh = 2;  // C = 4 matches, but the row reads 14 bytes
    EXPECT_EQ(decode(shortRegs, Bytes(4, 0x11)).humidityValue, 0);
    tModuleBusRtuDeviceInfo otherMaker = entry(1, 3);
    otherMaker.manufacturer = eMODULE_BUS_MANUFACTURER_SNLION;  // type 7 of no other maker
    EXPECT_EQ(decode(otherMaker, fourteen).humidityValue, 0);
    // An empty cycle brings out marks left by the refused data. It is the first since the restart
    // in SetUp, so the word is set at its end and not two cycles later.
    env_para_cycle_begin();
    env_para_cycle_end();
    EXPECT_EQ(sys_state_get_third_party_env_para_rep_info().infoValidF, 0u) << "nothing marked";
}

// The first cycle belongs to the first group of three. The second group delivers 0, 4, 0: its OR
// of 4 replaces the old 1 at the third cycle, and stays until the third group, which delivers
// nothing, ends with 0.
TEST_F(EnvParaTest, FirstCycleSetsTheWordAtOnceThenGroupsOfThree)
{
    EXPECT_EQ(cycle(1), 1u) << "the first cycle at once";
    EXPECT_EQ(cycle(0), 1u) << "kept until the group ends";
    EXPECT_EQ(cycle(0), 1u) << "the group's OR";

    // Seen only in the second cycle of a group: valid through the next group.
    EXPECT_EQ(cycle(0), 1u);
    EXPECT_EQ(cycle(4), 1u);
    EXPECT_EQ(cycle(0), 4u);
    EXPECT_EQ(cycle(0), 4u);
    EXPECT_EQ(cycle(0), 4u);
    EXPECT_EQ(cycle(0), 0u) << "then no longer";

    // Sensors disabled and enabled again: the next cycle sets the word at once.
    env_para_cycle_restart();
    // The restart also begins a new group: 2, 0, 0 gives the OR 2, which the fourth cycle still
    // shows.
    EXPECT_EQ(cycle(2), 2u) << "at once again";
    EXPECT_EQ(cycle(0), 2u);
    EXPECT_EQ(cycle(0), 2u);
    EXPECT_EQ(cycle(0), 2u);
}

}  // namespace

/*
 * Turns the register data of RS485 sensors into environment readings and keeps the table of
 * configured devices. A reply is checked against the device's register count, decoded by the
 * layout for its sensor type and maker, and passed on to the live readings. The sensor type is
 * also the mask of quantities to store, so a layout has to fill what its type bits name. The
 * device table has its own mutex and is copied whole in both directions.
 */
#include "app/cnt_ctrl_app/store/module_bus_table.h"

#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/env_para_rep.h"

namespace {

std::mutex g_tableMutex;
tModuleBusRtuDeviceInfo moduleBusRtuDeviceTable[MODULE_BUS_RTU_DEVICE_NUM] = {};

constexpr uint32_t kMark16 = 0x4000;      // temperatures and humidities
constexpr uint32_t kMark32 = 0x80000000;  // the other quantities

// Reads a big-endian 16-bit register at byte offset i: bytes 0x01 0x2C give 300.
uint32_t W(const uint8_t* d, unsigned i)
{
    return static_cast<uint32_t>(d[i] << 8 | d[i + 1]);
}

uint32_t L(const uint8_t* d, unsigned i)
{
    // Each byte is widened before the shift; a plain uint8_t would become a signed int, and a set
    // top bit would run into its sign.
    return static_cast<uint32_t>(d[i]) << 24 | static_cast<uint32_t>(d[i + 1]) << 16 |
           static_cast<uint32_t>(d[i + 2]) << 8 | d[i + 3];
}

int16_t v16(uint32_t v)
{
    // A value of 250 becomes 16634 (0x40FA). Small negative values in two's complement already
    // have this bit set, so -5 stays -5.
    return static_cast<int16_t>(static_cast<uint16_t>(v | kMark16));
}

uint32_t v32(uint32_t v)
{
    // The mark takes the top bit and leaves 31 for the value: 300 becomes 0x8000012C.
    return v | kMark32;
}

// Fills r from the data of one row; the bytes the row reads (0: no row).
unsigned decode_row(uint16_t type, uint8_t maker, const uint8_t* d, unsigned len, tThirdPartyEnvParaDevRepInfo& r)
{
    const bool renke = maker == eMODULE_BUS_MANUFACTURER_RENKE;
    // need: the bytes the row reads; nothing is read before the check.
    auto covers = [len](unsigned need) { return len >= need ? need : 0u; };
    // Types with a single quantity, all sent as one register.
    if (renke && (type == 4 || type == 8 || type == 16 || type == 32)) {
        if (!covers(2)) return 0;
        const uint32_t v = v32(W(d, 0));
        if (type == 4) r.illuValue = v;
        if (type == 8) r.pm25Value = v;
        if (type == 16) r.co2Value = v;
        if (type == 32) r.noiseValue = v;
        return 2;
    }
    if (renke && type == 7) {
        // Bytes 4 to 11 lie within the checked length but are not used.
        if (!covers(14)) return 0;
        r.humidityValue = v16(W(d, 0));
        r.temperatureValue = v16(W(d, 2));
        r.illuValue = v32(W(d, 12));
        return 14;
    }
    if (renke && type == 47) {
        if (!covers(16)) return 0;
        r.humidityValue = v16(W(d, 0));
        r.temperatureValue = v16(W(d, 2));
        r.noiseValue = v32(W(d, 4));
        r.pm25Value = v32(W(d, 6));
        // The illuminance takes two registers, bytes 12 to 15, hence the 16 bytes needed.
        r.illuValue = v32(L(d, 12));
        return 16;
    }
    if (renke && type == 131) {
        if (!covers(6)) return 0;
        r.humidityValue = v16(W(d, 0));
        r.temperatureValue = v16(W(d, 2));
        // Multiplies before dividing to keep the fraction's effect: 7 gives 861 / 10 = 86. The
        // largest register value, 65535, still fits in 32 bits.
        r.ch2oValue = v32(W(d, 4) * 123 / 10);
        return 6;
    }
    if (type == 475 && maker == eMODULE_BUS_MANUFACTURER_TARVO) {
        if (!covers(14)) return 0;
        r.co2Value = v32(W(d, 0));
        r.ch2oValue = v32(W(d, 2));
        r.tvocValue = v32(W(d, 4));
        r.pm25Value = v32(W(d, 6));
        r.pm10Value = v32(W(d, 8));
        r.temperatureValue = v16(W(d, 10));
        r.humidityValue = v16(W(d, 12));
        return 14;
    }
    if (type == 475 && maker == eMODULE_BUS_MANUFACTURER_SNLION) {
        if (!covers(16)) return 0;
        // Scaled up by ten: 235 becomes 2350. The cut to 16 bits in v16() keeps negatives right:
        // 0xFFFB (-5) times ten ends as -50.
        r.temperatureValue = v16(10 * W(d, 0));
        r.humidityValue = v16(10 * W(d, 2));
        r.pm25Value = v32(W(d, 4));
        r.co2Value = v32(W(d, 6));
        r.tvocValue = v32(W(d, 8));
        r.pm10Value = v32(W(d, 12));
        const uint32_t ch2o = W(d, 14);
        // Divides by 1000 but keeps a small reading from vanishing: 0 gives 0, 1 to 999 give 1,
        // and 2500 gives 2.
        r.ch2oValue = v32(ch2o >= 1 && ch2o <= 999 ? 1 : ch2o / 1000);
        return 16;
    }
    if (renke && type == 479) {
        if (!covers(20)) return 0;
        r.pm25Value = v32(W(d, 0));
        r.pm10Value = v32(W(d, 2));
        r.humidityValue = v16(W(d, 4));
        r.temperatureValue = v16(W(d, 6));
        r.illuValue = v32(L(d, 10));
        r.tvocValue = v32(W(d, 14));
        r.co2Value = v32(W(d, 16));
        r.ch2oValue = v32(W(d, 18));
        return 20;
    }
    if (type == 511 && maker == eMODULE_BUS_MANUFACTURER_DATATELLIT) {
        if (!covers(22)) return 0;
        r.co2Value = v32(W(d, 0));
        r.tvocValue = v32(W(d, 2));
        r.ch2oValue = v32(W(d, 4));
        r.pm25Value = v32(W(d, 6));
        // Scaled down by ten, dropping the remainder: 4557 becomes 455.
        r.humidityValue = v16(W(d, 8) / 10);
        r.temperatureValue = v16(W(d, 10) / 10);
        r.pm10Value = v32(W(d, 12));
        r.illuValue = v32(W(d, 16));
        // Scaled up by ten, so 45 becomes 450; the 32-bit result cannot overflow from one
        // register.
        r.noiseValue = v32(10 * W(d, 20));
        return 22;
    }
    // No layout for this type and maker: the caller then stores nothing and marks nothing as
    // delivered.
    return 0;
}

}  // namespace

void ModuleBusThirdEnvParaDeviceParse(tModuleBusRtuDeviceInfo* p_device, const uint8_t* p_dat, uint16_t dat_len)
{
    if (p_device == nullptr || p_dat == nullptr) return;
    // A register is two bytes, so seven registers need exactly 14. Replies of another length are
    // dropped before decoding.
    if (dat_len != 2u * p_device->registerLengh) return;
    tThirdPartyEnvParaDevRepInfo r = {};
    if (decode_row(p_device->sensorType, p_device->manufacturer, p_dat, dat_len, r) == 0) return;
    // Type 7, for example, selects bits 1, 2 and 4, so the fields that its layout left at zero do
    // not overwrite live values.
    env_para_store_readings(r, p_device->sensorType);
}

// table must hold MODULE_BUS_RTU_DEVICE_NUM entries, as the copy is always of the full table. A
// null pointer leaves the current one in place.
void sys_state_set_module_bus_rtu_device_table(const tModuleBusRtuDeviceInfo* table)
{
    if (table == nullptr) return;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    memcpy(moduleBusRtuDeviceTable, table, sizeof moduleBusRtuDeviceTable);
}

// Gives the caller a snapshot; later changes to the table do not show in it.
void sys_state_get_module_bus_rtu_device_table(tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM])
{
    if (table == nullptr) return;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    memcpy(table, moduleBusRtuDeviceTable, sizeof moduleBusRtuDeviceTable);
}

/*
 * Holds a table of settings writers, each with the files it writes, a function that stores image 0
 * or 1 and, where there is one, a loader that returns what it took as a string. Most entries fill
 * a record with one repeated byte, hand it to a save function, and later load it and copy the
 * record's memory into the string. The kill test compares files and strings with those of the two
 * images, so the images must differ in both. The driver and the test reach the table through
 * find_writer(), and the test also walks it through writers().
 */
#include "tests/powercut/writers.h"

#include <crypt.h>
#include <json-c/json.h>

#include <cstring>

#include "app/cnt_ctrl_app/lan/json_side_files.h"
#include "app/cnt_ctrl_app/lan/settings_rx.h"
#include "app/cnt_ctrl_app/lan/vlan_cfg.h"
#include "app/cnt_ctrl_app/lan/web_passwd.h"
#include "app/cnt_ctrl_app/server/cfg_json_misc.h"
#include "app/cnt_ctrl_app/server/cfg_json_port.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/rf_mode_name_file.h"
#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"
#include "app/cnt_ctrl_app/store/srv_rf_cfg_json.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/records/record_file.h"
#include "lib/records/records.h"

namespace powercut {
namespace {

// Image i of a record: every byte i + 1 (small values, valid for counts).
template <typename T>
T image(int i)
{
    // Image 0 is all 1 bytes and image 1 all 2 bytes, so a 16-bit field reads 0x0101 or 0x0202.
    // Neither has a zero byte, so a zeroed record cannot pass for an image. T must be a plain
    // record, because memset overwrites everything in it.
    T t;
    std::memset(&t, i + 1, sizeof t);
    return t;
}

// The length is given, so zero bytes do not end the string. Two results are equal only if all
// bytes of the object are, padding included.
template <typename T>
std::string raw(const T& t)
{
    return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

// A JSON text, parsed, handed to f, released.
template <typename F>
void with_json(const char* text, F f)
{
    // f only borrows the object: the reference is dropped after the call, so whatever f wants to
    // keep it must copy or take its own reference to.
    json_object* o = json_tokener_parse(text);
    f(o);
    json_object_put(o);
}

const char* const kLogoSync = "/opt/smp86xx/config/logoPicSync";
const char* const kPasswd = "/opt/smp86xx/usr/etc/boa/www.passwd";
const char* const kAirModelJson = "/opt/smp86xx/config/rfAirModelJsonCfg";

// The index is the image number: the web_passwd writer sets entry i, and passwd_image() returns
// the entry that matches.
const char* const kPasswords[2] = {"alpha1", "bravo2"};

// "admin:<hash>\n" of either password, as the web server checks it.
int passwd_image(const std::string& bytes)
{
    // Eight bytes is the least that can hold the six of "admin:", one of a hash and the newline. A
    // line cut short fails here or at the hash comparison.
    if (bytes.size() < 8 || bytes.compare(0, 6, "admin:") != 0 || bytes.back() != '\n') return -1;
    // The 7 taken off are the six of the prefix and the newline.
    const std::string hash = bytes.substr(6, bytes.size() - 7);
    crypt_data data;
    // crypt_r needs its work area cleared before the first use.
    std::memset(&data, 0, sizeof data);
    for (int i = 0; i < 2; ++i) {
        // The stored hash serves as the setting: crypt_r takes the method and salt from it, so the
        // right password gives the same string again, whatever the salt. The null check covers a
        // hash that crypt_r refuses.
        const char* h = crypt_r(kPasswords[i], hash.c_str(), &data);
        if (h != nullptr && hash == h) return i;
    }
    return -1;
}

// Each entry gives name, files, write, load and classify in that order. A null load means the test
// looks only at the files; a classify left out is null, and the test then compares the files'
// bytes with the two images. Names must be unique, since find_writer() returns the first match and
// the test names its cases after them.
const std::vector<Writer> kWriters = {
    {"main_cfg",
     {REC_PATH_DEVCFG, REC_PATH_VAR_CONFIG},
     [](int i) {
         // save_config() takes no argument, so the record has to be put in place with
         // set_sys_cfg() first. Both files of this entry are checked after each kill.
         central_ctrl_cfg c = image<central_ctrl_cfg>(i);
         set_sys_cfg(&c);
         save_config();
     },
     [] {
         load_config();
         return raw(sys_cfg_get_sys_cfg_copy());
     }},
    {"first_prj",
     {REC_PATH_FIRST_PRJ},
     [](int i) {
         cnt_projector_cfg c = image<cnt_projector_cfg>(i);
         save_first_prj_cfg(&c);
     },
     [] {
         load_first_prj_cfg();
         return raw(*sys_cfg_get_first_projector_cfg());
     }},
    {"hdbt_prj",
     {REC_PATH_HDBT_PRJ},
     [](int i) {
         cnt_projector_cfg c = image<cnt_projector_cfg>(i);
         save_hdbt_prj_cfg(&c);
     },
     [] {
         load_hdbt_prj_cfg();
         return raw(*sys_cfg_get_hdbt_cfg());
     }},
    // The settings receiver stores the two projector records itself.
    {"rx_first_prj",
     {REC_PATH_FIRST_PRJ},
     [](int i) {
         // The message is one type byte followed by the record. It is copied in with memcpy
         // because d + 1 need not be aligned for the struct.
         uint8_t d[1 + sizeof(cnt_projector_cfg)];
         d[0] = CNT_CGI_MSG_TYPE_SET_FIRST_PROJECTOR_CFG;
         cnt_projector_cfg c = image<cnt_projector_cfg>(i);
         std::memcpy(d + 1, &c, sizeof c);
         ProcessCgiInfo(d, sizeof d);
     },
     [] {
         load_first_prj_cfg();
         return raw(*sys_cfg_get_first_projector_cfg());
     }},
    {"rx_hdbt_prj",
     {REC_PATH_HDBT_PRJ},
     [](int i) {
         uint8_t d[1 + sizeof(cnt_projector_cfg)];
         // Only the type byte differs from the message above; it sends the same kind of record to
         // the other file.
         d[0] = CNT_CGI_MSG_TYPE_SET_HDBT_CFG;
         cnt_projector_cfg c = image<cnt_projector_cfg>(i);
         std::memcpy(d + 1, &c, sizeof c);
         ProcessCgiInfo(d, sizeof d);
     },
     [] {
         load_hdbt_prj_cfg();
         return raw(*sys_cfg_get_hdbt_cfg());
     }},
    {"sys_adv",
     {REC_PATH_SYS_ADV},
     [](int i) {
         cnt_sys_adv_cfg c = image<cnt_sys_adv_cfg>(i);
         save_sys_adv_cfg(&c);
     },
     [] {
         load_sys_adv_cfg();
         return raw(sys_cfg_get_adv_cfg_copy());
     }},
    {"rf_link",
     {REC_PATH_RF_LINK},
     [](int i) {
         cnt_rf_link_cfg c = image<cnt_rf_link_cfg>(i);
         save_rf_link_cfg(&c);
     },
     [] {
         load_rf_link_cfg();
         return raw(*sys_cfg_get_rf_link_cfg());
     }},
    {"third_rec",
     {REC_PATH_THIRD_REC},
     [](int i) {
         cnt_rec_dev_cfg c = image<cnt_rec_dev_cfg>(i);
         save_sys_third_rec_cfg(&c);
     },
     [] {
         load_sys_third_rec_cfg();
         return raw(*sys_cfg_get_third_rec_cfg());
     }},
    {"rtsp_url",
     {REC_PATH_RTSP_URL},
     [](int i) { save_sys_third_rec_rtsp_url(i == 0 ? "rtsp://10.0.0.1/a" : "rtsp://10.0.0.2:8554/live/b"); },
     [] {
         // The text is loaded into the object that third_rec also uses, but it has a file of its
         // own, so only this field is compared.
         load_sys_third_rec_rtsp_url();
         return raw(sys_cfg_get_third_rec_cfg()->rtsp_url);
     }},
    {"rec_cfg",
     {REC_PATH_REC_CFG},
     [](int i) {
         record_cfg c = image<record_cfg>(i);
         set_rec_cfg(&c);
     },
     [] {
         // The file is read straight into a local record. It starts as zeros, so bytes the read
         // does not set differ from both fill values.
         record_cfg c{};
         record_file_read(REC_PATH_REC_CFG, &c, sizeof c);
         return raw(c);
     }},
    {"third_aud",
     {REC_PATH_THIRD_AUD},
     [](int i) {
         third_aud_dev_cfg c = image<third_aud_dev_cfg>(i);
         save_third_aud_dev_cfg(&c);
     },
     [] {
         load_third_aud_dev_cfg();
         return raw(*sys_get_third_aud_dev_cfg());
     }},
    {"mic_5g",
     {REC_PATH_5G_MIC},
     [](int i) {
         cnt_5g_mic_cfg c = image<cnt_5g_mic_cfg>(i);
         save_sys_5g_mic_cfg(&c);
     },
     [] {
         load_sys_5g_mic_cfg();
         return raw(*sys_get_5g_mic_cfg());
     }},
    {"net",
     {REC_PATH_NET},
     [](int i) {
         net_param c = image<net_param>(i);
         set_net_param_cfg(&c);
     },
     [] {
         load_net_cfg();
         return raw(*sys_state_get_net_info_config());
     }},
    {"vlan_bin",
     {REC_PATH_VLAN},
     [](int i) {
         srv_vlan_config c = image<srv_vlan_config>(i);
         save_sys_vlan_cfg(&c);
     },
     [] {
         // This loader fills a record of the caller instead of one reached through a getter.
         srv_vlan_config c{};
         load_sys_vlan_cfg(&c);
         return raw(c);
     }},
    {"pclink",
     {REC_PATH_PCLINK},
     [](int i) {
         pclink_cfg c = image<pclink_cfg>(i);
         save_linkage_pc_cfg(&c);
     },
     [] {
         load_linkage_pc_cfg();
         return raw(*sys_cfg_get_pc_linkage_cfg());
     }},
    {"power_intf",
     {REC_PATH_POWER_INTF},
     [](int i) {
         cnt_power_interface_cfg c = image<cnt_power_interface_cfg>(i);
         save_power_interface_cfg(&c);
     },
     [] {
         load_power_interface_cfg();
         return raw(*sys_cfg_get_power_interface_cfg());
     }},
    {"shield_state",
     {REC_PATH_SHIELD_STATE},
     [](int i) { save_shield_device_state(static_cast<uint8_t>(i)); },
     [] {
         // The state written is the image number itself, 0 or 1, not a filled record.
         load_shield_device_state();
         return raw(sys_cfg_get_shield_device_state());
     }},
    {"ext_io",
     {REC_PATH_EXT_IO},
     [](int i) {
         central_ext_io_cfg c = image<central_ext_io_cfg>(i);
         save_ext_io_cfg(&c);
     },
     [] {
         load_ext_io_cfg();
         return raw(*sys_cfg_get_ext_io_cfg());
     }},
    {"smart_class",
     {REC_PATH_SMART_CLASS},
     [](int i) {
         cnt_smart_class_cfg c = image<cnt_smart_class_cfg>(i);
         save_smart_class_cfg(&c);
     },
     [] {
         load_smart_class_cfg();
         return raw(*sys_cfg_get_smart_class_cfg());
     }},
    {"state",
     {REC_PATH_STATE},
     [](int i) {
         {
             // The block ends this guard before the next one is asked for, and the second block
             // does the same before save_system_state() runs.
             auto g = sys_state_get_rf_dev_ctrl();
             std::memset(&*g, i + 1, sizeof *g);
         }
         {
             auto g = sys_state_get_rf_dev_last_valid_ctrl();
             // The fill is 3 or 4 here against 1 or 2 above. The loaded string is thus 1s then 3s,
             // or 2s then 4s, and a mix of the two images or swapped arrays matches neither.
             std::memset(&*g, i + 3, sizeof *g);
         }
         // The volume, 10 or 11, makes the images differ further, but the loader's string does not
         // include it.
         sys_state_set_audio_vol(static_cast<uint8_t>(10 + i));
         save_system_state();
     },
     [] {
         load_system_state();
         // One guard at a time: both arrays share one lock.
         std::string out = raw(*sys_state_get_rf_dev_ctrl());
         // The first guard was a temporary that ended with its statement. Joining both calls in
         // one expression would keep it alive while the second is taken.
         return out + raw(*sys_state_get_rf_dev_last_valid_ctrl());
     }},
    {"offline_table",
     {REC_PATH_OFFLINE_TABLE},
     [](int i) {
         tOfflineEnableTable t[OFFLINE_TABLE_NUM];
         std::memset(t, i + 1, sizeof t);
         offline_ctrl_table_update(t);
     },
     [] {
         load_offline_ctrl_table();
         // The getter copies the table out, so the string is made from a local array; sizeof t
         // covers all OFFLINE_TABLE_NUM entries.
         tOfflineEnableTable t[OFFLINE_TABLE_NUM];
         sys_cfg_get_offline_ctrl_table(t);
         return std::string(reinterpret_cast<const char*>(t), sizeof t);
     }},
    {"trouble_state",
     {REC_PATH_TROUBLE_ST},
     [](int i) { save_sys_cnt_trouble_state(0x11 + i); },
     [] {
         // The two states are 0x11 and 0x12.
         load_sys_cnt_trouble_state();
         return raw(sys_state_get_cnt_trb_st());
     }},
    {"env_para",
     {REC_PATH_ENV_PARA},
     [](int i) {
         envpara_table_cfg_Typedef c = image<envpara_table_cfg_Typedef>(i);
         save_env_para_cfg(&c);
     },
     [] {
         load_env_para_cfg();
         return raw(*cnt_get_envpara_cfg_table());
     }},
    {"chann_name",
     {REC_PATH_CHANN_NAME},
     [](int i) {
         tChannNameConfig c = image<tChannNameConfig>(i);
         save_chann_name_cfg(&c);
     },
     [] {
         load_chann_name_cfg();
         return raw(*sys_state_get_chann_name_config());
     }},
    {"pic_upgrade",
     {REC_PATH_PIC_UPGRADE},
     [](int i) {
         tMqttLogoPicUpgrade c = image<tMqttLogoPicUpgrade>(i);
         save_pic_upgrade_cfg(&c);
     },
     [] {
         load_pic_upgrade_cfg();
         return raw(*sys_state_get_pic_upgrade_config());
     }},
    {"ic_data",
     {REC_PATH_IC_DATA},
     [](int i) {
         // The parser is the writer here, as no separate save is called. One image lists its cards
         // as numbers and the other as strings, so both forms are driven.
         with_json(i == 0 ? R"({"syncValue":7,"data":[1001,1002,1003]})" : R"({"syncValue":8,"data":["42","43"]})",
                   [](json_object* o) { ParseSrvIcDataCfgJson(o); });
     },
     [] {
         load_ic_offline_data_cfg();
         auto g = sys_cfg_get_ic_data_sync_cfg();
         // Only the sync value and the count are compared, not the cards. The texts differ in
         // both: 7 with three cards, 8 with two.
         return raw(g->syncVal) + raw(g->icDataNum);
     }},
    {"lan_ic_list",
     {"/opt/smp86xx/icdata"},
     [](int i) {
         // Image 0 passes all three cards and image 1 only the first, so the count is what tells
         // them apart.
         const uint32_t cards[] = {1001, 1002, 1003};
         save_lan_ic_list(cards, i == 0 ? 3 : 1);
     },
     [] {
         uint32_t head[2] = {};
         const long n = record_file_read("/opt/smp86xx/icdata", head, sizeof head);
         // Only the first two 32-bit words are read. A shorter read gives "refused", seven
         // characters, which can never equal an eight-byte head; the test's byte comparison covers
         // the rest of the file.
         return n == static_cast<long>(sizeof head) ? raw(head) : std::string("refused");
     }},
    {"open_api_account",
     {REC_PATH_OPEN_API_ACCOUNT},
     [](int i) {
         tOpenApiAccountInfo c = image<tOpenApiAccountInfo>(i);
         save_open_api_account_cfg(&c);
     },
     [] {
         load_open_api_account_cfg();
         return raw(sys_cfg_get_open_api_account_info());
     }},
    {"huawei_screen",
     {REC_PATH_HUAWEI_SCREEN},
     [](int i) {
         huaWeiScreenCfgInfo_t c = image<huaWeiScreenCfgInfo_t>(i);
         // The function gets a bare byte pointer without a length, so a whole
         // huaWeiScreenCfgInfo_t has to stand behind it.
         save_huawei_screen_cfg(reinterpret_cast<const uint8_t*>(&c));
     },
     [] {
         load_huawei_screen_cfg();
         return raw(sys_cfg_get_huawei_screen_cfg());
     }},
    // JSON side files only the web pages read (no loader here).
    {"rf_link_json",
     {REC_PATH_RF32_LINK_JSON, REC_PATH_RF_LINK_JSON},
     [](int i) {
         // One call produces both files from one record. A kill can fall between them, so the test
         // judges each file by itself and they may hold different images.
         cnt_rf_link_cfg c = image<cnt_rf_link_cfg>(i);
         ParseRfLinkCfgToJson(&c);
     },
     nullptr},
    {"env_para_json",
     {REC_PATH_ENV_PARA_JSON},
     [](int i) {
         envpara_table_cfg_Typedef c = image<envpara_table_cfg_Typedef>(i);
         ParseSrvSensorsCfgToJson(&c);
     },
     nullptr},
    {"mic_para_json",
     {REC_PATH_MIC_PARA_JSON},
     [](int i) {
         cnt_5g_mic_cfg c = image<cnt_5g_mic_cfg>(i);
         ParseSrv5gMicCfgToJson(&c);
     },
     nullptr},
    {"vlan_json",
     {REC_PATH_VLAN_JSON},
     [](int i) {
         // The table is 24 + 12 = 36 bytes, all 1 or all 2. The call passes no length, so keep the
         // size in step with what the function reads.
         uint8_t table[24 + 6 * 2];
         std::memset(table, i + 1, sizeof table);
         ParseSrvVlanCfgToJson(static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), table);
     },
     nullptr},
    {"rf_dev_name",
     {"/opt/smp86xx/rfdevName"},
     [](int i) {
         tRfDevName n{};
         // Only the letters are copied, 4 or 7 of them, and nameLen below must match. The zeroed
         // record supplies the bytes after them.
         std::memcpy(n.name, i == 0 ? "lamp" : "curtain", i == 0 ? 4 : 7);
         n.nameLen = i == 0 ? 4 : 7;
         n.devType = static_cast<uint32_t>(i + 1);
         // The name goes into entry 0 of the map in memory first, because save_rf_dev_name_map()
         // takes no argument.
         sys_state_set_rf_dev_name(0, &n);
         save_rf_dev_name_map();
     },
     [] {
         load_rf_dev_name_map();
         return raw(*sys_state_get_rf_dev_name_map());
     }},
    {"rf_air_model",
     {"/opt/smp86xx/rfAirModelCfg"},
     [](int i) {
         tRfAirModelCfg c{};
         // The sync value, 1 or 2, changes along with the name; the rest of the record is zero in
         // both images.
         c.syncVal = i + 1;
         std::strcpy(c.airModelName1, i == 0 ? "cool" : "heat");
         save_rf_air_model_name_cfg(&c);
     },
     [] {
         load_rf_air_model_name_cfg();
         return raw(*sys_cfg_get_air_model_name_cfg());
     }},
    {"rf_air_model_json",
     {kAirModelJson},
     [](int i) {
         tRfDevCfg c;
         // Everything but the two names is zero. The loader clears its record the same way, so
         // what the file does not supply compares equal.
         std::memset(&c, 0, sizeof c);
         std::strcpy(c.modeCfg.airModelName1, i == 0 ? "cool" : "dry");
         std::strcpy(c.modeCfg.airModelName2, i == 0 ? "fan" : "auto");
         ParseSrvRfModeNameCfgToJson(&c);
     },
     [] {
         tRfDevCfg c;
         std::memset(&c, 0, sizeof c);
         // A nonzero result means the file was not taken; "refused" matches neither image, so the
         // test fails on it.
         if (LoadRfModelNameCfgJson(&c) != 0) return std::string("refused");
         return raw(c.modeCfg);
     }},
    {"third_rf_json",
     {"/opt/smp86xx/config/thirdRfDeviceCfgJson"},
     [](int i) {
         with_json(i == 0 ? R"({"iots":[{"id":1,"name":"fan"}]})" : R"({"iots":[{"id":2},{"id":3}]})",
                   [](json_object* o) { ParseSrvDevIotCfgJson(o); });
     },
     [] {
         bool truncated = false;
         const std::string text = load_cfg_from_file("/opt/smp86xx/config/thirdRfDeviceCfgJson", &truncated);
         json_object* o = json_tokener_parse(text.c_str());
         // The text counts as loaded only if it was read in full and parses as JSON; the loaded
         // value is then the text itself.
         const bool ok = !truncated && o != nullptr;
         // json_object_put accepts null, so a failed parse needs no branch.
         json_object_put(o);
         return ok ? text : std::string("refused");
     }},
    {"rs485_json",
     {RS485_SERIAL_PORT_JSON_FILE},
     [](int i) {
         with_json(i == 0 ? R"({"config":[{"verifySerialOddEven":1,"dataBit":8,"stopBit":1,"baudRate":5}]})"
                          : R"({"config":[{"verifySerialOddEven":2,"dataBit":7,"stopBit":2,"baudRate":9}]})",
                   [](json_object* o) {
                       // The parser needs somewhere to put the values, but p is dropped: the test
                       // looks at the file the call leaves.
                       SerialPortCfgInfo p{};
                       ParseSrvSerialPortCfgJson(o, &p);
                   });
     },
     [] {
         SerialPortCfgInfo p{};
         LoadSerialPortJson(&p);
         return raw(p);
     }},
    // The logo's sync value has no writer of its own outside the download.
    {"logo_sync",
     {kLogoSync},
     [](int i) {
         // The values are 0x1000 and 0x1001, so the files differ in a single byte.
         const uint32_t v = 0x1000u + static_cast<uint32_t>(i);
         record_file_write(kLogoSync, &v, sizeof v);
     },
     [] {
         uint32_t v = 0;
         // The value is accepted only if all four bytes were read.
         return record_file_read(kLogoSync, &v, sizeof v) == static_cast<long>(sizeof v) ? raw(v)
                                                                                         : std::string("refused");
     }},
    // Each password change draws a new salt: the harness tells the two
    // images apart by the password the line holds.
    {"web_passwd",
     {kPasswd},
     [](int i) {
         // The record is zeroed, so only the password differs between images. With no loader,
         // passwd_image() alone decides which password the file holds.
         tSvcResetPasswdMsg m{};
         std::strcpy(m.password, kPasswords[i]);
         procResetWebPasswdCmd(&m);
     },
     nullptr,
     passwd_image},
};

}  // namespace

// The table is constant and lives as long as the program, so references and pointers into it stay
// valid.
const std::vector<Writer>& writers()
{
    return kWriters;
}

// The name must match exactly. An unknown name gives null, which callers have to check before use.
const Writer* find_writer(const std::string& name)
{
    for (const Writer& w : kWriters)
        if (name == w.name) return &w;
    return nullptr;
}

}  // namespace powercut

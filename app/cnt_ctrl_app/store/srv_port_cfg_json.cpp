/*
 * Reads RS485 line settings from JSON into a SerialPortCfgInfo. LoadSerialPortJson fetches the
 * side file's text, parses it and passes the tree to ParseDevSerialPortJson, which walks the
 * "config" array. Where nothing usable is read the struct keeps its earlier values, so the caller
 * should fill in defaults first.
 */
#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"

#include <cstdio>
#include <string>

#include "app/cnt_ctrl_app/store/json_fields.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "lib/sys_services/sys_services.h"

int ParseDevSerialPortJson(json_object* obj, SerialPortCfgInfo* portInfo)
{
    if (obj == nullptr || portInfo == nullptr) return -1;
    json_object* config = json_array_member(obj, "config");
    if (config == nullptr) {
        PrintErrorLine("get serialPort config obj error\n");
        return -1;
    }
    // Pairs each key with the member it fills, so one loop reads and checks all four values.
    struct Field {
        const char* key;
        uint8_t SerialPortCfgInfo::*member;
    };
    static const Field fields[] = {
        {"verifySerialOddEven", &SerialPortCfgInfo::verifySerialOddEven},
        {"dataBit", &SerialPortCfgInfo::dataBit},
        {"stopBit", &SerialPortCfgInfo::stopBit},
        {"baudRate", &SerialPortCfgInfo::baudRate},
    };
    size_t n = json_object_array_length(config);
    for (size_t i = 0; i < n; ++i) {
        json_object* item = json_object_array_get_idx(config, i);
        // A null element is skipped, whereas an element lacking a key ends the read with -1.
        if (item == nullptr) continue;
        // An incomplete entry changes nothing.
        SerialPortCfgInfo entry = *portInfo;
        for (const Field& f : fields) {
            int32_t v = 0;
            if (!json_int_member(item, f.key, &v)) {
                PrintErrorLine("get %s obj error\n", f.key);
                // Entries applied in earlier rounds stay in portInfo despite the -1.
                return -1;
            }
            // Only the low 8 bits are kept: 256 would be stored as 0.
            entry.*f.member = static_cast<uint8_t>(v);
        }
        *portInfo = entry;
    }
    return 0;
}

void LoadSerialPortJson(SerialPortCfgInfo* portInfo)
{
    if (portInfo == nullptr) return;
    std::string text = load_cfg_from_file(RS485_SERIAL_PORT_JSON_FILE);
    // json-c also returns a null pointer for the text "null", so without this test absent settings
    // would be logged as a parse error.
    if (text == "null") return;
    json_object* obj = json_tokener_parse(text.c_str());
    if (obj == nullptr) {
        PrintErrorLine("can't get parsed json object in function:%s\n", "LoadSerialPortJson");
        return;
    }
    if (ParseDevSerialPortJson(obj, portInfo) != 0) {
        PrintErrorLine("ParseDevSerialPortJson in function:%s\n", "LoadSerialPortJson");
    }
    json_object_put(obj);
}

/*
 * Turns stored serial settings into their JSON form and, for the data-bit codes, back again.
 */
#include "app/cnt_ctrl_app/server/cfg_json_cmd.h"

#include "app/cnt_ctrl_app/store/json_fields.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

bool json_add_cmd(json_object* obj, const char* key, const uint8_t* slot)
{
    char text[2 * REC_CMD_SLOT_32 + 1] = {};
    covert_rec_cmd_to_string(slot, text, REC_CMD_SLOT_32 - 1);
    return json_add_text(obj, key, text, sizeof text);
}

uint8_t data_bit_to_json(uint8_t code)
{
    if (code == 0) return 1;
    if (code == 1) return 0;
    return code;
}

uint8_t data_bit_from_json(int32_t value)
{
    // Codes 0 and 1 survive a round trip: 0 goes out as 1 and returns as 0.
    return value != 0 ? 0 : 1;
}

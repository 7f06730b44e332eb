/*
 * Pure bit tests on one byte: 0x0A is a mode command, 0x08 is not.
 */
#include "app/cnt_ctrl_app/store/rf_cmd.h"

eOsBool RfDevCmdSuportLocalAct(uint8_t cmd)
{
    return (cmd & 0x40) != 0 ? eOS_TRUE : eOS_FALSE;
}

eOsBool IsValidRfAirModeCmd(uint8_t cmd)
{
    return (cmd & 0x08) != 0 && (cmd & 0x07) != 0 ? eOS_TRUE : eOS_FALSE;
}

// The "DevStatusUpdate" message in its three forms: full, partial (by report
// mask) and link. Each builder returns a new object the caller releases, or
// null when the JSON library cannot allocate (nothing half-built is returned).
// The full and partial forms are written as text first (the publishers send
// that text as it is); their objects are that text parsed.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/report_types.h"

// Every part of the state.
json_object* GenDevStKeepAliveToSrvJson();
std::string GenDevStKeepAliveToSrvText();
// The common head and the parts chosen by stMask (eDEV_ST_REP_TYPE_* bits).
json_object* GenDevStateJson(uint32_t stMask);
std::string GenDevStateText(uint32_t stMask);
// How many state texts (full or partial) were built since start.
uint64_t DevStateTextsBuilt();
// Whether the server is online, and its address; prints the text.
json_object* GenDevOnlineJson();

// "micChargeStub": null when the stand never reported (state 0, id 0).
json_object* GenChargeStubStJson();
// "onlineMicphone": the charging and in-use microphones, in slot order.
json_object* GenMicphoneStJson();
// "elecClockStateList": one entry for the electric clock.
json_object* GenEleClockStateJson();

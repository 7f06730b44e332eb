// Conference screens' web interface: login (session cookie, CSRF token), web
// commands and the parse of their answers. Called by the screen task only.
#pragma once

#include <cstdint>
#include <string>

// Session data of one screen, zeroed whenever a request to it fails.
struct tHuaWeiScreenDataInfo {
    char sessionId[128];
    char newSessionId[128];
    char tokenId[128];  // the CSRF token
    char isSytemSleep[8];
};
extern tHuaWeiScreenDataInfo gHuaWeiScreenData[2];

typedef enum {
    eHUAWEI_SCREEN_WEB_API_CLOSE = 0,
    eHUAWEI_SCREEN_WEB_API_CHECK_SLEEP = 1,
    eHUAWEI_SCREEN_WEB_API_WAKE_UP = 2,
    eHUAWEI_SCREEN_WEB_API_SLEEP = 3,
    eHUAWEI_SCREEN_WEB_API_SWITCH_CHNL = 4,
    eHUAWEI_SCREEN_WEB_API_NUM = 5,
} eHuaWeiScreenWebApiCmd;

typedef enum {
    eHUAWEI_SCREEN_INPUT_TYPE_OPS = 0,
    eHUAWEI_SCREEN_INPUT_TYPE_ANDROID = 1,
    eHUAWEI_SCREEN_INPUT_TYPE_HDMI1 = 2,
} eHuaWeiScreenInputType;

struct tHuaWeiScreenApiData {
    uint8_t scrId;  // 1 or 2
    eHuaWeiScreenWebApiCmd apiCmd;
    eHuaWeiScreenInputType chnl;
};

// Compact JSON bodies (no slash escaping).
std::string huawei_screen_login_body(const std::string& user, const std::string& password);
std::string huawei_screen_cmd_body(eHuaWeiScreenWebApiCmd cmd, int chnl, const char* token);

// Parses a screen's answer: 0 when "success" is 1 or a CSRF token or sleep
// text was taken into huaweiInfoP, else -1.
int ParseHuaWeiScreenDataFromJson(const char* dataP, tHuaWeiScreenDataInfo* huaweiInfoP);
// The value of the cookie "SessionID" in the client's cookie lines into out
// (128 bytes): 0, or -1 when absent, empty or longer than 127.
int huawei_screen_session_id_from_cookies(const char* cookies, char* out);

// Logs in to settings slot index (0 or 1): 0, -1 (refused or malformed
// answer) or -2 (no answer).
int huawei_screen_http_request_login(int index);
// Sends one web command: 0 or -1 (session data then zeroed).
int huawei_screen_http_api_send(const tHuaWeiScreenApiData* apiDataP);

/*
 * Talks to the conference screens over HTTPS with JSON bodies and keeps one session per screen in
 * gHuaWeiScreenData. A login takes three POSTs in fixed order: the first yields a session cookie,
 * the second sends user and password and takes a token, the third exchanges the session id for a
 * new one. Commands carry that token and the new session id, so they depend on a completed login.
 * Answers are parsed into the same record, so a command can also refresh the token or the sleep
 * text. A failed command clears the record, after which a new login is needed.
 */
#include "app/cnt_ctrl_app/server/huawei_screen_http.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "lib/sys_services/sys_services.h"

// The index is the screen id less 1. No lock guards the records here, so calls for the same screen
// must not overlap.
tHuaWeiScreenDataInfo gHuaWeiScreenData[2];

namespace {

// Indexed by eHuaWeiScreenWebApiCmd, so the entries must keep the order of that enum; a swapped
// pair would send the wrong action.
const char* const huaWeiWebApiCmd[eHUAWEI_SCREEN_WEB_API_NUM] = {
    "WEB_RequestPowerDownAPI", "WEB_IsSystemSleepAPI",   "WEB_SystemWakeUpAPI",
    "WEB_StartTermSleepAPI",   "WEB_SwitchPageForPcCam",
};

// Each limit is one less than its field, which leaves room for the terminator.
constexpr size_t TOKEN_MAX = sizeof(tHuaWeiScreenDataInfo::tokenId) - 1;
constexpr size_t SLEEP_MAX = sizeof(tHuaWeiScreenDataInfo::isSytemSleep) - 1;
constexpr size_t SESSION_MAX = sizeof(tHuaWeiScreenDataInfo::sessionId) - 1;

// Takes over obj and releases it. The serialized text belongs to obj, so it is copied out before
// the release. The slash flag keeps "/" from being written as "\/".
std::string compact(json_object* obj)
{
    std::string out = json_object_to_json_string_ext(obj, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
    json_object_put(obj);
    return out;
}

// The caller guarantees that len is below cap. Clearing the whole field first supplies the
// terminator and removes the tail of a longer earlier value.
void copy_text(char* dst, size_t cap, const char* src, size_t len)
{
    memset(dst, 0, cap);
    memcpy(dst, src, len);
}

// A JSON member's text of at most maxLen characters into dst; true when taken.
bool take_member(json_object* obj, const char* key, char* dst, size_t cap, size_t maxLen)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(obj, key, &v) || !json_object_is_type(v, json_type_string)) return false;
    const size_t len = static_cast<size_t>(json_object_get_string_len(v));
    // An overlong value is refused and not cut, since a shortened token would not match; dst keeps
    // what it had.
    if (len > maxLen) {
        PrintErrorLine("%s of %u characters, longer than %u: not taken\n", key, static_cast<unsigned>(len),
                       static_cast<unsigned>(maxLen));
        return false;
    }
    copy_text(dst, cap, json_object_get_string(v), len);
    return true;
}

// Text that is not JSON: the word after key":" less its last two characters
// (closing quote and brace), read with at most maxLen characters.
bool scan_word(const char* text, const char* key, char* dst, size_t cap, size_t maxLen)
{
    const std::string pattern = std::string(key) + "\":\"";
    const char* p = strstr(text, pattern.c_str());
    if (p == nullptr) return false;
    p += pattern.size();
    size_t len = 0;
    while (p[len] != '\0' && !isspace(static_cast<unsigned char>(p[len])) && len < maxLen) len++;
    // A shorter word cannot hold the quote and brace, and len - 2 would wrap around.
    if (len < 2) return false;
    copy_text(dst, cap, p, len - 2);
    return true;
}

// Takes the token and the sleep text from the text or object of "data".
bool take_data(json_object* data, tHuaWeiScreenDataInfo* info)
{
    json_object* inner = nullptr;
    std::string text;
    if (json_object_is_type(data, json_type_string)) {
        text.assign(json_object_get_string(data), static_cast<size_t>(json_object_get_string_len(data)));
        // "data" may be a string that itself holds JSON, so it is parsed a second time. When that
        // fails, inner is null and the text is scanned instead.
        inner = json_tokener_parse(text.c_str());
    } else {
        text = json_object_to_json_string_ext(data, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
        // Takes a reference of its own, so the one release at the end suits both the parsed and
        // the borrowed object.
        if (json_object_is_type(data, json_type_object)) inner = json_object_get(data);
    }
    bool taken = false;
    if (inner != nullptr && json_object_is_type(inner, json_type_object)) {
        // The |= form runs both lookups even when the first succeeds, so one answer can supply
        // token and sleep text together.
        taken |= take_member(inner, "acCSRFToken", info->tokenId, sizeof info->tokenId, TOKEN_MAX);
        taken |= take_member(inner, "isSystemSleep", info->isSytemSleep, sizeof info->isSytemSleep, SLEEP_MAX);
    } else {
        taken |= scan_word(text.c_str(), "acCSRFToken", info->tokenId, sizeof info->tokenId, TOKEN_MAX);
        taken |= scan_word(text.c_str(), "isSystemSleep", info->isSytemSleep, sizeof info->isSytemSleep, SLEEP_MAX);
    }
    json_object_put(inner);
    return taken;
}

std::string screen_url(int index, const char* action)
{
    const huaWeiScreenCfgInfo_t cfg = sys_cfg_get_huawei_screen_cfg();
    // The highest byte of ip is the first number of the dotted address.
    const uint32_t ip = cfg.otherCfg[index].ip;
    char url[128];
    snprintf(url, sizeof url, "https://%u.%u.%u.%u/action.cgi?ActionID=%s", ip >> 24, (ip >> 16) & 0xFF,
             (ip >> 8) & 0xFF, ip & 0xFF, action);
    return url;
}

std::string screen_ca_file()
{
    const HttpClientSettings s = HttpClientGetSettings();
    return s.screenCaFile.empty() ? s.caFile : s.screenCaFile;
}

// One POST to a screen; the answer in rsp (HTTP_SMALL_RSP_BUF_LEN), the
// cookies in cookies (HTTP_COOKIE_BUF_LEN) when given. true on status 200.
bool screen_post(const std::string& url, const std::string& body, const char* sessionId, char* rsp, char* cookies,
                 long* httpRsp)
{
    std::string header, cookie;
    // The first login request has no session yet and passes null, so neither the header nor the
    // cookie is sent.
    if (sessionId != nullptr) {
        header = std::string("'Content-Type':'application/json','Cookie':SessionID=") + sessionId;
        cookie = std::string("SessionID=") + sessionId + ";";
    }
    *httpRsp = 0;
    // Held in a local string because the pointer passed below must stay valid during the call.
    const std::string ca = screen_ca_file();
    // ret is 0 even when the screen did not answer, so the status decides. It was preset to 0
    // above because the client leaves it alone on a failed transfer, and the login relies on that
    // 0 to tell silence from a refusal.
    const int ret = ExecCurlActionCookies(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST, url.c_str(), body.c_str(),
                                          sessionId != nullptr ? header.c_str() : nullptr, rsp, httpRsp,
                                          sessionId != nullptr ? cookie.c_str() : nullptr, cookies,
                                          HTTP_SMALL_RSP_BUF_LEN, HTTP_COOKIE_BUF_LEN, ca.c_str());
    // The log shows URL and status but not the body, which can hold the password or the token.
    printf("  URL_Buf: %s\r\n", url.c_str());
    printf("  ret=%d, httpRsp=%ld\n", ret, *httpRsp);
    return ret == 0 && *httpRsp == 200;
}

// The session id from the cookies, messages as the screens' log has them.
int cookie_session_id(const char* cookies, char* out)
{
    if (strstr(cookies, "SessionID") == nullptr) {
        printf("  Not \"SessionID\" in the GETCOOKIES_Buf...\n");
        return -1;
    }
    if (huawei_screen_session_id_from_cookies(cookies, out) != 0) {
        printf("  sscanf get SessionID error...\n");
        return -1;
    }
    return 0;
}

}  // namespace

std::string huawei_screen_login_body(const std::string& user, const std::string& password)
{
    json_object* obj = json_object_new_object();
    // The length is passed along, so the bytes are taken as they are; json-c escapes quotes and
    // backslashes when it writes the text.
    json_object_object_add(obj, "user", json_object_new_string_len(user.data(), static_cast<int>(user.size())));
    json_object_object_add(obj, "password",
                           json_object_new_string_len(password.data(), static_cast<int>(password.size())));
    return compact(obj);
}

std::string huawei_screen_cmd_body(eHuaWeiScreenWebApiCmd cmd, int chnl, const char* token)
{
    json_object* obj = json_object_new_object();
    // A switch to channel 1 with token abc gives {"viewStatus":1,"acCSRFToken":"abc"}; other
    // commands send the token alone.
    if (cmd == eHUAWEI_SCREEN_WEB_API_SWITCH_CHNL) json_object_object_add(obj, "viewStatus", json_object_new_int(chnl));
    json_object_object_add(obj, "acCSRFToken", json_object_new_string(token));
    return compact(obj);
}

// Fields that the answer does not mention keep their values, so the token from the second login
// step survives a third answer without one.
int ParseHuaWeiScreenDataFromJson(const char* dataP, tHuaWeiScreenDataInfo* huaweiInfoP)
{
    if (dataP == nullptr || huaweiInfoP == nullptr) return -1;
    json_object* root = json_tokener_parse(dataP);
    json_object* success = nullptr;
    if (root == nullptr || !json_object_is_type(root, json_type_object) ||
        !json_object_object_get_ex(root, "success", &success)) {
        PrintErrorLine("can't get parsed json object in function:%s\n", "ParseHuaWeiScreenDataFromJson");
        json_object_put(root);
        return -1;
    }
    // Either sign is enough: "success" equal to 1, or a token or sleep text taken from "data". So
    // an answer with success 0 whose data holds isSystemSleep still returns 0. An answer without
    // "success" is an error whatever else it holds.
    int result = json_object_get_int(success) == 1 ? 0 : -1;
    json_object* data = nullptr;
    if (json_object_object_get_ex(root, "data", &data) && data != nullptr && take_data(data, huaweiInfoP)) result = 0;
    json_object_put(root);
    return result;
}

// The first line named SessionID decides. An empty or overlong value gives -1, and out is written
// only on success.
int huawei_screen_session_id_from_cookies(const char* cookies, char* out)
{
    // Lines of the client's cookie list: domain, flag, path, secure, expiry,
    // name and value, separated by tabs.
    const char* line = cookies;
    while (line != nullptr && *line != '\0') {
        const char* end = strchr(line, '\n');
        const std::string l(line, end != nullptr ? static_cast<size_t>(end - line) : strlen(line));
        size_t field = 0, start = 0;
        std::string name, value;
        // Runs one step past the last character, so the final field, which has no tab behind it,
        // is closed as well.
        for (size_t i = 0; i <= l.size(); i++) {
            if (i < l.size() && l[i] != '\t') continue;
            // Counting from 0, five tabs precede the name and six the value.
            if (field == 5) name = l.substr(start, i - start);
            if (field == 6) value = l.substr(start, i - start);
            field++;
            start = i + 1;
        }
        if (name == "SessionID") {
            if (value.empty() || value.size() > SESSION_MAX) return -1;
            copy_text(out, SESSION_MAX + 1, value.data(), value.size());
            return 0;
        }
        line = end != nullptr ? end + 1 : nullptr;
    }
    return -1;
}

int huawei_screen_http_request_login(int index)
{
    if (index != 0 && index != 1) return -1;
    tHuaWeiScreenDataInfo& d = gHuaWeiScreenData[index];
    char rsp[HTTP_SMALL_RSP_BUF_LEN];
    char cookies[HTTP_COOKIE_BUF_LEN];
    long httpRsp = 0;
    printf("\nlogin..... ,id:%d\r\n", index);

    printf("1.RequestSessionID, get SessionId......\n");
    memset(rsp, 0, sizeof rsp);
    memset(cookies, 0, sizeof cookies);
    if (!screen_post(screen_url(index, "WEB_RequestSessionIDAPI"), "", nullptr, rsp, cookies, &httpRsp)) {
        memset(&d, 0, sizeof d);
        // Status 0 means that no answer came, and the caller then marks the screen offline on -2;
        // any other status gives -1.
        return httpRsp == 0 ? -2 : -1;
    }
    if (ParseHuaWeiScreenDataFromJson(rsp, &d) == 0 && cookie_session_id(cookies, d.sessionId) != 0) return -1;

    printf("2.Login, get acCSRFToken......\n");
    const huaWeiScreenCfgInfo_t cfg = sys_cfg_get_huawei_screen_cfg();
    const std::string body =
        huawei_screen_login_body(huawei_screen_cfg_text(cfg.userName), huawei_screen_cfg_text(cfg.passWord));
    // The client adds its text behind what the buffer holds, so without this the parser would meet
    // the answer of the first step again.
    memset(rsp, 0, sizeof rsp);
    // Sends the session id from the first step; the parser stores the token from the answer in d.
    if (!screen_post(screen_url(index, "WEB_RequestCertificateAPI"), body, d.sessionId, rsp, nullptr, &httpRsp) ||
        ParseHuaWeiScreenDataFromJson(rsp, &d) != 0) {
        memset(&d, 0, sizeof d);
        return -1;
    }

    printf("3. ChangeSessionID, get newSessionId......\n");
    memset(rsp, 0, sizeof rsp);
    memset(cookies, 0, sizeof cookies);
    // Still uses the first session id. The new one arrives as a cookie and goes to newSessionId,
    // which the commands use.
    if (!screen_post(screen_url(index, "WEB_ChangeSessionIDAPI"), "", d.sessionId, rsp, cookies, &httpRsp) ||
        ParseHuaWeiScreenDataFromJson(rsp, &d) != 0) {
        memset(&d, 0, sizeof d);
        return -1;
    }
    // The login counts as complete only when this last cookie was found.
    return cookie_session_id(cookies, d.newSessionId);
}

int huawei_screen_http_api_send(const tHuaWeiScreenApiData* apiDataP)
{
    // Bounds both array indices used below: the screen's record and the action name.
    if (apiDataP == nullptr || (apiDataP->scrId != 1 && apiDataP->scrId != 2) || apiDataP->apiCmd < 0 ||
        apiDataP->apiCmd >= eHUAWEI_SCREEN_WEB_API_NUM)
        return -1;
    const int index = apiDataP->scrId - 1;
    tHuaWeiScreenDataInfo& d = gHuaWeiScreenData[index];
    const char* action = huaWeiWebApiCmd[apiDataP->apiCmd];
    const std::string body = huawei_screen_cmd_body(apiDataP->apiCmd, apiDataP->chnl, d.tokenId);
    printf("\nAPI: %s......index: %d......\n", action, index);
    char rsp[HTTP_SMALL_RSP_BUF_LEN] = {};
    long httpRsp = 0;
    if (!screen_post(screen_url(index, action), body, d.newSessionId, rsp, nullptr, &httpRsp) ||
        ParseHuaWeiScreenDataFromJson(rsp, &d) != 0) {
        // Wipes token and session ids together, so a later command cannot go out with a half-valid
        // session. The caller keeps the login flag and the power state.
        memset(&d, 0, sizeof d);
        return -1;
    }
    return 0;
}

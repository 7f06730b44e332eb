/*
 * Talks to the server's AI interface: fetches access data for the face services and reads, adds or
 * deletes the links between users and faces. Each request gets a freshly signed URL from
 * SetupHttpUrlToServer, goes out through post_to_server or get_from_server, and its JSON answer
 * goes to a parser that works on plain text, apart from the transfer. Access data ends up in the
 * shared system state, while face lookups fill the caller's buffers. Without a server address or
 * the signing key no request is made.
 */
#include "app/cnt_ctrl_app/server/ai_server.h"

#include <json-c/json.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/cnt_ctrl_app/server/face_ai_util.h"
#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/store/state_face_ai.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Indexed by the token type, so the order must follow the type's values 0 to 3.
const char* const kTypeQuery[] = {"hwcloud", "hwgateway", "ksfacegateway", "bdgateway"};

// Writes the digest as lowercase hex, high half of each byte first: byte 0x3A becomes "3a", and
// the 16 bytes of MD5 give 32 characters.
std::string md5_hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// The signing key, a secret; one error line while it is missing.
bool signing_key(std::string* key)
{
    static std::atomic<bool> reported{false};
    if (secret_get("ai_token_key", key) == 0 && !key->empty()) return true;
    // exchange returns the old value, so one caller alone prints even if several threads arrive
    // together. The flag is never cleared, which limits the line to one per run.
    if (!reported.exchange(true)) PrintErrorLine("secret ai_token_key is missing, AI server requests disabled\n");
    return false;
}

// The URL of op, or empty after "server is not online".
std::string server_url(const char* op)
{
    char url[500] = {};
    if (SetupHttpUrlToServer(op, url, sizeof url) != 0) {
        PrintErrorLine("server is not online\n");
        return "";
    }
    return url;
}

// "status" present and 0; prints the code otherwise.
bool status_ok(json_object* root)
{
    // A missing "status" is a refusal without an error line; a nonzero one is refused and printed.
    json_object* st = json_key(root, "status");
    if (st == nullptr) return false;
    const int code = static_cast<int>(json_int(st));
    if (code != 0) PrintErrorLine("opt result is :%d\n", code);
    return code == 0;
}

json_object* data_of(json_object* inner)
{
    json_object* root = json_object_new_object();
    // The new object takes over the reference to inner, so callers must not release inner
    // themselves.
    json_object_object_add(root, "data", inner);
    return root;
}

// A POST of body to op; the answer in rsp. -1 when the request cannot be made.
int post_to_server(const char* op, const std::string& body, FaceRspBuffer* rsp, long* status,
                   const char* allocMsg = "malloc memory faile")
{
    // The URL comes first: when there is no server or key, no buffer is allocated and no transfer
    // starts.
    const std::string url = server_url(op);
    if (url.empty()) return -1;
    if (!rsp->alloc(allocMsg)) return -1;
    return ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST, url.c_str(), body.c_str(), nullptr, rsp->data(),
                          status);
}

// A GET of op with the kind's "type"; -1 when the request cannot be made.
int get_from_server(const char* op, int tokenType, FaceRspBuffer* rsp, long* status, const char* allocMsg)
{
    // Guards the index into kTypeQuery below.
    if (tokenType < 0 || tokenType > 3) return -1;
    std::string url = server_url(op);
    if (url.empty()) return -1;
    if (!rsp->alloc(allocMsg)) return -1;
    // The URL already ends in a query, so the type is added with "&"; type 1 adds
    // "&type=hwgateway".
    url += std::string("&type=") + kTypeQuery[tokenType];
    return ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_GET, url.c_str(), nullptr, nullptr, rsp->data(),
                          status);
}

}  // namespace

// Builds the signed URL of op. The token is the MD5 of the first ten characters of the device id,
// the key and the time stamp; the stamp and the full device id travel in the URL beside it, but
// the key does not. Returns -1 for unusable arguments, no server address, no key, or a URL that
// does not fit.
int SetupHttpUrlToServer(const char* op, char* url, size_t urlLen)
{
    if (op == nullptr || url == nullptr || urlLen == 0) return -1;
    const uint32_t ip = sys_state_get_server_ip();
    // Both all-zero and all-one addresses count as "no server".
    if (ip == 0 || ip == 0xFFFFFFFFu) return -1;
    std::string key;
    if (!signing_key(&key)) return -1;
    char stamp[16];
    // The clock is read once and the text used for both the token and the URL; two readings could
    // differ by a second and the token would no longer match its stamp.
    snprintf(stamp, sizeof stamp, "%d", static_cast<int>(sys_clock().wall_s()));
    const std::string devId = central_ctrl_get_dev_id();
    const std::string token = md5_hex(devId.substr(0, 10) + key + stamp);
    // The address has its first octet in the top byte: 0x0A000102 is printed as 10.0.1.2.
    const int n = snprintf(url, urlLen, "https://%u.%u.%u.%u/api/ai/%s?token=%s&timestamp=%s&device=%s", ip >> 24,
                           (ip >> 16) & 255, (ip >> 8) & 255, ip & 255, op, token.c_str(), stamp, devId.c_str());
    // snprintf returns the length it needed, so a value of urlLen or more means the URL was cut
    // off, and it is refused.
    return n > 0 && static_cast<size_t>(n) < urlLen ? 0 : -1;
}

// Stores the access data of one service type. The two token types keep a complete header prefix
// next to the token, while the gateway with a key pair keeps its two keys. A missing field leaves
// the stored state as it was, and a type outside these three stores nothing.
void ParseAiInfoAnswer(const char* text, int tokenType)
{
    json_with_parsed_text(text, [tokenType](json_object* root) {
        if (root == nullptr || !status_ok(root)) return -1;
        json_object* data = json_key(root, "data");
        if (data == nullptr) return -1;
        if (tokenType == eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD || tokenType == eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY) {
            const char* token = face_json_text(data, "token");
            if (token == nullptr) return -1;
            printf("get token from server ,tokenType:%d\n", tokenType);
            const char* header = tokenType == eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD ? "X-Auth-Token: " : "App-Key: ";
            const size_t headerLen = strlen(header), tokenLen = strlen(token);
            // Refused before the lengths are narrowed to 16 bits.
            if (headerLen + tokenLen >= FACE_AI_TOKEN_MAX) {
                PrintErrorLine("token of %zu characters is too long, not stored\n", tokenLen);
                return -1;
            }
            sys_state_set_face_ai_token(eOS_TRUE, header, static_cast<uint16_t>(headerLen), token,
                                        static_cast<uint16_t>(tokenLen));
        } else if (tokenType == eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY) {
            const char* ak = face_json_text(data, "appkey");
            const char* sk = face_json_text(data, "secretkey");
            if (ak == nullptr || sk == nullptr) return -1;
            sys_state_set_face_ai_ak_sk_info(ak, sk);
            printf("get gate ak/sk succ!!!!!\n");
        }
        return 0;
    });
}

// The result is that of the transfer. A refused answer or an HTTP code other than 200 does not
// change it, so whether a token was stored has to be read from the state.
int GetAuthTokenFromServer(int tokenType)
{
    FaceRspBuffer rsp;
    long status = 0;
    const int ret = get_from_server("info", tokenType, &rsp, &status, "malloc memory faile");
    // Tested before the answer is used, since a request given up early has no answer buffer.
    if (rsp.data() == nullptr) return -1;
    if (ret == 0 && status == 200) {
        ParseAiInfoAnswer(rsp.data(), tokenType);
    } else {
        printf("Get token failed!, ret = %d\n", ret);
    }
    return ret;
}

// Takes the first array element that has a "type" key and ignores the rest; the value of the key
// is not compared.
void ParseAiFaceSetInfoAnswer(const char* text)
{
    json_with_parsed_text(text, [](json_object* root) {
        if (root == nullptr || !status_ok(root)) return -1;
        json_object* data = json_key(root, "data");
        // json-c reports false for a null object here, so missing data is refused along with data
        // of another kind.
        if (!json_object_is_type(data, json_type_array)) return -1;
        const size_t n = json_object_array_length(data);
        for (size_t i = 0; i < n; ++i) {
            json_object* el = json_object_array_get_idx(data, i);
            if (json_key(el, "type") == nullptr) continue;
            printf("Get ai face url info succ\n");
            sys_state_set_face_ai_uri(face_json_text(el, "area"), face_json_text(el, "project_id"),
                                      face_json_text(el, "face_sets"), face_json_text(el, "schoolname"));
            return 0;
        }
        return -1;
    });
}

// Works like GetAuthTokenFromServer, with the transfer's result returned whatever the parser made
// of the answer.
int GetAiUrlSouceFromServer(int tokenType)
{
    FaceRspBuffer rsp;
    long status = 0;
    const int ret = get_from_server("face-set-info", tokenType, &rsp, &status, "malloc memory failed");
    if (rsp.data() == nullptr) return -1;
    if (ret == 0 && status == 200) {
        ParseAiFaceSetInfoAnswer(rsp.data());
    } else {
        PrintErrorLine("get http response code:%ld, response data:%s\n", status, rsp.data());
    }
    return ret;
}

// Finds the user behind a face. Both outputs are written together from the first entry that has
// "userid" and "author"; on -1 they are left untouched. userId and author must each hold
// FACE_TEXT_LEN bytes.
int ParseAiFaceInfoAnswer(const char* text, const char* faceId, char* userId, char* author)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr || !status_ok(root)) return -1;
        json_object* data = json_key(root, "data");
        const char* id = face_json_text(data, "faceid");
        // An answer that names another face is refused, while one that names no face is accepted
        // as being about the one asked for.
        if (id != nullptr && strcmp(id, faceId) != 0) return -1;
        json_object* faces = json_key(data, "faces");
        if (!json_object_is_type(faces, json_type_array)) return -1;
        const size_t n = json_object_array_length(faces);
        for (size_t i = 0; i < n && i < FACE_MAX_NUM; ++i) {
            json_object* el = json_object_array_get_idx(faces, i);
            const char* user = face_json_text(el, "userid");
            const char* who = face_json_text(el, "author");
            if (user == nullptr || who == nullptr) continue;
            // snprintf cuts a longer text and always terminates it.
            snprintf(userId, FACE_TEXT_LEN, "%s", user);
            snprintf(author, FACE_TEXT_LEN, "%s", who);
            return 0;
        }
        return -1;
    });
}

int GetAiUserInfoByFaceIdFromServer(const char* faceId, char* userId, char* author)
{
    // Checked before the body is built, because json_object_new_string needs a real string.
    if (faceId == nullptr || userId == nullptr || author == nullptr) {
        PrintErrorLine("the input parameter is null in function:%s\n", "GetAiUserInfoByFaceIdFromServer");
        return -1;
    }
    json_object* inner = json_object_new_object();
    json_object_object_add(inner, "faceid", json_object_new_string(faceId));
    FaceRspBuffer rsp;
    long status = 0;
    // Anything but a completed transfer with code 200 is a failure here, so the parser sees only
    // regular answers.
    if (post_to_server("face-info", face_json_spaced(data_of(inner)), &rsp, &status) != 0 || status != 200) return -1;
    return ParseAiFaceInfoAnswer(rsp.data(), faceId, userId, author);
}

// Fills info from a user's face list. It writes only the slots of complete entries and does not
// clear the others, so info must arrive zeroed, as GetAiUserIdMapTableFromServer does it.
int ParseAiFaceListAnswer(const char* text, const char* userId, tFaceIdInfo* info)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) return -1;
        printf("get json string:%s\n", json_object_to_json_string_ext(root, JSON_C_TO_STRING_SPACED));
        if (!status_ok(root)) return -1;
        json_object* data = json_key(root, "data");
        const char* listUser = face_json_text(data, "userid");
        // A list for another user gives success with an empty info, not an error; a list without a
        // user is taken as the one asked for.
        if (listUser != nullptr && !face_same_user(listUser, userId)) return 0;
        std::string school;
        const char* given = face_json_text(data, "schoolname");
        if (given != nullptr) {
            school = given;
        } else {
            // The answer may leave out the school name; the one from the stored face service
            // settings then stands in for all entries.
            school = face_ai_service_copy().schoolName;
        }
        json_object* faces = json_key(data, "faces");
        const size_t n = face_json_array_len(faces);
        // Entries beyond FACE_MAX_NUM are dropped, which keeps i inside faceData.
        for (size_t i = 0; i < n && i < FACE_MAX_NUM; ++i) {
            json_object* el = json_object_array_get_idx(faces, i);
            const char* id = face_json_text(el, "faceid");
            const char* who = face_json_text(el, "author");
            const char* token = face_json_text(el, "facetoken");
            // A skipped entry keeps its slot. If the second of three faces has no token, slots 0
            // and 2 are filled, slot 1 stays zero and faceIdNum becomes 3, so readers must expect
            // an empty slot.
            if (id == nullptr || who == nullptr || token == nullptr) continue;
            face_copy_text(info->faceData[i].faceId, id);
            face_copy_text(info->faceData[i].author, who);
            face_copy_text(info->faceData[i].faceToken, token);
            face_copy_text(info->faceData[i].schoolName, school.c_str());
            info->faceIdNum = static_cast<uint32_t>(i + 1);
            // Set only together with a stored face; a list without usable entries leaves userId
            // empty.
            if (listUser != nullptr) face_copy_text(info->userId, listUser);
        }
        return 0;
    });
}

int GetAiUserIdMapTableFromServer(const char* userId, tFaceIdInfo* faceIdInfoP)
{
    if (userId == nullptr || faceIdInfoP == nullptr) {
        PrintErrorLine("the input parameter is null in function:%s\n", "GetAiUserIdMapTableFromServer");
        return -1;
    }
    // Done before the request, so after a failed transfer the caller finds an empty list and not
    // an old one.
    memset(faceIdInfoP, 0, sizeof *faceIdInfoP);
    json_object* inner = json_object_new_object();
    json_object_object_add(inner, "userid", json_object_new_string(userId));
    FaceRspBuffer rsp;
    long status = 0;
    const int ret = post_to_server("face-list", face_json_spaced(data_of(inner)), &rsp, &status);
    if (rsp.data() == nullptr) return -1;
    if (ret != 0 || status != 200) {
        PrintErrorLine("Get Ai User map from Server failed!\n");
        return -1;
    }
    return ParseAiFaceListAnswer(rsp.data(), userId, faceIdInfoP);
}

// Unlike status_ok, this accepts an object without "status" as success; only a nonzero status
// gives -1.
int ParseAiStatusAnswer(const char* text)
{
    return json_with_parsed_text(text, [](json_object* root) {
        json_object* st = json_key(root, "status");
        if (st == nullptr || json_int(st) == 0) return 0;
        PrintErrorLine("opt result is :%d\n", static_cast<int>(json_int(st)));
        return -1;
    });
}

// Builds {"data":{"userid":...,"faces":[{...}]}} with exactly one face in the array. Each add call
// hands the child over to its parent, so only the outermost object is left to deal with.
std::string GenAiFaceAddJson(const char* base64Info, const char* userId, const char* faceId, const char* author,
                             const char* faceToken)
{
    json_object* face = json_object_new_object();
    json_object_object_add(face, "faceid", json_object_new_string(faceId));
    json_object_object_add(face, "author", json_object_new_string(author));
    // A missing token is sent as the text "null", not as a JSON null, so the key is present with a
    // string value.
    json_object_object_add(face, "facetoken", json_object_new_string(faceToken != nullptr ? faceToken : "null"));
    json_object_object_add(face, "base64", json_object_new_string(base64Info));
    json_object* faces = json_object_new_array();
    json_object_array_add(faces, face);
    json_object* inner = json_object_new_object();
    json_object_object_add(inner, "userid", json_object_new_string(userId));
    json_object_object_add(inner, "faces", faces);
    return face_json_spaced(data_of(inner));
}

// Returns -1 for a missing argument, a failed transfer or a 200 answer with a nonzero status.
// Another HTTP code gives 0, as the body is judged only on 200. faceToken may be null, the other
// texts sent may not, and schoolname is not part of the request.
int AddUserIdMapToServer(const char* base64Info, const char* userId, const char* faceId, const char* schoolname,
                         const char* author, const char* faceToken)
{
    (void)schoolname;
    if (base64Info == nullptr || userId == nullptr || faceId == nullptr || author == nullptr) return -1;
    FaceRspBuffer rsp;
    long status = 0;
    if (post_to_server("face-add", GenAiFaceAddJson(base64Info, userId, faceId, author, faceToken), &rsp, &status) !=
        0) {
        return -1;
    }
    return status == 200 ? ParseAiStatusAnswer(rsp.data()) : 0;
}

// Sends the same body shape as the add request, but the face carries just its id; user and face id
// alone select what is deleted. The result follows the rules of AddUserIdMapToServer.
int DeleteUserIdMapFromServer(const char* userId, const char* faceId, const char* schoolname, const char* author)
{
    (void)schoolname;
    (void)author;
    if (userId == nullptr || faceId == nullptr) return -1;
    json_object* face = json_object_new_object();
    json_object_object_add(face, "faceid", json_object_new_string(faceId));
    json_object* faces = json_object_new_array();
    json_object_array_add(faces, face);
    json_object* inner = json_object_new_object();
    json_object_object_add(inner, "userid", json_object_new_string(userId));
    json_object_object_add(inner, "faces", faces);
    FaceRspBuffer rsp;
    long status = 0;
    if (post_to_server("face-delete", face_json_spaced(data_of(inner)), &rsp, &status) != 0) return -1;
    return status == 200 ? ParseAiStatusAnswer(rsp.data()) : 0;
}

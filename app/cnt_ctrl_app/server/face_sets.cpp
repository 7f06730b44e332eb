/*
 * Enrols faces in the face set of the configured service and removes them again, for the Huawei,
 * Baidu and Face++ kinds. Each operation takes a fresh copy of the service record, builds its URL
 * with FaceSetBaseUrl, sends the request and lets a parser turn the answer into a tFaceIdInfo. The
 * output record is zeroed only after the request has succeeded, so a failed request leaves the
 * caller's data as it was. Huawei may enrol several faces from one picture, and those beyond the
 * wanted number are deleted straight away; the other two kinds store one face per call.
 */
#include "app/cnt_ctrl_app/server/face_sets.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/face_ai.h"
#include "app/cnt_ctrl_app/server/face_ai_util.h"
#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "lib/sys_services/sys_services.h"

namespace {

// The result points into svc, so the record must outlive the request. nullptr stands for no valid
// token.
const char* token_line(const FaceAiService& svc)
{
    return svc.tokenValid ? svc.token.c_str() : nullptr;
}

// The service record, or nothing after "cant't get ai uri".
bool service(FaceAiService* svc)
{
    *svc = face_ai_service_copy();
    // The copy is written in either case; its texts are usable for a URL only after true.
    if (svc->uriValid) return true;
    PrintErrorLine("cant't get ai uri\n");
    return false;
}

// One request of a face-set operation; true for a completed 200 answer.
bool request(const char* fn, int contentType, int actTyp, const std::string& url, const std::string& body,
             const char* header, FaceRspBuffer* rsp)
{
    // The buffer belongs to the caller, who parses the answer after this function has returned.
    if (!rsp->alloc()) return false;
    long status = 0;
    const int ret = ExecCurlAction(contentType, actTyp, url.c_str(), body.c_str(), header, rsp->data(), &status);
    if (ret == 0 && status == 200) return true;
    PrintErrorLine("http curl failed in function:%s, ret:%d, response:%ld\n", fn, ret, status);
    return false;
}

}  // namespace

// Accepts 1 to 63 letters, digits or hyphens, with no hyphen at either end: "cn-north-4" passes,
// "cn.north" and "-cn" do not. The text becomes one part of a host name, where a dot or slash
// would lead to a different host.
bool IsHostNameLabel(const std::string& text)
{
    // The test for empty has to come first, as front() and back() are undefined on an empty
    // string.
    if (text.empty() || text.size() > 63 || text.front() == '-' || text.back() == '-') return false;
    // unsigned char matters here: isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (unsigned char c : text) {
        if (!isalnum(c) && c != '-') return false;
    }
    return true;
}

// An empty string means that no URL can be built, which the Huawei callers check before they
// append to it. op is used only by the Face++ and Baidu kinds; for Huawei the caller adds the
// operation, such as "/faces" or "/search".
std::string FaceSetBaseUrl(int tokenType, const FaceAiService& svc, const char* op)
{
    switch (tokenType) {
    case eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD:
        if (!IsHostNameLabel(svc.uri)) {
            PrintErrorLine("face ai region is not a host name label, not used\n");
            return "";
        }
        // Here svc.uri is only the region label inside the host name. For the Huawei gateway it is
        // the host, and for the last two kinds it starts the URL and so has to bring its own
        // scheme.
        return "https://face." + svc.uri + "." + HttpClientGetSettings().hwFaceDomain + "/v2/" +
               HttpUrlEncode(svc.prjId) + "/face-sets/" + HttpUrlEncode(svc.faceSets);
    case eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY:
        return "http://" + svc.uri + "/v1/" + "/face-sets/" + HttpUrlEncode(svc.faceSets);
    case eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY:
        return svc.uri + "/facepp/v3/" + op;
    case eFACE_API_TOKEN_TYPE_AI_BAIDU_GATEWAY:
        // The URL already contains a query, so further parameters would have to be joined with
        // "&". For op "add" the path ends in /face-api/v3/face/add.
        return svc.uri + "/face-api/v3/face/" + op + "?appid=" + HttpUrlEncode(svc.faceSets);
    default:
        return "";
    }
}

// Despite its name this builds a form body, not JSON; adding and removing a face use the same one.
// Each value is URL-encoded, since a "&" or "=" inside a key or secret would otherwise split the
// field. A null token is sent as an empty value.
std::string GenKsFacePlusPlusDelAddJson(const FaceAiService& svc, const char* faceToken)
{
    return "api_key=" + HttpUrlEncode(svc.ak) + "&api_secret=" + HttpUrlEncode(svc.sk) +
           "&outer_id=" + HttpUrlEncode(svc.faceSets) + "&face_tokens=" + HttpUrlEncode(faceToken ? faceToken : "");
}

// The caller passes a zeroed info and a maxAddNum of at most FACE_MAX_NUM, because nothing else
// bounds the index into faceData. A return of 0 only says that the answer was readable: an empty
// faces array also gives 0, with faceIdNum 0.
int ParseAddFaceDataFromHwJson(const char* text, int maxAddNum, tFaceIdInfo* info, std::vector<tFaceIdData>* surplus)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) {
            face_parse_failed("ParseAddFaceDataFromHwJson");
            return -1;
        }
        json_object* faces = face_json_need(root, "faces", "can't get faces key\n");
        if (faces == nullptr) return -1;
        const size_t n = face_json_array_len(faces);
        for (size_t i = 0; i < n; ++i) {
            json_object* el = json_object_array_get_idx(faces, i);
            const char* id = face_json_text(el, "face_id");
            json_object* ext = json_key(el, "external_fields");
            if (id == nullptr || ext == nullptr) continue;
            tFaceIdData face{};
            face_copy_text(face.faceId, id);
            face_copy_text(face.userId, face_json_text(ext, "userid"));
            face_copy_text(face.schoolName, face_json_text(ext, "schoolname"));
            face_copy_text(face.author, face_json_text(ext, "author"));
            // With maxAddNum 1 and three faces in the answer, face 0 is stored and faces 1 and 2
            // go to surplus.
            if (static_cast<int>(i) < maxAddNum) {
                info->faceData[i] = face;
                info->faceIdNum = static_cast<uint32_t>(i + 1);
            } else {
                surplus->push_back(face);
            }
        }
        if (info->faceIdNum != 0) face_copy_text(info->userId, info->faceData[0].userId);
        return 0;
    });
}

int AddFaceToHwFaceSets(int tokenType, const char* base64Image, const char* userId, const char* schoolName,
                        int maxAddNum, tFaceIdInfo* faceIdInfoP)
{
    if (base64Image == nullptr || userId == nullptr || schoolName == nullptr || faceIdInfoP == nullptr ||
        maxAddNum < 1) {
        return -1;
    }
    // Keeps the index used by ParseAddFaceDataFromHwJson inside the faceData array.
    if (maxAddNum > static_cast<int>(FACE_MAX_NUM)) maxAddNum = FACE_MAX_NUM;
    if (tokenType != eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD && tokenType != eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY) {
        return -1;
    }
    FaceAiService svc = face_ai_service_copy();
    // Enrolling at Huawei requires a token, whereas a search is sent without one if need be.
    if (!svc.tokenValid) return -1;
    if (!service(&svc)) return -1;
    const std::string base = FaceSetBaseUrl(tokenType, svc);
    if (base.empty()) return -1;
    const std::string url = base + "/faces";
    printf("face set url is :%s\n", url.c_str());
    json_object* ext = json_object_new_object();
    face_json_add_text(ext, "userid", userId);
    face_json_add_text(ext, "author", "device");
    face_json_add_text(ext, "schoolname", schoolName);
    json_object* body = json_object_new_object();
    face_json_add_text(body, "image_base64", base64Image);
    // body takes over ext here, so ext must not be released on its own; face_json_spaced frees
    // both.
    json_object_object_add(body, "external_fields", ext);
    FaceRspBuffer rsp;
    // The body text is made, and the JSON tree released, before request() starts, so nothing is
    // left to free when the request fails.
    if (!request("AddFaceToHwFaceSets", eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST, url, face_json_spaced(body),
                 token_line(svc), &rsp)) {
        return -1;
    }
    memset(faceIdInfoP, 0, sizeof *faceIdInfoP);
    std::vector<tFaceIdData> surplus;
    const int ret = ParseAddFaceDataFromHwJson(rsp.data(), maxAddNum, faceIdInfoP, &surplus);
    // The service has already enrolled the surplus faces, so they are removed again lest they turn
    // up in later searches. A failed removal does not change the return value.
    for (const tFaceIdData& face : surplus) DeleteFaceFromFaceSetsByFaceId(tokenType, face);
    return ret;
}

int ParseAddFaceDataFromBdJson(const char* text, std::string* faceToken)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) {
            face_parse_failed("ParseAddFaceDataFromBdJson");
            return -1;
        }
        // Baidu reports failure in the body, so status 200 is not enough: error_code must be
        // present and 0.
        json_object* code = json_key(root, "error_code");
        if (code == nullptr) {
            PrintErrorLine("can't get error code in function:%s\n", "ParseAddFaceDataFromBdJson");
            return -1;
        }
        if (json_int(code) != 0) {
            PrintErrorLine("add face to face set error\n");
            return -1;
        }
        json_object* result = face_json_need(root, "result", "can't get return json\n");
        if (result == nullptr) return -1;
        const char* token = face_json_text(result, "face_token");
        if (token == nullptr) {
            PrintErrorLine("can't get face token\n");
            return -1;
        }
        *faceToken = token;
        return 0;
    });
}

int AddFaceToBdFaceSets(const char* base64Image, const char* userId, const char* schoolName, int maxAddNum,
                        tFaceIdInfo* faceIdInfoP)
{
    if (base64Image == nullptr || userId == nullptr || schoolName == nullptr || faceIdInfoP == nullptr ||
        maxAddNum < 1) {
        return -1;
    }
    FaceAiService svc;
    if (!service(&svc)) return -1;
    // Baidu gets a generated name as its user_id: user "u7" with a face map number of 2 becomes
    // "device_u7_2". The name is kept as our faceId, and its "device" part lets the search tell
    // the author, so the prefix must not change on one side only.
    const std::string faceName = "device_" + std::string(userId) + "_" + std::to_string(GetCurFaceMapNum());
    json_object* body = json_object_new_object();
    face_json_add_text(body, "appid", svc.faceSets);
    face_json_add_text(body, "group_id", schoolName);
    face_json_add_text(body, "user_id", faceName);
    // The real user id travels as user_info, from where ParseSearchFaceDataFromBdJson reads it
    // back.
    face_json_add_text(body, "user_info", userId);
    face_json_add_text(body, "image", base64Image);
    face_json_add_text(body, "image_type", "BASE64");
    face_json_add_text(body, "action_type", "APPEND");
    face_json_add_text(body, "quality_control", "NORMAL");
    FaceRspBuffer rsp;
    if (!request("AddFaceToBdFaceSets", eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST,
                 FaceSetBaseUrl(eFACE_API_TOKEN_TYPE_AI_BAIDU_GATEWAY, svc, "add"), face_json_spaced(body),
                 token_line(svc), &rsp)) {
        return -1;
    }
    memset(faceIdInfoP, 0, sizeof *faceIdInfoP);
    std::string token;
    // If the parser fails here, the caller's record is already zeroed, so it shows faceIdNum 0 and
    // no old face.
    if (ParseAddFaceDataFromBdJson(rsp.data(), &token) != 0) return -1;
    faceIdInfoP->faceIdNum = 1;
    face_copy_text(faceIdInfoP->userId, userId);
    tFaceIdData& face = faceIdInfoP->faceData[0];
    face_copy_text(face.faceId, faceName.c_str());
    // Kept because deleting a Baidu face needs this token in addition to the face name.
    face_copy_text(face.faceToken, token.c_str());
    face_copy_text(face.userId, userId);
    face_copy_text(face.author, "device");
    face_copy_text(face.schoolName, schoolName);
    return 0;
}

int ParseDetectFaceDataFromKsJson(const char* text, std::string* faceToken)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) {
            face_parse_failed("ParseDetectFaceDataFromKsJson");
            return -1;
        }
        if (json_key(root, "error_message") != nullptr) {
            PrintErrorLine("No faces in function:%s\n", "ParseDetectFaceDataFromKsJson");
            return -1;
        }
        json_object* faces = face_json_need(root, "faces", "can't get return json\n");
        if (faces == nullptr) return -1;
        // Zero faces and several faces are both refused, since the token has to belong to one
        // person without doubt.
        if (!json_object_is_type(faces, json_type_array) || json_object_array_length(faces) != 1) {
            PrintErrorLine("face Number is not corrent in function:%s\n", "ParseDetectFaceDataFromKsJson");
            return -1;
        }
        const char* token = face_json_text(json_object_array_get_idx(faces, 0), "face_token");
        if (token == nullptr) {
            PrintErrorLine("can't get face token\n");
            return -1;
        }
        // Cut to 127 characters, as much as a faceId field holds, so the token sent to the face
        // set equals the one stored in the record.
        faceToken->assign(token, strnlen(token, FACE_TEXT_LEN - 1));
        return 0;
    });
}

int ParseAddFaceDataFromKsJson(const char* text)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) {
            face_parse_failed("ParseAddFaceDataFromKsJson");
            return -1;
        }
        if (json_key(root, "error_message") != nullptr) {
            PrintErrorLine("No faces in function:%s\n", "ParseAddFaceDataFromKsJson");
            return -1;
        }
        // An answer without error_message counts as success once it has a face_count.
        if (json_key(root, "face_count") == nullptr) {
            PrintErrorLine("can't get return json\n");
            return -1;
        }
        return 0;
    });
}

// Works in two steps: detection turns the picture into a face token, then the token is added to
// the face set. The image is sent only in the first step. A null userId or schoolName is stored as
// an empty text.
int AddFaceToKsFacePlusPusFaceSets(const char* base64Image, tFaceIdInfo* faceIdInfoP, const char* userId,
                                   const char* schoolName)
{
    if (base64Image == nullptr || faceIdInfoP == nullptr) return -1;
    FaceAiService svc;
    if (!service(&svc)) return -1;
    const int kind = eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY;
    // Detection: exactly one face.
    std::string token;
    {
        // This scope frees the detection answer before the second request allocates its own
        // buffer.
        FaceRspBuffer rsp;
        if (!rsp.alloc()) return -1;
        HttpFormFields form{{"api_key", svc.ak}, {"api_secret", svc.sk}, {"image_base64", base64Image}};
        long status = 0;
        const int ret = ExecKsFormatCurlAction(eHTTP_ACT_TYPE_POST, FaceSetBaseUrl(kind, svc, "detect").c_str(), &form,
                                               rsp.data(), &status);
        if (ret != 0 || status != 200) {
            PrintErrorLine("http curl failed in function:%s, ret:%d, response:%ld\n", "DetectFaceFromKsAiServer", ret,
                           status);
            return -1;
        }
        if (ParseDetectFaceDataFromKsJson(rsp.data(), &token) != 0) return -1;
    }
    FaceRspBuffer rsp;
    if (!request("AddFaceToKsFacePlusPusFaceSets", eHTTP_CONTENT_TYPE_FORM_DATA, eHTTP_ACT_TYPE_POST,
                 FaceSetBaseUrl(kind, svc, "faceset/addface"), GenKsFacePlusPlusDelAddJson(svc, token.c_str()),
                 token_line(svc), &rsp)) {
        return -1;
    }
    memset(faceIdInfoP, 0, sizeof *faceIdInfoP);
    if (ParseAddFaceDataFromKsJson(rsp.data()) != 0) return -1;
    faceIdInfoP->faceIdNum = 1;
    face_copy_text(faceIdInfoP->userId, userId);
    tFaceIdData& face = faceIdInfoP->faceData[0];
    // For Face++ the token itself serves as face id, which is what removeface and the search
    // results use.
    face_copy_text(face.faceId, token.c_str());
    face_copy_text(face.author, "device");
    face_copy_text(face.schoolName, schoolName);
    face_copy_text(face.userId, userId);
    return 0;
}

// Huawei and Face++ need only the faceId of the record. Baidu also needs schoolName as the group
// and faceToken.
int DeleteFaceFromFaceSetsByFaceId(int tokenType, tFaceIdData faceData)
{
    // 0 to 3 are the values of eFaceApiTokenType; with the others refused here, the default branch
    // below stands for Baidu alone.
    if (tokenType < 0 || tokenType > 3) return -1;
    FaceAiService svc;
    if (!service(&svc)) return -1;
    FaceRspBuffer rsp;
    if (!rsp.alloc()) return -1;
    long status = 0;
    switch (tokenType) {
    case eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD:
    case eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY: {
        const std::string base = FaceSetBaseUrl(tokenType, svc);
        if (base.empty()) return -1;
        // The Huawei base URL has no query of its own, so the face id can start one with "?".
        const std::string url = base + "/faces?face_id=" + HttpUrlEncode(faceData.faceId);
        return ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_DELETE, url.c_str(), nullptr, token_line(svc),
                              rsp.data(), &status);
    }
    case eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY: {
        const std::string url = FaceSetBaseUrl(tokenType, svc, "faceset/removeface");
        const std::string form = GenKsFacePlusPlusDelAddJson(svc, faceData.faceId);
        return ExecCurlAction(eHTTP_CONTENT_TYPE_FORM_DATA, eHTTP_ACT_TYPE_POST, url.c_str(), form.c_str(),
                              token_line(svc), rsp.data(), &status);
    }
    default: {
        // GenBaiduDelFaceJson
        json_object* body = json_object_new_object();
        face_json_add_text(body, "appid", svc.faceSets);
        face_json_add_text(body, "group_id", faceData.schoolName);
        face_json_add_text(body, "user_id", faceData.faceId);
        face_json_add_text(body, "face_token", faceData.faceToken);
        const std::string url = FaceSetBaseUrl(tokenType, svc, "delete");
        return ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST, url.c_str(), face_json_spaced(body).c_str(),
                              token_line(svc), rsp.data(), &status);
    }
    }
}

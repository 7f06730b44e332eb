/*
 * Finds out whose face a picture shows: the image goes to the configured face service, and the
 * answer becomes at most three matches in a tFaceSearchResult. SearchFaceFromFaceSets copies the
 * service record, sends the request in the form its service kind expects, zeroes the result and
 * hands the answer to the matching parser. The parsers put entry i of the answer into slot i, so a
 * skipped entry leaves an empty slot. For Face++ and Baidu a second pass completes each match with
 * a further lookup, drops the ones it cannot complete and closes the empty slots.
 */
#include "app/cnt_ctrl_app/server/face_search.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/ai_server.h"
#include "app/cnt_ctrl_app/server/face_ai.h"
#include "app/cnt_ctrl_app/server/face_ai_util.h"
#include "app/cnt_ctrl_app/server/face_sets.h"
#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Keeps the matches keep() accepts, moved to the front in their order.
template <typename Keep>
void compact(tFaceSearchResult* r, Keep keep)
{
    // Built in a separate zeroed record, so the slots behind the last kept match end up empty.
    // With slots 0 and 2 filled and resNum 3, slot 1 is passed over, slot 2 moves to slot 1 and
    // resNum becomes 2.
    tFaceSearchResult out{};
    for (uint32_t j = 0; j < r->resNum && j < FACE_MAX_NUM; ++j) {
        // Empty slots are sorted out before keep() runs, because keep() may send a request for the
        // match.
        if (r->resultData[j].faceData.faceId[0] == '\0') continue;
        // keep() may fill in fields of the match it is given; the copy is made after it returns
        // and so carries them along.
        if (keep(&r->resultData[j])) out.resultData[out.resNum++] = r->resultData[j];
    }
    *r = out;
}

// The Baidu face token of each match; matches without one are dropped.
void UpdateBdFaceTokenForSeachResult(const FaceAiService& svc, tFaceSearchResult* result)
{
    // Costs one list request per match, sent one after the other. A failure drops only the match
    // concerned, so the result can shrink to none without an error for the caller.
    compact(result, [&svc](tFaceSearchData* m) {
        json_object* body = json_object_new_object();
        face_json_add_text(body, "appid", svc.faceSets);
        face_json_add_text(body, "group_id", svc.schoolName);
        // For Baidu the faceId of a match is the service's own user_id, see
        // ParseSearchFaceDataFromBdJson, so it goes back under that key.
        face_json_add_text(body, "user_id", m->faceData.faceId);
        FaceRspBuffer rsp;
        if (!rsp.alloc()) return false;
        long status = 0;
        const std::string url = FaceSetBaseUrl(eFACE_API_TOKEN_TYPE_AI_BAIDU_GATEWAY, svc, "list");
        const int ret =
            ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST, url.c_str(), face_json_spaced(body).c_str(),
                           svc.tokenValid ? svc.token.c_str() : nullptr, rsp.data(), &status);
        if (ret != 0 || status != 200) {
            PrintErrorLine("%s process failed\n", "GetFaceTokenFromBdServer");
            return false;
        }
        std::string token;
        if (ParseBdFaceListGetResponse(rsp.data(), &token) != 0) return false;
        face_copy_text(m->faceData.faceToken, token.c_str());
        return true;
    });
}

}  // namespace

// The caller owns the returned object; SearchFaceFromFaceSets gives it to face_json_spaced, which
// releases it.
json_object* GenHuaweiAiSearchJson(const char* base64Image)
{
    json_object* body = json_object_new_object();
    face_json_add_text(body, "image_base64", base64Image);
    // The _s variant keeps the given text for output, so the body says 0.9 and not a 17-digit
    // rendering of the double.
    json_object_object_add(body, "threshold", json_object_new_double_s(0.9, "0.9"));
    json_object* fields = json_object_new_array();
    for (const char* f : {"userid", "author", "schoolname"}) json_object_array_add(fields, json_object_new_string(f));
    json_object_object_add(body, "return_fields", fields);
    return body;
}

int ParseSearchFaceDataFromHwJson(const char* text, tFaceSearchResult* result)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) {
            face_parse_failed("ParseSearchFaceDataFromHwJson");
            return -1;
        }
        json_object* faces = face_json_need(root, "faces", "can't get faces key\n");
        if (faces == nullptr) return -1;
        const size_t n = face_json_array_len(faces);
        // The limit counts entries of the answer, not stored matches: if entry 0 is skipped, at
        // most entries 1 and 2 are stored.
        for (size_t i = 0; i < n && i < FACE_MAX_NUM; ++i) {
            json_object* el = json_object_array_get_idx(faces, i);
            const char* id = face_json_text(el, "face_id");
            json_object* ext = json_key(el, "external_fields");
            const char* user = face_json_text(ext, "userid");
            const char* author = face_json_text(ext, "author");
            // Face id, user and author are required, while a missing schoolname only gives an
            // empty text below.
            if (id == nullptr || user == nullptr || author == nullptr) continue;
            tFaceSearchData& m = result->resultData[i];
            face_copy_text(m.faceData.faceId, id);
            face_copy_text(m.faceData.userId, user);
            face_copy_text(m.faceData.author, author);
            face_copy_text(m.faceData.schoolName, face_json_text(ext, "schoolname"));
            json_object* sim = json_key(el, "similarity");
            m.similarity = sim != nullptr ? json_object_get_double(sim) : 0;
            // resNum reaches to the last filled slot and is no count of matches. With entries 0
            // and 2 usable it ends at 3 and slot 1 stays empty, recognisable by its empty faceId.
            result->resNum = static_cast<uint32_t>(i + 1);
        }
        return 0;
    });
}

int ParseSearchFaceDataFromBdJson(const char* text, tFaceSearchResult* result, bool* noMatch)
{
    *noMatch = false;
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) {
            face_parse_failed("ParseSearchFaceDataFromBdJson");
            return -1;
        }
        json_object* code = json_key(root, "error_code");
        if (code == nullptr) {
            PrintErrorLine("can't get error code in function:%s\n", "ParseSearchFaceDataFromBdJson");
            return -1;
        }
        // Must come before the general test for a non-zero code, which would turn "no user found"
        // into a failure. Here the result stays empty and the return value is 0.
        if (json_int(code) == 222207) {
            *noMatch = true;
            return 0;
        }
        if (json_int(code) != 0) return -1;
        json_object* res = face_json_need(root, "result", "can't get return json\n");
        if (res == nullptr) return -1;
        json_object* list = face_json_need(res, "user_list", "can't get user_list\n");
        if (list == nullptr) return -1;
        const size_t n = face_json_array_len(list);
        // Runs over the whole list so that matches beyond the third are still printed; only the
        // first three are stored.
        for (size_t i = 0; i < n; ++i) {
            json_object* el = json_object_array_get_idx(list, i);
            const char* id = face_json_text(el, "user_id");
            const char* info = face_json_text(el, "user_info");
            if (id == nullptr || info == nullptr) continue;
            json_object* score = json_key(el, "score");
            const double sim = score != nullptr ? json_object_get_double(score) : 0;
            printf("user id:%s, faceId:%s, similarity:%f\n", info, id, sim);
            if (i >= FACE_MAX_NUM) continue;
            tFaceSearchData& m = result->resultData[i];
            face_copy_text(m.faceData.faceId, id);
            // The two ids look swapped but follow AddFaceToBdFaceSets, which sends its generated
            // face name as user_id and the real user id as user_info.
            face_copy_text(m.faceData.userId, info);
            face_copy_text(m.faceData.schoolName, face_json_text(el, "group_id"));
            // The author is not part of the answer and is derived from the face name:
            // "device_u7_2" contains "device", a name without that word counts as "admin".
            face_copy_text(m.faceData.author, strstr(id, "device") != nullptr ? "device" : "admin");
            m.similarity = sim;
            result->resNum = static_cast<uint32_t>(i + 1);
        }
        return 0;
    });
}

int ParseBdFaceListGetResponse(const char* text, std::string* faceToken)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) {
            face_parse_failed("ParseBdFaceListGetResponse");
            return -1;
        }
        json_object* code = json_key(root, "error_code");
        if (code == nullptr) {
            PrintErrorLine("can't get error code in function:%s\n", "ParseBdFaceListGetResponse");
            return -1;
        }
        if (json_int(code) != 0) {
            PrintErrorLine("search face failed, error_code:%d\n", static_cast<int>(json_int(code)));
            return -1;
        }
        json_object* res = face_json_need(root, "result", "can't get return json\n");
        if (res == nullptr) return -1;
        json_object* list = face_json_need(res, "face_list", "can't get face\n");
        if (list == nullptr) return -1;
        const size_t n = face_json_array_len(list);
        // The first entry that has a token wins. A list without one gives -1, and the match is
        // then dropped.
        for (size_t i = 0; i < n; ++i) {
            const char* token = face_json_text(json_object_array_get_idx(list, i), "face_token");
            if (token == nullptr) continue;
            *faceToken = token;
            return 0;
        }
        return -1;
    });
}

// Fills only face id, school name and similarity. The school name is the caller's, and user id and
// author stay empty until UpdateKsFaceIdForSeachResult looks them up.
int ParseSearchFaceDataFromKsJson(const char* text, const char* schoolName, tFaceSearchResult* result)
{
    return json_with_parsed_text(text, [&](json_object* root) {
        if (root == nullptr) {
            face_parse_failed("ParseSearchFaceDataFromKsJson");
            PrintErrorLine("does not search face from ks face set\n");
            return -1;
        }
        // An error_message in the answer counts as a search without matches: it is logged and 0 is
        // returned with the result still empty.
        if (json_key(root, "error_message") != nullptr) {
            PrintErrorLine("Get error message in function:%s\n", "ParseSearchFaceDataFromKsJson");
            return 0;
        }
        json_object* results = json_key(root, "results");
        if (results == nullptr) {
            PrintErrorLine("can't get user_list\n");
            PrintErrorLine("does not search face from ks face set\n");
            return -1;
        }
        const size_t n = face_json_array_len(results);
        for (size_t i = 0; i < n; ++i) {
            json_object* el = json_object_array_get_idx(results, i);
            const char* token = face_json_text(el, "face_token");
            json_object* conf = json_key(el, "confidence");
            if (token == nullptr || conf == nullptr) continue;
            const double c = json_object_get_double(conf);
            printf("faceId:%s, similarity:%f\n", token, c);
            // The confidence must be above 80, so 80.0 itself is dropped and 80.1 is kept. The
            // request carries no threshold for this service, which is why the limit is applied
            // here.
            if (i >= FACE_MAX_NUM || !(c > 80.0)) continue;
            tFaceSearchData& m = result->resultData[i];
            face_copy_text(m.faceData.faceId, token);
            face_copy_text(m.faceData.schoolName, schoolName);
            m.similarity = c;
            result->resNum = static_cast<uint32_t>(i + 1);
        }
        return 0;
    });
}

int UpdateKsFaceIdForSeachResult(tFaceSearchResult* searhResultP)
{
    if (searhResultP == nullptr) return -1;
    // The user and author of a face token come from GetAiUserInfoByFaceIdFromServer, written
    // straight into the match.
    compact(searhResultP, [](tFaceSearchData* m) {
        if (GetAiUserInfoByFaceIdFromServer(m->faceData.faceId, m->faceData.userId, m->faceData.author) == 0) {
            return true;
        }
        tFaceIdData pending{};
        // Second source when that lookup fails: the face that GetTobeAddFaceInfo reports, used
        // only if its id equals the id of this match. If neither source knows the face, the match
        // is dropped, since nobody could say whose it is.
        if (GetTobeAddFaceInfo(&pending) == 0 && strcmp(pending.faceId, m->faceData.faceId) == 0) {
            face_copy_text(m->faceData.userId, pending.userId);
            face_copy_text(m->faceData.author, pending.author);
            return true;
        }
        return false;
    });
    return 0;
}

// Returns 0 when the search was carried out, even with no match, so callers must look at resNum.
// Up to the HTTP status check a failure leaves the result untouched; after that it may be zeroed
// or partly filled.
int SearchFaceFromFaceSets(int tokenType, const char* base64Image, tFaceSearchResult* searhResult)
{
    if (base64Image == nullptr || searhResult == nullptr) {
        PrintErrorLine("the pointer is NULL in function:%s\n", "SearchFaceFromFaceSets");
        return -1;
    }
    const FaceAiService svc = face_ai_service_copy();
    if (!svc.uriValid) {
        PrintErrorLine("cant't get ai uri\n");
        return -1;
    }
    FaceRspBuffer rsp;
    if (!rsp.alloc()) return -1;
    // Points into svc, which therefore has to stay alive and unchanged until the request is done.
    const char* token = svc.tokenValid ? svc.token.c_str() : nullptr;
    long status = 0;
    int ret = -1;
    switch (tokenType) {
    case eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD:
    case eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY: {
        const std::string base = FaceSetBaseUrl(tokenType, svc);
        if (base.empty()) return -1;
        // The temporary URL and body strings live until the whole call expression ends, so their
        // c_str() pointers are valid for the request.
        ret = ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST, (base + "/search").c_str(),
                             face_json_spaced(GenHuaweiAiSearchJson(base64Image)).c_str(), token, rsp.data(), &status);
        break;
    }
    case eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY: {
        // GenKsFacePlusPlusSearchJson
        HttpFormFields form{{"api_key", svc.ak},
                            {"api_secret", svc.sk},
                            {"outer_id", svc.faceSets},
                            {"return_result_count", "3"},
                            {"image_base64", base64Image}};
        // The three results asked for in the form match the FACE_MAX_NUM slots of the result.
        ret = ExecKsFormatCurlAction(eHTTP_ACT_TYPE_POST, FaceSetBaseUrl(tokenType, svc, "search").c_str(), &form,
                                     rsp.data(), &status);
        break;
    }
    case eFACE_API_TOKEN_TYPE_AI_BAIDU_GATEWAY: {
        // GenBdAiSearchJson
        json_object* body = json_object_new_object();
        face_json_add_text(body, "appid", svc.faceSets);
        face_json_add_text(body, "group_id_list", svc.schoolName);
        face_json_add_text(body, "image", base64Image);
        face_json_add_text(body, "image_type", "BASE64");
        json_object_object_add(body, "max_user_num", json_object_new_int(3));
        // The scale differs between services: 90 here, 0.9 for Huawei. Similarity is stored as the
        // service reports it, so values of different kinds cannot be compared directly.
        json_object_object_add(body, "match_threshold", json_object_new_int(90));
        ret = ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST,
                             FaceSetBaseUrl(tokenType, svc, "identify").c_str(), face_json_spaced(body).c_str(), token,
                             rsp.data(), &status);
        break;
    }
    default:
        return -1;
    }
    printf("Get response from face server:%s\n", rsp.data());
    // Status 400 goes on to the parser too, so that an error described in the body is judged
    // there; a Face++ error_message, for example, ends as an empty result.
    if (ret != 0 || (status != 200 && status != 400)) {
        PrintErrorLine("curl seach face failed, ret:%d, response:%ld\n", ret, status);
        return -1;
    }
    // The parsers write only the slots they fill and leave resNum alone when nothing matches, so
    // they depend on this zeroing.
    memset(searhResult, 0, sizeof *searhResult);
    switch (tokenType) {
    case eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY:
        if (ParseSearchFaceDataFromKsJson(rsp.data(), svc.schoolName.c_str(), searhResult) != 0) return -1;
        return UpdateKsFaceIdForSeachResult(searhResult);
    case eFACE_API_TOKEN_TYPE_AI_BAIDU_GATEWAY: {
        bool noMatch = false;
        if (ParseSearchFaceDataFromBdJson(rsp.data(), searhResult, &noMatch) != 0) return -1;
        if (!noMatch) UpdateBdFaceTokenForSeachResult(svc, searhResult);
        return 0;
    }
    // Only the two Huawei kinds get here, because the first switch has already returned for
    // unknown ones.
    default:
        return ParseSearchFaceDataFromHwJson(rsp.data(), searhResult);
    }
}

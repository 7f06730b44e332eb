/*
 * Turns face images and authentication results into login, power-off and enrolment decisions for
 * one current user. A task takes messages from a queue and hands them to FaceAiProcMsg, which
 * picks the handler for an image, a reset, a timer tick or an authentication result. A searched
 * image can lead to an authentication request, a sighting of the current user or of a take-over
 * candidate, or a new face to enrol. Answers to requests arrive later as separate messages, while
 * the timer acts on the counts gathered meanwhile. The handlers share g_info without a lock and
 * rely on running one at a time.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/server/ai_server.h"
#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/face_ai_queue.h"
#include "app/cnt_ctrl_app/server/face_ai_task.h"
#include "app/cnt_ctrl_app/server/face_ai_util.h"
#include "app/cnt_ctrl_app/server/face_search.h"
#include "app/cnt_ctrl_app/server/face_sets.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_face_ai.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr uint8_t AUTH_TYPE_IC_CARD = 1;
constexpr uint8_t AUTH_TYPE_FACE_USER = 3;
constexpr uint8_t FACE_AI_REQ_SYS_PWR_OFF = 0;
constexpr uint8_t FACE_AI_REQ_USER_ID_AUTH = 1;
constexpr uint64_t IMAGE_INTERVAL_MS = 10000;
constexpr uint32_t QUIET_TIME_MIN_S = 20;
// Timer ticks without a sighting after which a take-over candidate or a face awaiting enrolment is
// given up.
constexpr uint32_t PENDING_TIMEOUT_S = 300;
constexpr int PWR_OFF_DELAY_MIN_S = 300;
constexpr uint32_t TOKEN_RENEW_S = 3000;
// Used twice: before a candidate may take over, and before a new face is written to the server's
// table.
constexpr uint32_t CONFIRM_SIGHTINGS = 2;

tFaceAiDataInfo g_info;
uint32_t gTokenIntvTimeVal = TOKEN_RENEW_S;
// Needed because g_lastImageMs starts at 0: without the flag, a first image arriving while the
// clock reads under 10000 would count as too early.
bool g_imageSeen = false;
uint64_t g_lastImageMs = 0;

int kind()
{
    return sys_cfg_get_face_token_type();
}

void clear_text(char* s, size_t n)
{
    memset(s, 0, n);
}

// 102: authenticate this user.
void send_user_auth_req(const char* userId)
{
    tSvcFaceAiUserReqMsg rec{};
    face_copy_text(rec.userId, userId);
    // The length covers the id and its ending zero only, so "A123" goes out as 5 bytes.
    PostSvcRecord(eMSG_SRC_TYPE_REC_DEV, eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ, rec,
                  static_cast<uint32_t>(strlen(rec.userId) + 1));
}

// 103 with the request byte and, for a take-over, the user id (31 bytes).
void send_st_report(uint8_t req, const char* userId)
{
    tSvcFaceAiStReportMsg rec{};
    rec.req = req;
    if (userId == nullptr) {
        PostSvcRecord(eMSG_SRC_TYPE_REC_DEV, eSVC_MSG_TYPE_FACE_AI_USER_ST_REPORT, rec, 1);
        return;
    }
    memcpy(rec.userId, userId, strnlen(userId, sizeof rec.userId));
    PostSvcRecord(eMSG_SRC_TYPE_REC_DEV, eSVC_MSG_TYPE_FACE_AI_USER_ST_REPORT, rec);
}

// ResetTobeAddFaceInfo: the pending face leaves the face set.
void ResetTobeAddFaceInfo()
{
    TobeAddFaceInfo& p = g_info.toBeAddFace;
    if (!p.faceValidFlag) return;
    // A pending face is already in the face set while it waits, so giving it up has to remove it
    // there too. The memset at the end clears faceValidFlag, which makes a second call do nothing.
    DeleteFaceFromFaceSetsByFaceId(kind(), p.faceData);
    free(p.image64P);
    memset(&p, 0, sizeof p);
}

void clear_candidate()
{
    g_info.newFaceValIdFlag = false;
    g_info.newFaceConfirmCnt = 0;
    g_info.newFaceTimeoutVal = 0;
    memset(&g_info.newFaceIdMap, 0, sizeof g_info.newFaceIdMap);
}

// Forgets the user, the candidate and the pending face, then starts a quiet time in which images
// are refused. The pending face must go first: the memset would lose its image pointer and the
// data needed to take it out of the face set. The quiet time is the configured lock time, but at
// least 20: a setting of 45 gives 45, a setting of 5 gives 20.
void procResetFaceData()
{
    ResetTobeAddFaceInfo();
    memset(&g_info, 0, sizeof g_info);
    const int lock = sys_cfg_get_sys_pwr_off_lock_time();
    g_info.sysCloseIntvfTime =
        lock > static_cast<int>(QUIET_TIME_MIN_S) ? static_cast<uint32_t>(lock) : QUIET_TIME_MIN_S;
}

// Runs on each timer tick while face recognition is enabled. Offline, token and address are
// dropped, so they are fetched anew once the server is back. Online, only what is marked missing
// is requested, and whatever is still missing is requested again at the next tick.
void refresh_credentials(int k)
{
    if (IsDevOnLine() != eOS_TRUE) {
        sys_state_set_face_ai_token(eOS_FALSE, nullptr, 0, nullptr, 0);
        sys_state_reset_face_ai_url();
        return;
    }
    const FaceAiService svc = face_ai_service_copy();
    if ((k == eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD || k == eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY) && !svc.tokenValid) {
        GetAuthTokenFromServer(k);
    } else if (k == eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY && !svc.akSkValid) {
        GetAuthTokenFromServer(k);
    }
    // The service data is copied afresh so that this check sees the state after the token request,
    // not before it.
    if (!face_ai_service_copy().uriValid) GetAiUrlSouceFromServer(k);
}

// Counts ticks instead of reading a clock, so its timeouts rely on one message a second. While
// face recognition is disabled it returns at once and its counters stand still.
void procOnsecondTimer()
{
    if (sys_cfg_get_face_ai_en_flag() == 0) return;
    const int k = kind();
    refresh_credentials(k);
    if (g_info.sysCloseIntvfTime > 0) --g_info.sysCloseIntvfTime;
    if (gTokenIntvTimeVal > 0) --gTokenIntvTimeVal;
    // The countdown rests at 0 until a renewal succeeds, so one that fails or falls due while
    // offline is taken up again on a later tick. Success starts another 3000.
    if (gTokenIntvTimeVal == 0 && IsDevOnLine() == eOS_TRUE && k == eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD) {
        if (GetAuthTokenFromServer(k) == 0) gTokenIntvTimeVal = TOKEN_RENEW_S;
    }
    // Presence of the face user.
    if (g_info.curAuthType == AUTH_TYPE_FACE_USER) {
        ++g_info.curFaceTimeoutVal;
    } else {
        g_info.curFaceTimeoutVal = 0;
    }
    // The setting counts only above 300: 120 becomes 300, while 600 stays 600.
    const int setDelay = sys_cfg_get_face_ai_pwr_off_delay();
    const uint32_t delay = static_cast<uint32_t>(setDelay > PWR_OFF_DELAY_MIN_S ? setDelay : PWR_OFF_DELAY_MIN_S);
    // curFaceTimeoutVal goes back to 0 whenever a search recognises the current user, so reaching
    // the delay means nobody saw that face for so long. Clearing it after the report spaces
    // repeated reports a full delay apart.
    if (g_info.curAuthValidFlag && g_info.curFaceValIdFlag && g_info.curFaceIdMap.faceIdNum != 0 &&
        g_info.curFaceTimeoutVal >= delay) {
        send_st_report(FACE_AI_REQ_SYS_PWR_OFF, nullptr);
        g_info.curFaceTimeoutVal = 0;
    }
    // Take-over candidate.
    ++g_info.newFaceTimeoutVal;
    if (g_info.newFaceValIdFlag) {
        // Dropping curAuthValidFlag is what completes the take-over: the face result that follows
        // then enters the first face branch of procAuthUserIdFromMgmt, which installs the new user
        // and clears the candidate. Until the candidate is cleared the count stays high enough for
        // the request to be repeated at each tick.
        if (g_info.newFaceConfirmCnt >= CONFIRM_SIGHTINGS) {
            send_st_report(FACE_AI_REQ_USER_ID_AUTH, g_info.newFaceIdMap.userId);
            g_info.curAuthValidFlag = false;
            g_info.curFaceTimeoutVal = 0;
            g_info.curfaceConfirmFlag = true;
            face_copy_text(g_info.curFaceId, g_info.newFaceId);
        }
        if (g_info.newFaceTimeoutVal == PENDING_TIMEOUT_S) {
            printf("New face confirm timeout!\n");
            clear_candidate();
        }
    } else {
        g_info.newFaceTimeoutVal = 0;
    }
    // Face awaiting enrolment confirmation.
    TobeAddFaceInfo& p = g_info.toBeAddFace;
    if (p.faceValidFlag) {
        ++p.timeoutVal;
    } else {
        p.timeoutVal = 0;
    }
    if (p.timeoutVal >= PENDING_TIMEOUT_S) ResetTobeAddFaceInfo();
}

// getFaceIdInfoByUserId: the matches of userId, in order.
tFaceSearchResult getFaceIdInfoByUserId(const tFaceSearchResult& res, const char* userId)
{
    tFaceSearchResult out{};
    for (uint32_t i = 0; i < res.resNum && i < FACE_MAX_NUM; ++i) {
        if (res.resultData[i].faceData.faceId[0] == '\0') continue;
        // At most one entry is added per pass, so out.resNum cannot exceed FACE_MAX_NUM either.
        if (face_same_user(res.resultData[i].faceData.userId, userId)) out.resultData[out.resNum++] = res.resultData[i];
    }
    return out;
}

bool assertFaceIdInSearchResult(const tFaceSearchResult& res, const char* faceId)
{
    for (uint32_t i = 0; i < res.resNum; ++i) {
        if (strcmp(res.resultData[i].faceData.faceId, faceId) == 0) return true;
    }
    return false;
}

// Returns a pointer into res, so it must not outlive res. Null means that no match carries a face
// id, which is possible even when resNum is above 0.
const tFaceSearchData* first_match(const tFaceSearchResult& res)
{
    for (uint32_t i = 0; i < res.resNum && i < FACE_MAX_NUM; ++i) {
        if (res.resultData[i].faceData.faceId[0] != '\0') return &res.resultData[i];
    }
    return nullptr;
}

// reviseTheFaceIdInServer: device faces of the user not among the matches
// leave the face set and the server's table.
void reviseTheFaceIdInServer(const tFaceSearchResult& mine)
{
    tFaceIdInfo& cur = g_info.curFaceIdMap;
    if (!g_info.curFaceValIdFlag || cur.faceIdNum == 0) return;
    // Survivors are gathered in a separate table because cur is still being read by the loop.
    tFaceIdInfo kept{};
    face_copy_text(kept.userId, cur.userId);
    const std::string school = face_ai_service_copy().schoolName;
    int removed = 0;
    for (uint32_t j = 0; j < cur.faceIdNum && j < FACE_MAX_NUM; ++j) {
        const tFaceIdData& face = cur.faceData[j];
        bool keep = false;
        for (uint32_t m = 0; m < mine.resNum; ++m) {
            const tFaceIdData& hit = mine.resultData[m].faceData;
            // A face stays when the search matched it or when it is the one remembered in
            // curFaceId. With device faces F1, F2 and F3, a match on F1 and curFaceId set to F2,
            // only F3 is removed.
            if (face_same_user(hit.userId, g_info.curUserId) &&
                (strcmp(hit.faceId, face.faceId) == 0 || strcmp(face.faceId, g_info.curFaceId) == 0)) {
                keep = true;
            }
        }
        if (keep) {
            kept.faceData[kept.faceIdNum++] = face;
        } else if (strcmp(face.author, "device") == 0) {
            DeleteFaceFromFaceSetsByFaceId(kind(), face);
            DeleteUserIdMapFromServer(g_info.curUserId, face.faceId, school.c_str(), "device");
            ++removed;
        }
    }
    if (removed > 0) cur = kept;
}

// Moves the pending face into the current user's table and reports it to the server. The image is
// freed only after the server call that reads it, and the memset comes last because it wipes the
// pointer and opens the slot for the next face. With two faces in the table the new one lands at
// index 2 and the count becomes 3.
void commit_pending()
{
    TobeAddFaceInfo& p = g_info.toBeAddFace;
    tFaceIdInfo& cur = g_info.curFaceIdMap;
    if (cur.faceIdNum >= FACE_MAX_NUM) {
        // No room left: the face is not kept.
        ResetTobeAddFaceInfo();
        return;
    }
    cur.faceData[cur.faceIdNum++] = p.faceData;
    AddUserIdMapToServer(p.image64P, g_info.curUserId, p.faceData.faceId, p.faceData.schoolName, p.faceData.author,
                         p.faceData.faceToken[0] != '\0' ? p.faceData.faceToken : nullptr);
    free(p.image64P);
    memset(&p, 0, sizeof p);
}

// Decides what a recognised face means. With the power off, the first match is put forward for
// authentication. With it on, nothing happens until the current user's face table is loaded. Then
// a picture without the current user either asks about the stranger or, once a candidate exists,
// counts a sighting of that candidate. A picture with the current user confirms a pending face or,
// failing that, prunes old faces and restarts the presence counter.
void procFaceSearchResult(const tFaceSearchResult& res)
{
    const tFaceSearchData* first = first_match(res);
    if (first == nullptr) return;
    if (sys_state_get_sys_power() == eOS_FALSE) {
        send_user_auth_req(first->faceData.userId);
        g_info.curFaceTimeoutVal = 0;
        face_copy_text(g_info.curFaceId, first->faceData.faceId);
        return;
    }
    if (!g_info.curFaceValIdFlag) return;
    const tFaceSearchResult mine = getFaceIdInfoByUserId(res, g_info.curUserId);
    if (mine.resNum == 0) {
        // No candidate exists until an authentication result creates one, so each such image sends
        // the request again; sightings count only from then on.
        if (!g_info.newFaceValIdFlag) {
            send_user_auth_req(first->faceData.userId);
            face_copy_text(g_info.newFaceId, first->faceData.faceId);
        } else if (getFaceIdInfoByUserId(res, g_info.newFaceIdMap.userId).resNum > 0) {
            ++g_info.newFaceConfirmCnt;
            g_info.newFaceTimeoutVal = 0;
        }
        return;
    }
    TobeAddFaceInfo& p = g_info.toBeAddFace;
    // The search finding the pending face under the current user's id is the proof awaited. The
    // first sighting only raises the count and restarts the timeout; the second commits the face.
    if (p.faceValidFlag && assertFaceIdInSearchResult(mine, p.faceData.faceId)) {
        ++p.confirmCnt;
        printf("the new face is confirmed, cur confirmed number:%d\n", p.confirmCnt);
        p.timeoutVal = 0;
        if (p.confirmCnt >= CONFIRM_SIGHTINGS) commit_pending();
        return;
    }
    // A card login leaves curFaceId empty. The first face recognised afterwards is remembered
    // here, before the pruning below, which spares it.
    if (!p.faceValidFlag && g_info.curFaceId[0] == '\0') {
        face_copy_text(g_info.curFaceId, mine.resultData[0].faceData.faceId);
    }
    reviseTheFaceIdInServer(mine);
    g_info.curFaceTimeoutVal = 0;
}

// AssertFacemapCanAddFlag
bool face_map_can_add()
{
    const tFaceIdInfo& cur = g_info.curFaceIdMap;
    if (cur.faceIdNum >= FACE_MAX_NUM) return false;
    // A single face entered by "admin" closes automatic enrolment for this user.
    for (uint32_t i = 0; i < cur.faceIdNum; ++i) {
        if (strcmp(cur.faceData[i].author, "admin") == 0) return false;
    }
    return true;
}

// Enrols an unknown face for the current user, provisionally. It needs the power on, a loaded face
// table with room, no "admin" face, and a user not yet confirmed by face. The face enters the face
// set at once, so that later searches can find it, but reaches the server's table only through
// commit_pending. Only one face can be pending; another is turned away until that one is committed
// or dropped.
void procNewFaceAddToFaceSet(const char* image, uint32_t length)
{
    if (sys_state_get_sys_power() == eOS_FALSE || !g_info.curFaceValIdFlag || g_info.curfaceConfirmFlag ||
        !face_map_can_add()) {
        return;
    }
    if (g_info.toBeAddFace.faceValidFlag) {
        PrintErrorLine("cant't add face to face sets\n");
        return;
    }
    printf("start add user face to face sets\n");
    const int k = kind();
    const std::string school = face_ai_service_copy().schoolName;
    const int maxAddNum = static_cast<int>(FACE_MAX_NUM - g_info.curFaceIdMap.faceIdNum);
    tFaceIdInfo added{};
    int ret = -1;
    if (k == eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD || k == eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY) {
        ret = AddFaceToHwFaceSets(k, image, g_info.curUserId, school.c_str(), maxAddNum, &added);
    } else if (k == eFACE_API_TOKEN_TYPE_AI_BAIDU_GATEWAY) {
        ret = AddFaceToBdFaceSets(image, g_info.curUserId, school.c_str(), maxAddNum, &added);
    } else if (k == eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY) {
        ret = AddFaceToKsFacePlusPusFaceSets(image, &added, g_info.curUserId, school.c_str());
    } else {
        return;
    }
    if (ret != 0 || added.faceIdNum == 0) return;
    // The pending slot holds one face, so with two or more all the added ones are taken out of the
    // face set again.
    if (added.faceIdNum >= 2) {
        // Several people in the picture.
        for (uint32_t i = 0; i < added.faceIdNum && i < FACE_MAX_NUM; ++i) {
            if (added.faceData[i].faceId[0] != '\0') DeleteFaceFromFaceSetsByFaceId(k, added.faceData[i]);
        }
        return;
    }
    // The image belongs to the caller and is freed after the message, while the server needs it at
    // commit time, hence a copy. The length includes the ending zero, so the copy is a complete
    // string.
    char* copy = static_cast<char*>(malloc(length));
    if (copy == nullptr) {
        DeleteFaceFromFaceSetsByFaceId(k, added.faceData[0]);
        return;
    }
    memcpy(copy, image, length);
    printf("add new face to toBeAddFace\n");
    TobeAddFaceInfo& p = g_info.toBeAddFace;
    p.image64P = copy;
    p.dataLen = length;
    p.faceValidFlag = true;
    p.confirmCnt = 0;
    p.timeoutVal = 0;
    p.faceData = added.faceData[0];
}

// True when an image may be searched; says why not where the task speaks.
bool image_may_be_searched()
{
    if (g_info.sysCloseIntvfTime != 0) return false;
    const uint64_t now = sys_clock().mono_ms();
    if (g_imageSeen && now - g_lastImageMs < IMAGE_INTERVAL_MS) return false;
    // The interval starts before the remaining checks, so an image refused further down still
    // holds off the next. After one at 50000, an image at 57000 is refused and one at 60000 goes
    // on.
    g_imageSeen = true;
    g_lastImageMs = now;
    if (sys_cfg_get_face_ai_en_flag() == 0) {
        PrintErrorLine("face recognition is not enabled\n");
        return false;
    }
    if (IsDevOnLine() != eOS_TRUE) {
        PrintErrorLine("server is not online\n");
        return false;
    }
    if (central_ctrl_get_sys_enable_stat() == 0) {
        PrintErrorLine("The device is disabled\n");
        return false;
    }
    const uint8_t opt = central_ctrl_get_sys_pwr_opt();
    if (opt == 2 || opt == 3) {
        PrintErrorLine("Face AI is not supported in ic insert option\n");
        return false;
    }
    const int k = kind();
    const FaceAiService svc = face_ai_service_copy();
    if ((k == eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD || k == eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY) && !svc.tokenValid) {
        return false;
    }
    if (k == eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY && !svc.akSkValid) {
        PrintErrorLine("Get ks ai ak/sk failed\n");
        return false;
    }
    if (!svc.uriValid) {
        PrintErrorLine("Get face ai uri failed\n");
        return false;
    }
    return true;
}

// A failed search ends here and must not be taken for an empty one: only a search that worked and
// found nobody may lead to enrolment.
void procRcvFaceData(const char* image, uint32_t length)
{
    if (!image_may_be_searched()) return;
    tFaceSearchResult res{};
    if (SearchFaceFromFaceSets(kind(), image, &res) != 0) return;
    if (res.resNum >= 1) {
        procFaceSearchResult(res);
    } else {
        procNewFaceAddToFaceSet(image, length);
    }
}

// Fetches a user's faces into table; true on success.
bool fetch_faces(const char* userId, tFaceIdInfo* table)
{
    if (GetAiUserIdMapTableFromServer(userId, table) != 0) return false;
    printf("get userid map from server, id num:%u\n", table->faceIdNum);
    return true;
}

// Applies an authentication result: one type byte, then the user id. A card result always wins: it
// sets the user if different, and drops candidate and pending face. A face result installs the
// user only when nobody is validly authenticated; otherwise it refreshes the current user or
// concerns a candidate. The caller must have checked the length, since a fixed number of bytes is
// copied.
void procAuthUserIdFromMgmt(const uint8_t* data)
{
    const uint8_t type = data[0];
    char userId[FACE_AI_USER_ID_LEN] = {};
    memcpy(userId, data + 1, FACE_AI_AUTH_MSG_LEN - 1);
    printf("face ai rcv authType:%d, userId:%s\n", type, userId);
    const uint8_t opt = central_ctrl_get_sys_pwr_opt();
    if (sys_cfg_get_face_ai_en_flag() == 0 || opt == 2 || opt == 3) return;
    tFaceIdInfo table{};
    if (type == AUTH_TYPE_IC_CARD) {
        if (!face_same_user(userId, g_info.curUserId)) {
            g_info.curAuthType = AUTH_TYPE_IC_CARD;
            g_info.curAuthValidFlag = true;
            face_copy_text(g_info.curUserId, userId);
            clear_text(g_info.curFaceId, sizeof g_info.curFaceId);
            // Cleared before the fetch, so that a failure leaves the previous user's faces marked
            // as not usable.
            g_info.curFaceValIdFlag = false;
            if (fetch_faces(userId, &table)) {
                g_info.curFaceIdMap = table;
                // The fetched table may come without a user id when it holds no face, so the id is
                // filled in here.
                face_copy_text(g_info.curFaceIdMap.userId, g_info.curUserId);
                g_info.curFaceValIdFlag = true;
            }
        } else {
            // A user already confirmed by face keeps that type and the remembered face when the
            // card is shown as well.
            if (!g_info.curfaceConfirmFlag) {
                g_info.curAuthType = AUTH_TYPE_IC_CARD;
                g_info.curAuthValidFlag = true;
                clear_text(g_info.curFaceId, sizeof g_info.curFaceId);
            }
            g_info.curFaceTimeoutVal = 0;
            // Makes up for an earlier fetch that failed; a table already loaded is not fetched
            // again.
            if (!g_info.curFaceValIdFlag && fetch_faces(userId, &table)) {
                g_info.curFaceIdMap = table;
                face_copy_text(g_info.curFaceIdMap.userId, g_info.curUserId);
                g_info.curFaceValIdFlag = true;
            }
        }
        clear_candidate();
        ResetTobeAddFaceInfo();
        return;
    }
    if (type != AUTH_TYPE_FACE_USER) return;
    // Reached at a first login, and also after the timer dropped curAuthValidFlag for a take-over.
    if (!g_info.curAuthValidFlag) {
        g_info.curAuthType = AUTH_TYPE_FACE_USER;
        g_info.curAuthValidFlag = true;
        face_copy_text(g_info.curUserId, userId);
        g_info.curFaceValIdFlag = false;
        if (fetch_faces(userId, &table)) {
            g_info.curFaceIdMap = table;
            g_info.curFaceValIdFlag = true;
            g_info.curfaceConfirmFlag = true;
        }
        clear_candidate();
        ResetTobeAddFaceInfo();
    } else if (face_same_user(userId, g_info.curUserId)) {
        if (!g_info.curFaceValIdFlag && fetch_faces(userId, &table)) {
            g_info.curFaceIdMap = table;
            g_info.curFaceValIdFlag = true;
            g_info.curfaceConfirmFlag = true;
        }
    } else if (g_info.newFaceValIdFlag && face_same_user(userId, g_info.newFaceIdMap.userId)) {
        // A repeated approval of the same candidate counts like a sighting in an image.
        ++g_info.newFaceConfirmCnt;
    } else {
        g_info.newFaceValIdFlag = false;
        // The table names its user only when it holds a face: a user with no
        // enrolled face is fetched again at each approval, never confirmed.
        if (fetch_faces(userId, &table)) {
            g_info.newFaceIdMap = table;
            g_info.newFaceValIdFlag = true;
            g_info.newFaceConfirmCnt = 0;
        }
    }
}

// Image messages are empty notes: the image itself is taken from the waiting slot, which holds the
// newest one. One that waited over 10000 ms is dropped unsearched. The task owns both image and
// message and frees them after handling.
void* FaceAiMgmtTask(void*)
{
    for (;;) {
        tOdMsg raw = nullptr;
        if (VosRxQueue(CntFaceAiCtrlQid.load(), 0, 0, &raw) != eOD_RET_SUCCESS || raw == nullptr) continue;
        auto* msg = static_cast<tSvcMsg*>(raw);
        if (msg->msgType == eFACE_AI_MSG_TYPE_FACE_DATA_RCV && msg->length == 0) {
            uint32_t length = 0;
            uint64_t waited = 0;
            char* image = FaceAiTakeWaitingImage(&length, &waited);
            if (image != nullptr && waited > IMAGE_INTERVAL_MS) {
                PrintErrorLine("face image waited %llu ms, dropped\n", static_cast<unsigned long long>(waited));
            } else if (image != nullptr) {
                FaceAiProcMsg(msg->msgType, reinterpret_cast<const uint8_t*>(image), length);
            }
            free(image);
        } else {
            FaceAiProcMsg(msg->msgType, msg->data, msg->length);
        }
        FreeSvcMsg(msg);
    }
    return nullptr;
}

}  // namespace

void FaceAiProcMsg(uint16_t type, const uint8_t* data, uint32_t length)
{
    switch (type) {
    case eFACE_AI_MSG_TYPE_FACE_DATA_RCV:
        printf("rcv face data, len:%u\n", length);
        // The image is used as a C string from here on, so its last byte must be zero. Length 0 is
        // tested first, as length - 1 would wrap around.
        if (length == 0 || data == nullptr || data[length - 1] != '\0') {
            PrintErrorLine("face image without its ending zero, dropped\n");
            return;
        }
        procRcvFaceData(reinterpret_cast<const char*>(data), length);
        return;
    case eFACE_AI_MSG_TYPE_RESET_FACE_DATA:
        procResetFaceData();
        return;
    case eFACE_AI_MSG_TYPE_ONE_SECOND_TIMER:
        procOnsecondTimer();
        return;
    case eFACE_AI_MSG_TYPE_FACE_AUTH_RESULT:
        if (length != FACE_AI_AUTH_MSG_LEN || data == nullptr) {
            PrintErrorLine("face auth result of %u bytes, dropped\n", length);
            return;
        }
        procAuthUserIdFromMgmt(data);
        return;
    default:
        return;
    }
}

// Gives the live state, not a copy, so its contents change as messages are handled.
const tFaceAiDataInfo& FaceAiState()
{
    return g_info;
}

// Unlike the reset message, this leaves the face set alone and starts no quiet time; the token
// countdown and image interval start over too.
void FaceAiResetState()
{
    free(g_info.toBeAddFace.image64P);
    memset(&g_info, 0, sizeof g_info);
    gTokenIntvTimeVal = TOKEN_RENEW_S;
    g_imageSeen = false;
    g_lastImageMs = 0;
}

uint32_t GetCurFaceMapNum()
{
    return g_info.curFaceIdMap.faceIdNum;
}

int GetTobeAddFaceInfo(tFaceIdData* faceDataP)
{
    if (faceDataP == nullptr || !g_info.toBeAddFace.faceValidFlag) return -1;
    *faceDataP = g_info.toBeAddFace.faceData;
    return 0;
}

// The queue id is stored before the task starts, because the task reads it for its first receive.
// Until then SendMsgToFaceAiMgmt returns -1.
int CtrlFaceAiModuleInit()
{
    memset(&g_info, 0, sizeof g_info);
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(400, 8, &qid) != eOD_RET_SUCCESS || qid == VOS_INVALID_QID) {
        PrintErrorLine("Start CntFaceAiCtrlQid fail! \r\n");
        return -1;
    }
    CntFaceAiCtrlQid = qid;
    tVosTid tid = 0;
    if (VosNewTask(FaceAiMgmtTask, nullptr, eOD_PRIO_MEDIUM, 4096, &tid) != eOD_RET_SUCCESS || tid == 0) {
        PrintErrorLine("Start FaceAiMgmtTask fail! \r\n");
    }
    return 0;
}

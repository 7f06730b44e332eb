// The face-AI task's handler driven on the test thread with a stepped clock;
// the manager queue is read by the test, the services are the fakes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/cnt_ctrl_app/server/face_ai.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/app/cnt_ctrl_app/server/face_ai/face_fixture.h"

namespace {

using Posted = std::pair<uint16_t, std::string>;

// The segment between the two slashes is the project, which stays empty for kind 1 even though
// store_service() stores "prj1". The scripts match on this text, so the double slash has to stay.
const std::string kSearch = "/v1//face-sets/set1/search";
const std::string kFaces = "/v1//face-sets/set1/faces";

// Builds the body that the kind 1 gateway gives to both a search and an enrolment, so the tests
// script either with it. An empty list yields {"faces":[]}, which a search reads as a face nobody
// knows.
std::string hw_faces(const std::vector<std::pair<std::string, std::string>>& faces)  // face id, user
{
    std::string out = "{\"faces\":[";
    for (size_t i = 0; i < faces.size(); ++i) {
        out += (i ? "," : "") + std::string("{\"face_id\":\"") + faces[i].first + "\",\"similarity\":0.95," +
               "\"external_fields\":{\"userid\":\"" + faces[i].second + "\",\"author\":\"device\"}}";
    }
    return out + "]}";
}

// The AI server's face list, with "userid" when user is given.
std::string face_list(const std::vector<std::pair<std::string, std::string>>& faces,  // face id, author
                      const std::string& user = "")
{
    // The "userid" member is left out altogether when user is empty, rather than sent as an empty
    // text.
    std::string out = "{\"status\":0,\"data\":{";
    if (!user.empty()) out += "\"userid\":\"" + user + "\",";
    out += "\"faces\":[";
    for (size_t i = 0; i < faces.size(); ++i) {
        out += (i ? "," : "") + std::string("{\"faceid\":\"") + faces[i].first + "\",\"author\":\"" + faces[i].second +
               "\",\"facetoken\":\"null\"}";
    }
    return out + "]}}";
}

// Calls FaceAiProcMsg() directly, so each message is fully handled, web requests included, before
// the call returns; the checks need no waiting. Time moves only when a test steps clock_. Each
// test starts with kind 1, a 300 s power-off delay and the room power on.
class FaceTaskTest : public face_test::FaceAiTest {
   protected:
    static void SetUpTestSuite() { face_test::make_manager_queue(); }
    void SetUp() override
    {
        // The base has to run first: it clears the stored face service and the task state, which
        // would undo the lines below.
        FaceAiTest::SetUp();
        set_face_cfg(1);
        store_service(1);
        sys_state_set_sys_power(eOS_TRUE);
        // The queue is made once for the suite, so messages a previous test left unread are thrown
        // away here.
        drain();
    }

    // The manager messages posted so far (type, payload).
    std::vector<Posted> drain()
    {
        std::vector<Posted> out;
        void* raw = nullptr;
        // Takes messages without waiting until the queue is empty. The receiver owns each message,
        // so it is freed after its payload has been copied.
        while (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &raw) == eOD_RET_SUCCESS) {
            auto* msg = static_cast<tSvcMsg*>(raw);
            EXPECT_EQ(msg->msgSrc, eMSG_SRC_TYPE_REC_DEV);
            // The copy goes by length, so zero bytes in the payload are kept: a reported "u1"
            // arrives as 3 bytes, its ending zero included, and expected values must contain it.
            out.emplace_back(msg->msgType, std::string(reinterpret_cast<char*>(msg->data), msg->length));
            FreeSvcMsg(msg);
        }
        return out;
    }
    // The clock steps before the timer message is handled, so tick(300) means both 300 timer
    // messages and 300 s of clock time.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock_.advance_ms(1000);
            FaceAiProcMsg(eFACE_AI_MSG_TYPE_ONE_SECOND_TIMER, nullptr, 0);
        }
    }
    // Sends the text with its ending zero, without which the handler drops the image. It does not
    // step the clock, so a caller that wants a second search must first move on by 10 s.
    void image(const std::string& text = "QUJD")
    {
        FaceAiProcMsg(eFACE_AI_MSG_TYPE_FACE_DATA_RCV, reinterpret_cast<const uint8_t*>(text.c_str()),
                      static_cast<uint32_t>(text.size() + 1));
    }
    // Byte 0 holds the type and the user follows from byte 1, padded with zeros. A longer id is
    // cut to the space left, and then no ending zero remains in the message.
    void auth(uint8_t type, const std::string& user)
    {
        uint8_t msg[FACE_AI_AUTH_MSG_LEN] = {type};
        memcpy(msg + 1, user.data(), std::min<size_t>(user.size(), sizeof msg - 1));
        FaceAiProcMsg(eFACE_AI_MSG_TYPE_FACE_AUTH_RESULT, msg, sizeof msg);
    }
    // Searches and enrolments are both POST requests at the gateway, so the enrolments are taken
    // off. This holds for kind 1 only, since adds() looks for kFaces.
    size_t searches() const { return only(gw_.requests(), "POST").size() - adds(); }
    size_t adds() const
    {
        size_t n = 0;
        for (const auto& r : gw_.requests()) n += r.method == "POST" && r.path == kFaces;
        return n;
    }
    std::vector<FakeHttpRequest> ai_posts(const std::string& op) const
    {
        std::vector<FakeHttpRequest> out;
        for (const auto& r : ai_->requests()) {
            if (r.path == "/api/ai/" + op) out.push_back(r);
        }
        return out;
    }
    // A card user u1 with the faces of list.
    void card_user(const std::string& list)
    {
        // The list must be scripted before auth(), because the handler fetches it inside that
        // call. A failed ASSERT below leaves only this helper, not the test that called it.
        ai_->script("POST", "/api/ai/face-list", {200, list, {}, 0});
        auth(1, "u1");
        ASSERT_TRUE(FaceAiState().curFaceValIdFlag);
    }
    // The payload of a 103 message that names a user: byte 0 is the request, then the user, then
    // zeros up to the fixed length. The replace swaps as many bytes as it inserts, so the length
    // does not change. The power-off request is a 103 too, but with a single zero byte.
    static std::string st_report(uint8_t req, const std::string& user)
    {
        std::string m(FACE_AI_AUTH_MSG_LEN, '\0');
        m[0] = static_cast<char>(req);
        m.replace(1, user.size(), user);
        return m;
    }
};

// Images come at 0, 5 and 10 s. The second is ignored and the third is searched, so an interval of
// exactly 10000 ms is already long enough.
TEST_F(FaceTaskTest, ImagesWithinTenSecondsAreNotSearched)
{
    sys_state_set_sys_power(eOS_FALSE);
    gw_.script("POST", kSearch, {200, hw_faces({{"f1", "u1"}}), {}, 0});
    image();
    clock_.advance_ms(5000);
    image();
    EXPECT_EQ(searches(), 1u);
    clock_.advance_ms(5000);
    image();
    EXPECT_EQ(searches(), 2u);
    // A known face with the room off: one 102 per processed image.
    EXPECT_EQ(drain(), (std::vector<Posted>{{102, std::string("u1", 3)}, {102, std::string("u1", 3)}}));
    EXPECT_STREQ(FaceAiState().curFaceId, "f1");
}

// The image at 15 s is refused and the one at 20 s is searched, though only 5 s lie between them:
// a refused image does not start the ten-second interval.
TEST_F(FaceTaskTest, NoImageDuringTheQuietTimeAfterAReset)
{
    sys_state_set_sys_power(eOS_FALSE);
    gw_.script("POST", kSearch, {200, hw_faces({{"f1", "u1"}}), {}, 0});
    FaceAiProcMsg(eFACE_AI_MSG_TYPE_RESET_FACE_DATA, nullptr, 0);
    EXPECT_EQ(FaceAiState().sysCloseIntvfTime, 20u);
    tick(15);
    image();
    EXPECT_EQ(searches(), 0u);
    tick(5);
    image();
    EXPECT_EQ(searches(), 1u);
}

// Follows a face from unknown through pending to enrolled. u1 starts with two of three places
// taken, so the commit fills the table and the last step can show that a full table stops
// enrolment.
TEST_F(FaceTaskTest, CardUserEnrolsAnUnknownFaceAfterTwoSightings)
{
    card_user(face_list({{"fa", "device"}, {"fb", "device"}}));
    EXPECT_EQ(FaceAiState().curFaceIdMap.faceIdNum, 2u);
    // Unknown face: two faces come back, only one may be added.
    gw_.script("POST", kSearch, {200, hw_faces({}), {}, 0});
    // The first face returned, fnew, becomes the pending face. The extra one, fx, is removed from
    // the face set again while the same image is being handled.
    gw_.script("POST", kFaces, {200, hw_faces({{"fnew", "u1"}, {"fx", "u1"}}), {}, 0});
    gw_.script("DELETE", kFaces, {200, "{}", {}, 0});
    image("IMG1");
    auto dels = only(gw_.requests(), "DELETE");
    ASSERT_EQ(dels.size(), 1u);
    EXPECT_EQ(dels[0].target, kFaces + "?face_id=fx");
    ASSERT_TRUE(FaceAiState().toBeAddFace.faceValidFlag);
    EXPECT_STREQ(FaceAiState().toBeAddFace.faceData.faceId, "fnew");
    // Two sightings of the pending face commit it.
    gw_.script("POST", kSearch, {200, hw_faces({{"fnew", "u1"}}), {}, 0});
    ai_->script("POST", "/api/ai/face-add", {200, "{\"status\":0}", {}, 0});
    // Each pass steps 10 s, as an image that came sooner would not be searched and would not count
    // as a sighting.
    for (int i = 0; i < 2; ++i) {
        clock_.advance_ms(10000);
        image("IMG2");
    }
    EXPECT_EQ(FaceAiState().curFaceIdMap.faceIdNum, 3u);
    EXPECT_FALSE(FaceAiState().toBeAddFace.faceValidFlag);
    auto added = ai_posts("face-add");
    ASSERT_EQ(added.size(), 1u);
    // The body carries IMG1, the picture the face was enrolled with, and not the IMG2 of the
    // sightings, so the pending entry has to keep its picture until the commit.
    EXPECT_EQ(added[0].body,
              "{ \"data\": { \"userid\": \"u1\", \"faces\": [ { \"faceid\": \"fnew\", \"author\": "
              "\"device\", \"facetoken\": \"null\", \"base64\": \"IMG1\" } ] } }");
    // The table is full: a further unknown face is not enrolled.
    gw_.script("POST", kSearch, {200, hw_faces({}), {}, 0});
    // Without this step the image would be ignored for coming too soon, and the unchanged number
    // of enrolments would say nothing about the full table.
    clock_.advance_ms(10000);
    image("IMG3");
    EXPECT_EQ(adds(), 1u);
    EXPECT_TRUE(drain().empty());
}

// One face leaves room in the table, so it is the author "admin" that prevents the enrolment. The
// search itself still runs.
TEST_F(FaceTaskTest, NoEnrolmentForAUserWithAnAdminFace)
{
    card_user(face_list({{"fa", "admin"}}));
    gw_.script("POST", kSearch, {200, hw_faces({}), {}, 0});
    image();
    EXPECT_EQ(searches(), 1u);
    EXPECT_EQ(adds(), 0u);
}

// Nothing happens for 299 ticks; the 300th removes the face from the gateway's set and clears the
// pending entry. No image is sent meanwhile, so the face is never sighted.
TEST_F(FaceTaskTest, PendingFaceUnseenForFiveMinutesLeavesTheFaceSet)
{
    card_user(face_list({{"fa", "device"}}));
    gw_.script("POST", kSearch, {200, hw_faces({}), {}, 0});
    gw_.script("POST", kFaces, {200, hw_faces({{"fnew", "u1"}}), {}, 0});
    image();
    ASSERT_TRUE(FaceAiState().toBeAddFace.faceValidFlag);
    tick(299);
    EXPECT_TRUE(only(gw_.requests(), "DELETE").empty());
    tick(1);
    auto dels = only(gw_.requests(), "DELETE");
    ASSERT_EQ(dels.size(), 1u);
    EXPECT_EQ(dels[0].target, kFaces + "?face_id=fnew");
    EXPECT_FALSE(FaceAiState().toBeAddFace.faceValidFlag);
}

TEST_F(FaceTaskTest, FaceUserAbsentForTheDelayAsksForPowerOff)
{
    // 400 lies above the 300 s minimum, so the first half measures the setting itself.
    set_face_cfg(1, 1, 400);
    ai_->script("POST", "/api/ai/face-list", {200, face_list({{"fa", "device"}}), {}, 0});
    auth(3, "u1");
    ASSERT_TRUE(FaceAiState().curfaceConfirmFlag);
    tick(399);
    EXPECT_TRUE(drain().empty());
    tick(1);
    EXPECT_EQ(drain(), (std::vector<Posted>{{103, std::string(1, '\0')}}));
    // The timer starts again; a setting below 300 s counts as 300 s.
    set_face_cfg(1, 1, 10);
    // Had the count gone on from the first request, a message would come within these 299 ticks.
    tick(299);
    EXPECT_TRUE(drain().empty());
    tick(1);
    EXPECT_EQ(drain(), (std::vector<Posted>{{103, std::string(1, '\0')}}));
}

// u1 is the current user when u2 appears. The path is one 102 for the stranger, the server's
// approval, which makes u2 the candidate, two sightings, then a 103 on every tick until a second
// approval makes u2 the current user.
TEST_F(FaceTaskTest, CandidateSeenTwiceIsReportedEveryTickUntilItsResult)
{
    ai_->script("POST", "/api/ai/face-list", {200, face_list({{"fa", "device"}}), {}, 0});
    auth(3, "u1");
    // Someone else: asked for once, approved, then seen twice.
    gw_.script("POST", kSearch, {200, hw_faces({{"fz", "u2"}}), {}, 0});
    image();
    EXPECT_EQ(drain(), (std::vector<Posted>{{102, std::string("u2", 3)}}));
    // This list carries "userid":"u2", unlike the list fetched for u1 above.
    ai_->script("POST", "/api/ai/face-list", {200, face_list({{"fz", "device"}}, "u2"), {}, 0});
    auth(3, "u2");
    ASSERT_TRUE(FaceAiState().newFaceValIdFlag);
    for (int i = 0; i < 2; ++i) {
        clock_.advance_ms(10000);
        image();
    }
    EXPECT_EQ(FaceAiState().newFaceConfirmCnt, 2u);
    // Empties the queue so that the next check sees only what the tick posts.
    drain();
    tick();
    EXPECT_EQ(drain(), (std::vector<Posted>{{103, st_report(1, "u2")}}));
    tick();
    EXPECT_EQ(drain(), (std::vector<Posted>{{103, st_report(1, "u2")}}));
    // The current face is already the candidate's while the reports run; the user changes only
    // with the approval that follows.
    EXPECT_STREQ(FaceAiState().curFaceId, "fz");
    auth(3, "u2");
    EXPECT_STREQ(FaceAiState().curUserId, "u2");
    tick();
    EXPECT_TRUE(drain().empty());
}

// After one image of u3 the server approves u3 three times. With an empty list each approval
// fetches the list again and u3 never takes over. With one face the list is fetched once, and the
// approvals confirm the candidate without another image.
TEST_F(FaceTaskTest, CandidateWithoutFacesIsNeverConfirmed)
{
    struct Case {
        const char* name;
        std::string u3List;
        size_t u3Fetches;
        bool takeOver;
    } cases[] = {
        {"no face", face_list({}, "u3"), 3, false},
        {"one face", face_list({{"fy", "device"}}, "u3"), 1, true},
    };
    for (const Case& c : cases) {
        // Each case must start without a user or candidate, and with an empty log, because the
        // fetches are counted per case.
        FaceAiResetState();
        ai_->clear_log();
        ai_->script("POST", "/api/ai/face-list", {200, face_list({{"fa", "device"}}, "u2"), {}, 0});
        auth(3, "u2");
        // u3 in front of the camera, then three approvals of u3 by the server.
        clock_.advance_ms(10000);
        gw_.script("POST", kSearch, {200, hw_faces({{"fy", "u3"}}), {}, 0});
        image();
        EXPECT_EQ(drain(), (std::vector<Posted>{{102, std::string("u3", 3)}})) << c.name;
        ai_->script("POST", "/api/ai/face-list", {200, c.u3List, {}, 0});
        for (int i = 0; i < 3; ++i) auth(3, "u3");
        size_t u3Fetches = 0;
        // The log also holds the fetch for u2, so only requests whose body names u3 are counted.
        for (const auto& r : ai_posts("face-list")) u3Fetches += r.body == "{ \"data\": { \"userid\": \"u3\" } }";
        EXPECT_EQ(u3Fetches, c.u3Fetches) << c.name;
        tick();
        const auto want = c.takeOver ? std::vector<Posted>{{103, st_report(1, "u3")}} : std::vector<Posted>{};
        EXPECT_EQ(drain(), want) << c.name;
    }
}

TEST_F(FaceTaskTest, UserIdsKeepThirtyOneCharactersAndCompareOnThem)
{
    const std::string longId(40, 'L');
    ai_->script("POST", "/api/ai/face-list", {200, face_list({{"fa", "device"}}), {}, 0});
    auth(1, longId);
    EXPECT_EQ(std::string(FaceAiState().curUserId), longId.substr(0, 31));
    // The server's matches carry the whole id: still the current user.
    gw_.script("POST", kSearch, {200, hw_faces({{"fa", longId}}), {}, 0});
    image();
    // A match with another user's id would have posted a 102. The empty queue shows that the 40
    // characters from the gateway and the 31 stored ones count as the same user.
    EXPECT_TRUE(drain().empty());
    EXPECT_STREQ(FaceAiState().curFaceId, "fa");
}

TEST_F(FaceTaskTest, BaiduAndFacePlusPlusEnrolmentUseTheTasksFaces)
{
    // Baidu: the face is named after the user's face count.
    set_face_cfg(3);
    store_service(3);
    card_user(face_list({{"fa", "device"}, {"fb", "device"}}));
    // Code 222207 means that no user matched, which starts the enrolment. The log then holds two
    // requests, identify and add, and the name ends in 2 because u1 already has two faces.
    gw_.script("POST", "/face-api/v3/face/identify", {200, "{\"error_code\":222207}", {}, 0});
    gw_.script("POST", "/face-api/v3/face/add", {200, "{\"error_code\":0,\"result\":{\"face_token\":\"bt\"}}", {}, 0});
    image();
    auto log = gw_.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].body.find("\"user_id\": \"device_u1_2\""), std::string::npos);
    EXPECT_STREQ(FaceAiState().toBeAddFace.faceData.faceToken, "bt");

    // Face++: a match the AI server does not know yet is the pending face.
    FaceAiResetState();
    // The kind in the settings and the stored service record have to change together, since the
    // record holds the location and keys for one kind.
    set_face_cfg(2);
    store_service(2);
    gw_.clear_log();
    card_user(face_list({{"fa", "device"}}));
    gw_.script("POST", "/facepp/v3/search", {200, "{\"results\":[]}", {}, 0});
    gw_.script("POST", "/facepp/v3/detect", {200, "{\"faces\":[{\"face_token\":\"kt\"}]}", {}, 0});
    gw_.script("POST", "/facepp/v3/faceset/addface", {200, "{\"face_count\":2}", {}, 0});
    image();
    ASSERT_TRUE(FaceAiState().toBeAddFace.faceValidFlag);
    gw_.script("POST", "/facepp/v3/search", {200, "{\"results\":[{\"face_token\":\"kt\",\"confidence\":97}]}", {}, 0});
    // Status 1 gives no user for the token kt. The match still counts as a sighting, because kt is
    // the token of the pending face.
    ai_->script("POST", "/api/ai/face-info", {200, "{\"status\":1}", {}, 0});
    clock_.advance_ms(10000);
    image();
    EXPECT_EQ(FaceAiState().toBeAddFace.confirmCnt, 1);
}

TEST_F(FaceTaskTest, MalformedMessagesAreDropped)
{
    testing::internal::CaptureStdout();
    const uint8_t noZero[] = {'Q', 'U'};
    FaceAiProcMsg(eFACE_AI_MSG_TYPE_FACE_DATA_RCV, noZero, sizeof noZero);
    // One byte short of a full result; the handler checks the length before it uses the type or
    // the user.
    uint8_t shortAuth[31] = {1, 'u'};
    FaceAiProcMsg(eFACE_AI_MSG_TYPE_FACE_AUTH_RESULT, shortAuth, sizeof shortAuth);
    FaceAiProcMsg(eFACE_AI_MSG_TYPE_RESET_AI_RESOURCE, nullptr, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error:  face image without its ending zero, dropped\n"), std::string::npos);
    EXPECT_NE(out.find("Error:  face auth result of 31 bytes, dropped\n"), std::string::npos);
    EXPECT_EQ(gw_.request_count() + ai_->request_count(), 0u);
    EXPECT_FALSE(FaceAiState().curAuthValidFlag);
}

TEST_F(FaceTaskTest, CredentialsFetchedWhileOnlineAndForgottenOffline)
{
    // Clears the record that SetUp() stored, so the tick has something to fetch.
    sys_state_reset_face_ai_url();
    ai_->script("GET", "/api/ai/info", {200, "{\"status\":0,\"data\":{\"token\":\"t9\"}}", {}, 0});
    ai_->script("GET", "/api/ai/face-set-info", {200, "{\"status\":0,\"data\":[{\"type\":1,\"area\":\"gw\"}]}", {}, 0});
    tick();
    FaceAiService svc = face_ai_service_copy();
    EXPECT_EQ(svc.token, "App-Key: t9");
    EXPECT_EQ(svc.uri, "gw");
    // The second tick sends nothing: the count stays at two, one request for the token and one for
    // the face set.
    tick();
    EXPECT_EQ(ai_->request_count(), 2u);
    SetDevOnLineFlag(eOS_FALSE);
    tick();
    // svc is a copy, so it has to be taken again to show what the offline tick changed.
    svc = face_ai_service_copy();
    EXPECT_FALSE(svc.tokenValid);
    EXPECT_FALSE(svc.uriValid);
}

}  // namespace

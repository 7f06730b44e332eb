// The AI server endpoints against the fake AI server: signed URLs, request
// bodies and what each answer leaves in the store or the caller's record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/ai_server.h"
#include "tests/app/cnt_ctrl_app/server/face_ai/face_fixture.h"

namespace {

using face_test::FaceAiTest;

// Exercises the calls to the AI server by queueing answers for a method and path, making the call,
// and then checking its return value, the logged request and what ended up in the store or in the
// caller's buffers. Answers queued for the same path are used up in order, so the order of script
// lines must match the order of calls. The query below is what a signed URL carries at the
// fixture's starting time; a test that moves the clock can no longer compare against it.
constexpr const char* kQuery = "?token=41bbc2f010a12902c5c514ef0f687ed7&timestamp=1700000000&device=2800000001";

// Fixes the complete signed URL as text, so a change to the signing, the parameter order or the
// path prefix shows up here first. The device number and the time are part of the query, next to
// the token.
TEST_F(FaceAiTest, SignedUrlGolden)
{
    char url[500];
    ASSERT_EQ(SetupHttpUrlToServer("face-info", url, sizeof url), 0);
    EXPECT_EQ(std::string(url), std::string("https://127.0.0.1/api/ai/face-info") + kQuery);
    // The same second gives the same token; the next one another.
    char again[500];
    SetupHttpUrlToServer("face-info", again, sizeof again);
    EXPECT_STREQ(url, again);
    // One second is enough to change the URL, since the timestamp is sent along with the token.
    clock_.set_wall(1700000001);
    SetupHttpUrlToServer("face-info", again, sizeof again);
    EXPECT_STRNE(url, again);
}

// Both 0 and 0xFFFFFFFF count as "no server address". Every call has to give up with -1 before it
// sends anything, which the request count at the end confirms for both rounds.
TEST_F(FaceAiTest, ServerUnknownSendsNothing)
{
    for (uint32_t ip : {0u, 0xFFFFFFFFu}) {
        sys_state_set_server_ip(ip);
        tFaceIdInfo info{};
        char user[128], author[128];
        EXPECT_EQ(GetAuthTokenFromServer(1), -1);
        EXPECT_EQ(GetAiUrlSouceFromServer(1), -1);
        EXPECT_EQ(GetAiUserInfoByFaceIdFromServer("f1", user, author), -1);
        EXPECT_EQ(GetAiUserIdMapTableFromServer("u1", &info), -1);
        EXPECT_EQ(AddUserIdMapToServer("QUJD", "u1", "f1", "s", "device", nullptr), -1);
        EXPECT_EQ(DeleteUserIdMapFromServer("u1", "f1", "s", "device"), -1);
    }
    EXPECT_EQ(ai_->request_count(), 0u);
}

// The kind selects the type parameter and what is kept: 0 and 1 store a ready header line, 2
// stores the key pair, and 3 stores neither although the answer contains both. The call returns 0
// even when nothing was kept, so callers have to look at the valid flags.
TEST_F(FaceAiTest, InfoStoresWhatEachKindTakes)
{
    struct Case {
        int kind;
        std::string data;
        const char* typeQuery;
        std::string token;  // expected header line, "" none
        // The first two rows mark the length limit. The prefix "X-Auth-Token: " has 14 characters,
        // so 39985 more make a line of 39999, which is kept; one more makes 40000, and the token
        // is dropped rather than cut short.
        bool akSk;
    } cases[] = {
        {0, "{\"token\":\"" + std::string(39985, 't') + "\"}", "hwcloud", "X-Auth-Token: " + std::string(39985, 't'),
         false},
        {0, "{\"token\":\"" + std::string(39986, 't') + "\"}", "hwcloud", "", false},
        {0, "{\"token\":\"" + std::string(70000, 't') + "\"}", "hwcloud", "", false},
        {1, "{\"token\":\"abc\"}", "hwgateway", "App-Key: abc", false},
        {2, "{\"appkey\":\"ak\",\"secretkey\":\"sk\"}", "ksfacegateway", "", true},
        {3, "{\"token\":\"abc\",\"appkey\":\"ak\",\"secretkey\":\"sk\"}", "bdgateway", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Without this reset a token kept from the previous row could pass for the result of this
        // one. Clearing the log makes the request of this row the first entry.
        sys_state_reset_face_ai_url();
        ai_->clear_log();
        ai_->script("GET", "/api/ai/info", {200, "{\"status\":0,\"data\":" + c.data + "}", {}, 0});
        EXPECT_EQ(GetAuthTokenFromServer(c.kind), 0);
        auto log = ai_->requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].target, std::string("/api/ai/info") + kQuery + "&type=" + c.typeQuery);
        FaceAiService svc = face_ai_service_copy();
        EXPECT_EQ(svc.tokenValid, !c.token.empty());
        EXPECT_EQ(svc.token, c.token);
        EXPECT_EQ(svc.akSkValid, c.akSk);
        if (c.akSk) {
            EXPECT_EQ(svc.ak + "/" + svc.sk, "ak/sk");
        }
    }
    // A refused or failed answer stores nothing.
    sys_state_reset_face_ai_url();
    // Either sign of failure is enough by itself: first a good HTTP status with a non-zero status
    // in the body, then HTTP 500 with a body that claims success.
    ai_->script("GET", "/api/ai/info", {200, "{\"status\":3,\"data\":{\"token\":\"abc\"}}", {}, 0});
    GetAuthTokenFromServer(1);
    ai_->script("GET", "/api/ai/info", {500, "{\"status\":0,\"data\":{\"token\":\"abc\"}}", {}, 0});
    GetAuthTokenFromServer(1);
    EXPECT_FALSE(face_ai_service_copy().tokenValid);
}

// The first element has no type and is passed over, the second is used, and the third is ignored
// because a match was already found.
TEST_F(FaceAiTest, FaceSetInfoTakesTheFirstElementWithType)
{
    ai_->script("GET", "/api/ai/face-set-info",
                {200,
                 "{\"status\":0,\"data\":[{\"area\":\"x\"},{\"type\":\"hwgateway\",\"area\":\"10.1.1.1:80\","
                 "\"project_id\":\"p1\",\"face_sets\":\"fs\",\"schoolname\":\"sch\"},{\"type\":1,\"area\":\"y\"}]}",
                 {},
                 0});
    // Queued up front for the second call below. It carries just a type and an area, so the
    // project, face sets and school must still come from the first answer.
    ai_->script("GET", "/api/ai/face-set-info",
                {200, "{\"status\":0,\"data\":[{\"type\":\"hwgateway\",\"area\":\"10.1.1.2:80\"}]}", {}, 0});
    EXPECT_EQ(GetAiUrlSouceFromServer(1), 0);
    FaceAiService svc = face_ai_service_copy();
    EXPECT_TRUE(svc.uriValid);
    EXPECT_EQ(svc.uri + "|" + svc.prjId + "|" + svc.faceSets + "|" + svc.schoolName, "10.1.1.1:80|p1|fs|sch");
    // Keys that are missing keep what was stored.
    EXPECT_EQ(GetAiUrlSouceFromServer(1), 0);
    svc = face_ai_service_copy();
    EXPECT_EQ(svc.uri + "|" + svc.prjId + "|" + svc.faceSets + "|" + svc.schoolName, "10.1.1.2:80|p1|fs|sch");
    EXPECT_EQ(ai_->requests()[0].target, std::string("/api/ai/face-set-info") + kQuery + "&type=hwgateway");
}

// An entry counts when it has both a user and an author, and the search ends after three entries:
// in the second row the complete entry is the fourth, so the result is -1. An answer naming
// another face, a non-zero status and a missing status are refused as well.
TEST_F(FaceAiTest, FaceInfoUsesTheFirstOfThreeEntriesWithUserAndAuthor)
{
    struct Case {
        const char* answer;
        int ret;
        const char* user;
    } cases[] = {
        {"{\"status\":0,\"data\":{\"faceid\":\"f1\",\"faces\":[{\"userid\":\"a\"},{\"userid\":\"u2\",\"author\":"
         "\"admin\"}]}}",
         0, "u2/admin"},
        {"{\"status\":0,\"data\":{\"faces\":[{},{},{},{\"userid\":\"u4\",\"author\":\"admin\"}]}}", -1, ""},
        {"{\"status\":0,\"data\":{\"faceid\":\"other\",\"faces\":[{\"userid\":\"u\",\"author\":\"a\"}]}}", -1, ""},
        {"{\"status\":1,\"data\":{\"faces\":[{\"userid\":\"u\",\"author\":\"a\"}]}}", -1, ""},
        {"{\"data\":{\"faces\":[{\"userid\":\"u\",\"author\":\"a\"}]}}", -1, ""},
        {"{\"status\":0,\"data\":{\"faces\":[]}}", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ai_->clear_log();
        ai_->script("POST", "/api/ai/face-info", {200, c.answer, {}, 0});
        // Cleared for every row, so a name found earlier cannot appear as the result of a later
        // one. The contents are compared just for rows that succeed.
        char user[128] = {}, author[128] = {};
        EXPECT_EQ(GetAiUserInfoByFaceIdFromServer("f1", user, author), c.ret);
        if (c.ret == 0) {
            EXPECT_EQ(std::string(user) + "/" + author, c.user);
        }
        auto log = ai_->requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].body, "{ \"data\": { \"faceid\": \"f1\" } }");
    }
}

// Four entries are sent and three slots are counted. The first lacks a facetoken, so slot 0 stays
// empty but still counts, and "b" lands in slot 1. The text "null" is accepted as a token, and the
// fourth entry finds no slot. Code that walks the table must therefore expect empty slots below
// faceIdNum.
TEST_F(FaceAiTest, FaceListKeepsSlotsOfSkippedEntries)
{
    // The answers contain no school, so the name stored here is what has to appear in the filled
    // slots.
    sys_state_set_face_ai_uri("loc", nullptr, nullptr, "stored-school");
    ai_->script("POST", "/api/ai/face-list",
                {200,
                 "{\"status\":0,\"data\":{\"userid\":\"u1\",\"faces\":[{\"faceid\":\"a\",\"author\":\"device\"},"
                 "{\"faceid\":\"b\",\"author\":\"admin\",\"facetoken\":\"tb\"},{\"faceid\":\"c\",\"author\":"
                 "\"device\",\"facetoken\":\"null\"},{\"faceid\":\"d\",\"author\":\"x\",\"facetoken\":\"y\"}]}}",
                 {},
                 0});
    tFaceIdInfo info{};
    ASSERT_EQ(GetAiUserIdMapTableFromServer("u1", &info), 0);
    EXPECT_EQ(info.faceIdNum, 3u);
    EXPECT_STREQ(info.userId, "u1");
    EXPECT_STREQ(info.faceData[0].faceId, "");
    EXPECT_STREQ(info.faceData[1].faceId, "b");
    EXPECT_STREQ(info.faceData[1].author, "admin");
    EXPECT_STREQ(info.faceData[1].faceToken, "tb");
    EXPECT_STREQ(info.faceData[1].schoolName, "stored-school");
    EXPECT_STREQ(info.faceData[1].userId, "");
    EXPECT_STREQ(info.faceData[2].faceId, "c");
    EXPECT_EQ(ai_->requests()[0].body, "{ \"data\": { \"userid\": \"u1\" } }");

    // Another user's table is an empty success; a refusal or HTTP error -1.
    ai_->script("POST", "/api/ai/face-list",
                {200,
                 "{\"status\":0,\"data\":{\"userid\":\"u2\",\"faces\":[{\"faceid\":\"a\",\"author\":\"d\","
                 "\"facetoken\":\"t\"}]}}",
                 {},
                 0});
    ai_->script("POST", "/api/ai/face-list", {200, "{\"status\":2}", {}, 0});
    ai_->script("POST", "/api/ai/face-list", {404, "{\"status\":0}", {}, 0});
    // The record still holds three faces from the call above, so a count of 0 shows that the call
    // resets it.
    EXPECT_EQ(GetAiUserIdMapTableFromServer("u1", &info), 0);
    EXPECT_EQ(info.faceIdNum, 0u);
    EXPECT_EQ(GetAiUserIdMapTableFromServer("u1", &info), -1);
    EXPECT_EQ(GetAiUserIdMapTableFromServer("u1", &info), -1);
}

// A missing face token is sent as the text "null". For an add, a non-zero status in the body gives
// -1, while HTTP 500 with an empty body gives 0. The bodies carry no school, and the delete body
// names just the user and the face.
TEST_F(FaceAiTest, FaceAddAndDeleteBodies)
{
    ai_->script("POST", "/api/ai/face-add", {200, "{\"status\":0}", {}, 0});
    ai_->script("POST", "/api/ai/face-add", {200, "{\"status\":5}", {}, 0});
    ai_->script("POST", "/api/ai/face-add", {500, "", {}, 0});
    EXPECT_EQ(AddUserIdMapToServer("ab/c+w==", "u1", "f-1", "school", "device", nullptr), 0);
    EXPECT_EQ(AddUserIdMapToServer("ab/c+w==", "u1", "f-1", "school", "device", "tok"), -1);
    EXPECT_EQ(AddUserIdMapToServer("ab/c+w==", "u1", "f-1", "school", "device", "tok"), 0);
    ai_->script("POST", "/api/ai/face-delete", {200, "{\"status\":0}", {}, 0});
    EXPECT_EQ(DeleteUserIdMapFromServer("u1", "f-1", "school", "device"), 0);
    // Three adds and one delete were sent, so the delete is the last entry, log[3]. The slash in
    // the base64 text is expected in escaped form.
    auto log = ai_->requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].target, std::string("/api/ai/face-add") + kQuery);
    EXPECT_EQ(log[0].header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(log[0].body,
              "{ \"data\": { \"userid\": \"u1\", \"faces\": [ { \"faceid\": \"f-1\", \"author\": \"device\", "
              "\"facetoken\": \"null\", \"base64\": \"ab\\/c+w==\" } ] } }");
    EXPECT_NE(log[1].body.find("\"facetoken\": \"tok\""), std::string::npos);
    EXPECT_EQ(log[3].body, "{ \"data\": { \"userid\": \"u1\", \"faces\": [ { \"faceid\": \"f-1\" } ] } }");
}

TEST_F(FaceAiTest, MissingSigningKeyDisablesTheRequests)
{
    // Writes a secrets file that holds just the salt and loads it again. Without the signing key
    // no URL can be built, so the request function fails before it reaches the server.
    root_.write("/opt/smp86xx/config/secrets", "md5_salt=x\n", 0600);
    secret_reload();
    char url[500];
    EXPECT_EQ(SetupHttpUrlToServer("info", url, sizeof url), -1);
    EXPECT_EQ(GetAuthTokenFromServer(1), -1);
    EXPECT_EQ(ai_->request_count(), 0u);
}

}  // namespace

// Searches at the four services: request bodies, answers turned into at most
// three matches, and the completion of Face++ and Baidu matches.
#include <gtest/gtest.h>

#include <string>

#include "app/cnt_ctrl_app/server/face_search.h"
#include "tests/app/cnt_ctrl_app/server/face_ai/face_fixture.h"

namespace {

using face_test::FaceAiTest;

// Builds a single face without the surrounding "faces" list, so a test can join several or mix in
// one that lacks its external fields. The similarity 0.95 is the value checked later.
std::string hw_face(const std::string& id, const std::string& user)
{
    return "{\"face_id\":\"" + id + "\",\"similarity\":0.95,\"external_fields\":{\"userid\":\"" + user +
           "\",\"author\":\"device\",\"schoolname\":\"s\"}}";
}

// Kinds 0 and 1 share the request body and answer format and differ in path and token header. Kind
// 0 returns four faces and the fourth is cut off. In kind 1 the first face has no external_fields:
// it still counts in resNum, but its slot stays empty, so "b" is at index 1 in both cases.
TEST_F(FaceAiTest, HuaweiSearchTakesThreeOfFourFacesAndKeepsSlots)
{
    struct Case {
        int kind;
        std::string path;
        std::string answer;
        uint32_t resNum;
        const char* first;  // faceId of resultData[0]
    } cases[] = {
        {0, "/v2/prj1/face-sets/set1/search",
         "{\"faces\":[" + hw_face("a", "u1") + "," + hw_face("b", "u1") + "," + hw_face("c", "u2") + "," +
             hw_face("d", "u3") + "]}",
         3, "a"},
        {1, "/v1//face-sets/set1/search",
         "{\"faces\":[{\"face_id\":\"a\",\"similarity\":0.9}," + hw_face("b", "u1") + "]}", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        store_service(c.kind);
        FakeHttpServer& fs = face_server(c.kind);
        // The fakes keep their log between cases, and the check below expects exactly one request.
        fs.clear_log();
        fs.script("POST", c.path, {200, c.answer, {}, 0});
        tFaceSearchResult res{};
        ASSERT_EQ(SearchFaceFromFaceSets(c.kind, "QUJD", &res), 0);
        EXPECT_EQ(res.resNum, c.resNum);
        EXPECT_STREQ(res.resultData[0].faceData.faceId, c.first);
        EXPECT_STREQ(res.resultData[1].faceData.faceId, "b");
        EXPECT_STREQ(res.resultData[1].faceData.userId, "u1");
        EXPECT_DOUBLE_EQ(res.resultData[1].similarity, 0.95);
        auto log = fs.requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].body,
                  "{ \"image_base64\": \"QUJD\", \"threshold\": 0.9, \"return_fields\": [ \"userid\", "
                  "\"author\", \"schoolname\" ] }");
        EXPECT_EQ(log[0].header(c.kind == 0 ? "X-Auth-Token" : "App-Key"), "tok");
    }
}

// The four answers are used in the order they are scripted. A 400 with a face list is read like a
// 200 and gives one match, while a 500 fails even though its body is well formed. A 200 without
// "faces" and a body that is not JSON fail as well.
TEST_F(FaceAiTest, SearchStatusesAndFailures)
{
    store_service(1);
    const std::string path = "/v1//face-sets/set1/search";
    gw_.script("POST", path, {400, "{\"faces\":[" + hw_face("a", "u1") + "]}", {}, 0});
    gw_.script("POST", path, {500, "{\"faces\":[" + hw_face("a", "u1") + "]}", {}, 0});
    gw_.script("POST", path, {200, "{\"error\":1}", {}, 0});
    gw_.script("POST", path, {200, "not json", {}, 0});
    tFaceSearchResult res{};
    EXPECT_EQ(SearchFaceFromFaceSets(1, "QUJD", &res), 0);
    EXPECT_EQ(res.resNum, 1u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SearchFaceFromFaceSets(1, "QUJD", &res), -1);
    // ret:0 says that the transfer itself worked; the failure comes from the HTTP status 500.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error:  curl seach face failed, ret:0, response:500\n"),
              std::string::npos);
    EXPECT_EQ(SearchFaceFromFaceSets(1, "QUJD", &res), -1);
    EXPECT_EQ(SearchFaceFromFaceSets(1, "QUJD", &res), -1);
    // An unknown kind and a null image are refused before anything is sent, which is why the count
    // stays at the four scripted answers.
    EXPECT_EQ(SearchFaceFromFaceSets(5, "QUJD", &res), -1);
    EXPECT_EQ(SearchFaceFromFaceSets(1, nullptr, &res), -1);
    EXPECT_EQ(gw_.request_count(), 4u);
    // Without a stored service there is no location to ask, so this search fails without a request
    // too.
    sys_state_reset_face_ai_url();
    EXPECT_EQ(SearchFaceFromFaceSets(1, "QUJD", &res), -1);
    EXPECT_EQ(gw_.request_count(), 4u);
}

// Identify names the users but gives no face tokens, so one face-list request follows for each
// match: 1 + 3 = 4 requests. A match whose token cannot be found is dropped and the later ones
// move up, unlike the Huawei search, which keeps the empty slot.
TEST_F(FaceAiTest, BaiduSearchCompletesMatchesWithTheirFaceTokens)
{
    store_service(3);
    const std::string identify = "/face-api/v3/face/identify", list = "/face-api/v3/face/list";
    gw_.script("POST", identify,
               {200,
                "{\"error_code\":0,\"result\":{\"user_list\":[{\"user_id\":\"device_u1_0\",\"user_info\":\"u1\","
                "\"group_id\":\"school1\",\"score\":95},{\"user_id\":\"adm1\",\"user_info\":\"u2\",\"group_id\":"
                "\"school1\",\"score\":93},{\"user_id\":\"device_u3_1\",\"user_info\":\"u3\",\"score\":91}]}}",
                {},
                0});
    gw_.script("POST", list, {200, "{\"error_code\":0,\"result\":{\"face_list\":[{\"face_token\":\"tk1\"}]}}", {}, 0});
    // The list for adm1 has an entry but no face_token, so this match is lost and resNum becomes
    // 2.
    gw_.script("POST", list, {200, "{\"error_code\":0,\"result\":{\"face_list\":[{\"x\":1}]}}", {}, 0});
    // The first entry is empty and the second has the token: the entries are searched for a token,
    // not just the first one read.
    gw_.script("POST", list,
               {200, "{\"error_code\":0,\"result\":{\"face_list\":[{},{\"face_token\":\"tk3\"}]}}", {}, 0});
    tFaceSearchResult res{};
    ASSERT_EQ(SearchFaceFromFaceSets(3, "QUJD", &res), 0);
    ASSERT_EQ(res.resNum, 2u);
    EXPECT_STREQ(res.resultData[0].faceData.faceId, "device_u1_0");
    EXPECT_STREQ(res.resultData[0].faceData.faceToken, "tk1");
    EXPECT_STREQ(res.resultData[0].faceData.author, "device");
    // u3 was third in the answer and is now at index 1, in the place of the dropped adm1.
    EXPECT_STREQ(res.resultData[1].faceData.userId, "u3");
    EXPECT_STREQ(res.resultData[1].faceData.faceToken, "tk3");
    auto log = gw_.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].target, identify + "?appid=set1");
    EXPECT_EQ(log[0].body,
              "{ \"appid\": \"set1\", \"group_id_list\": \"school1\", \"image\": \"QUJD\", "
              "\"image_type\": \"BASE64\", \"max_user_num\": 3, \"match_threshold\": 90 }");
    // Index 0 is the identify request and 1 the list for device_u1_0, so index 2 is the request
    // for adm1.
    EXPECT_EQ(log[2].target, list + "?appid=set1");
    EXPECT_EQ(log[2].body, "{ \"appid\": \"set1\", \"group_id\": \"school1\", \"user_id\": \"adm1\" }");

    // No matching user: no face-list request.
    gw_.clear_log();
    // Code 222207 is an answer and not a failure: the call returns 0 and resNum falls from the
    // earlier 2 to 0. Another code such as 18 makes the call fail.
    gw_.script("POST", identify, {200, "{\"error_code\":222207,\"result\":null}", {}, 0});
    ASSERT_EQ(SearchFaceFromFaceSets(3, "QUJD", &res), 0);
    EXPECT_EQ(res.resNum, 0u);
    EXPECT_EQ(gw_.request_count(), 1u);
    gw_.script("POST", identify, {200, "{\"error_code\":18}", {}, 0});
    EXPECT_EQ(SearchFaceFromFaceSets(3, "QUJD", &res), -1);
}

// The limit is strict: 80.0 is left out and 80.1 is taken. Face++ returns only tokens, so the AI
// server is asked who each one belongs to. t801 gets user u1, while tunk is dropped despite its
// confidence of 99 because the status is 4.
TEST_F(FaceAiTest, FacePlusPlusSearchTakesConfidenceAboveEightyAndAsksTheAiServer)
{
    store_service(2);
    gw_.script("POST", "/facepp/v3/search",
               {200,
                "{\"results\":[{\"face_token\":\"t80\",\"confidence\":80.0},{\"face_token\":\"t801\",\"confidence\":"
                "80.1},{\"face_token\":\"tunk\",\"confidence\":99}]}",
                {},
                0});
    ai_->script("POST", "/api/ai/face-info",
                {200, "{\"status\":0,\"data\":{\"faces\":[{\"userid\":\"u1\",\"author\":\"admin\"}]}}", {}, 0});
    ai_->script("POST", "/api/ai/face-info", {200, "{\"status\":4}", {}, 0});
    tFaceSearchResult res{};
    ASSERT_EQ(SearchFaceFromFaceSets(2, "QUJD", &res), 0);
    ASSERT_EQ(res.resNum, 1u);
    EXPECT_STREQ(res.resultData[0].faceData.faceId, "t801");
    EXPECT_STREQ(res.resultData[0].faceData.userId, "u1");
    EXPECT_STREQ(res.resultData[0].faceData.author, "admin");
    // Neither answer contains a school; the value equals the one that store_service() put into the
    // service record.
    EXPECT_STREQ(res.resultData[0].faceData.schoolName, "school1");
    auto log = gw_.requests();
    ASSERT_EQ(log.size(), 1u);
    // The fake gives the form decoded, so the secret appears here in its plain spelling.
    EXPECT_EQ(log[0].form, (std::map<std::string, std::string>{{"api_key", "ak"},
                                                               {"api_secret", "s+k/1="},
                                                               {"outer_id", "set1"},
                                                               {"return_result_count", "3"},
                                                               {"image_base64", "QUJD"}}));
    // Two requests, for t801 and tunk; t80 was sorted out before the AI server was asked.
    EXPECT_EQ(ai_->request_count(), 2u);

    // A picture the service rejects with 400 counts as a search without matches, so the call
    // returns 0 with an empty result.
    gw_.script("POST", "/facepp/v3/search", {400, "{\"error_message\":\"INVALID_IMAGE\"}", {}, 0});
    ASSERT_EQ(SearchFaceFromFaceSets(2, "QUJD", &res), 0);
    EXPECT_EQ(res.resNum, 0u);
}

}  // namespace

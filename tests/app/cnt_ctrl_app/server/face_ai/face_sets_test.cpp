// Enrolment into and removal from the face sets of the four services, against
// the fake AI server (kind 0, HTTPS) and the fake gateway (kinds 1 to 3).
#include <gtest/gtest.h>

#include <string>

#include "app/cnt_ctrl_app/server/face_sets.h"
#include "tests/app/cnt_ctrl_app/server/face_ai/face_fixture.h"

namespace {

using face_test::FaceAiTest;

// Only the first face has all its fields; the second lacks an author and the third has no external
// fields at all. The last two still have a face_id, which is all that their removal needs.
const char* const kThreeFaces =
    "{\"faces\":[{\"face_id\":\"fa\",\"external_fields\":{\"userid\":\"u1\",\"author\":\"device\",\"schoolname\":"
    "\"school1\"}},{\"face_id\":\"fb\",\"external_fields\":{\"userid\":\"u1\"}},{\"face_id\":\"fc\","
    "\"external_fields\":{}}]}";

// The service may find more faces in a picture than the caller has room for. With a limit of 1, fa
// is kept and returned, and fb and fc are deleted again one by one, or they would stay in the set
// without an owner on the device.
TEST_F(FaceAiTest, HuaweiAddKeepsMaxAddNumFacesAndRemovesTheRest)
{
    struct Case {
        int kind;
        std::string base;  // path of the face set
    } cases[] = {{0, "/v2/prj1/face-sets/set1"}, {1, "/v1//face-sets/set1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        store_service(c.kind);
        FakeHttpServer& fs = face_server(c.kind);
        fs.clear_log();
        fs.script("POST", c.base + "/faces", {200, kThreeFaces, {}, 0});
        fs.script("DELETE", c.base + "/faces", {200, "{}", {}, 0});
        tFaceIdInfo info{};
        ASSERT_EQ(AddFaceToHwFaceSets(c.kind, "QUJD", "u1", "school1", 1, &info), 0);
        EXPECT_EQ(info.faceIdNum, 1u);
        EXPECT_STREQ(info.userId, "u1");
        EXPECT_STREQ(info.faceData[0].faceId, "fa");
        EXPECT_STREQ(info.faceData[0].author, "device");
        auto log = fs.requests();
        // One add and two removals. The removals must carry the token header as well.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].header(c.kind == 0 ? "X-Auth-Token" : "App-Key"), "tok");
        EXPECT_EQ(log[0].body,
                  "{ \"image_base64\": \"QUJD\", \"external_fields\": { \"userid\": \"u1\", \"author\": "
                  "\"device\", \"schoolname\": \"school1\" } }");
        EXPECT_EQ(log[1].method + " " + log[1].target, "DELETE " + c.base + "/faces?face_id=fb");
        EXPECT_EQ(log[2].method + " " + log[2].target, "DELETE " + c.base + "/faces?face_id=fc");
        EXPECT_EQ(log[1].header(c.kind == 0 ? "X-Auth-Token" : "App-Key"), "tok");
    }
}

// An empty "faces" list is a successful call that adds nothing, while an answer without the list,
// or a 500, is a failure.
TEST_F(FaceAiTest, HuaweiAddRefusals)
{
    store_service(1);
    gw_.script("POST", "/v1//face-sets/set1/faces", {200, "{\"faces\":[]}", {}, 0});
    gw_.script("POST", "/v1//face-sets/set1/faces", {200, "{\"x\":1}", {}, 0});
    gw_.script("POST", "/v1//face-sets/set1/faces", {500, "{\"faces\":[]}", {}, 0});
    tFaceIdInfo info{};
    EXPECT_EQ(AddFaceToHwFaceSets(1, "QUJD", "u1", "s", 3, &info), 0);
    EXPECT_EQ(info.faceIdNum, 0u);
    EXPECT_EQ(AddFaceToHwFaceSets(1, "QUJD", "u1", "s", 3, &info), -1);
    EXPECT_EQ(AddFaceToHwFaceSets(1, "QUJD", "u1", "s", 3, &info), -1);
    // From here on each call has one thing wrong: a limit of 0, a kind that is not Huawei, no
    // image, and no valid token. The unchanged count shows that they are refused before a request
    // is made.
    const size_t sent = gw_.request_count();
    EXPECT_EQ(sent, 3u);
    EXPECT_EQ(AddFaceToHwFaceSets(1, "QUJD", "u1", "s", 0, &info), -1);
    EXPECT_EQ(AddFaceToHwFaceSets(2, "QUJD", "u1", "s", 1, &info), -1);
    EXPECT_EQ(AddFaceToHwFaceSets(1, nullptr, "u1", "s", 1, &info), -1);
    // This comes last because the token stays invalid for the rest of the test.
    sys_state_set_face_ai_token(eOS_FALSE, nullptr, 0, nullptr, 0);
    EXPECT_EQ(AddFaceToHwFaceSets(1, "QUJD", "u1", "s", 1, &info), -1);
    EXPECT_EQ(gw_.request_count(), sent);
}

// For kind 0 the region becomes one label of the host name, as in face.r1.localhost. A dot, colon,
// slash or question mark in it would change which host or path is addressed, so such a region, an
// empty one or one with a leading hyphen stops both add and removal.
TEST_F(FaceAiTest, CloudRegionThatIsNoHostLabelIsNotUsed)
{
    store_service(0);
    for (const char* region : {"r1.evil.example:444/x", "", "-r1", "r1?x"}) {
        sys_state_set_face_ai_uri(region, nullptr, nullptr, nullptr);
        tFaceIdInfo info{};
        EXPECT_EQ(AddFaceToHwFaceSets(0, "QUJD", "u1", "s", 1, &info), -1) << region;
        tFaceIdData face{};
        face_copy_text(face.faceId, "f1");
        EXPECT_EQ(DeleteFaceFromFaceSetsByFaceId(0, face), -1) << region;
    }
    // The fake AI server also plays the kind 0 face service, so an empty log here covers both.
    EXPECT_EQ(ai_->request_count(), 0u);
    // Hyphens inside the label and digits are allowed.
    EXPECT_TRUE(IsHostNameLabel("cn-north-4"));
}

TEST_F(FaceAiTest, ServerTextsArePercentEncodedInPathsQueriesAndForms)
{
    store_service(1);
    // The set id contains a space, slashes and a question mark. Encoded, it stays a single path
    // segment: "set 1/../a?b" becomes set%201%2F..%2Fa%3Fb. The project does not appear in the
    // kind 1 path at all.
    sys_state_set_face_ai_uri(nullptr, "p/../x", "set 1/../a?b", nullptr);
    tFaceIdData face{};
    // Unencoded, the & and = would start another query parameter and the # would cut the query
    // off.
    face_copy_text(face.faceId, "id&x=1#");
    EXPECT_EQ(DeleteFaceFromFaceSetsByFaceId(1, face), 0);
    store_service(2);
    sys_state_set_face_ai_uri(nullptr, nullptr, "set1", nullptr);
    face_copy_text(face.faceId, "ft1");
    EXPECT_EQ(DeleteFaceFromFaceSetsByFaceId(2, face), 0);
    auto log = gw_.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].target, "/v1//face-sets/set%201%2F..%2Fa%3Fb/faces?face_id=id%26x%3D1%23");
    EXPECT_EQ(log[1].target, "/facepp/v3/faceset/removeface");
    EXPECT_EQ(log[1].header("Content-Type"), "application/x-www-form-urlencoded");
    // In a form body a bare + is read as a space, so the secret s+k/1= has to be sent as
    // s%2Bk%2F1%3D.
    EXPECT_EQ(log[1].body, "api_key=ak&api_secret=s%2Bk%2F1%3D&outer_id=set1&face_tokens=ft1");
    EXPECT_EQ(GenKsFacePlusPlusDelAddJson(face_ai_service_copy(), "ft1"),
              "api_key=ak&api_secret=s%2Bk%2F1%3D&outer_id=set1&face_tokens=ft1");
}

// The id sent is device_, the user, and the number of faces the user has, here 0. Success needs
// both error code 0 and a face_token, so the second answer fails although its code is 0.
TEST_F(FaceAiTest, BaiduAddNamesTheFaceAfterTheUsersCount)
{
    store_service(3);
    gw_.script("POST", "/face-api/v3/face/add",
               {200, "{\"error_code\":0,\"result\":{\"face_token\":\"bdtok\"}}", {}, 0});
    gw_.script("POST", "/face-api/v3/face/add", {200, "{\"error_code\":0}", {}, 0});
    gw_.script("POST", "/face-api/v3/face/add", {200, "{\"error_code\":17}", {}, 0});
    tFaceIdInfo info{};
    ASSERT_EQ(AddFaceToBdFaceSets("QUJD", "u1", "school1", 3, &info), 0);
    EXPECT_EQ(info.faceIdNum, 1u);
    EXPECT_STREQ(info.faceData[0].faceId, "device_u1_0");
    EXPECT_STREQ(info.faceData[0].faceToken, "bdtok");
    EXPECT_STREQ(info.faceData[0].author, "device");
    // Copied now because the failed adds below empty info, and the removal at the end still needs
    // this face.
    const tFaceIdData added = info.faceData[0];
    EXPECT_EQ(AddFaceToBdFaceSets("QUJD", "u1", "school1", 3, &info), -1);
    EXPECT_EQ(AddFaceToBdFaceSets("QUJD", "u1", "school1", 3, &info), -1);
    auto log = gw_.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].target, "/face-api/v3/face/add?appid=set1");
    EXPECT_EQ(log[0].body,
              "{ \"appid\": \"set1\", \"group_id\": \"school1\", \"user_id\": \"device_u1_0\", \"user_info\": \"u1\", "
              "\"image\": \"QUJD\", \"image_type\": \"BASE64\", \"action_type\": \"APPEND\", \"quality_control\": "
              "\"NORMAL\" }");
    // Removal takes every key from the face.
    EXPECT_EQ(info.faceIdNum, 0u);
    // The id and the token both come from the face passed in; the app and group come from the
    // stored service.
    EXPECT_EQ(DeleteFaceFromFaceSetsByFaceId(3, added), 0);
    auto del = gw_.requests().back();
    EXPECT_EQ(del.target, "/face-api/v3/face/delete?appid=set1");
    EXPECT_EQ(del.body,
              "{ \"appid\": \"set1\", \"group_id\": \"school1\", \"user_id\": \"device_u1_0\", "
              "\"face_token\": \"bdtok\" }");
}

// Enrolment takes two steps: detect turns the picture into a token, then addface puts that token
// into the set. The token is stored as faceId and faceToken stays empty.
TEST_F(FaceAiTest, FacePlusPlusAddDetectsThenAdds)
{
    store_service(2);
    gw_.script("POST", "/facepp/v3/detect", {200, "{\"faces\":[{\"face_token\":\"t1\"}]}", {}, 0});
    gw_.script("POST", "/facepp/v3/detect",
               {200, "{\"faces\":[{\"face_token\":\"t1\"},{\"face_token\":\"t2\"}]}", {}, 0});
    gw_.script("POST", "/facepp/v3/faceset/addface", {200, "{\"face_count\":1}", {}, 0});
    tFaceIdInfo info{};
    ASSERT_EQ(AddFaceToKsFacePlusPusFaceSets("QUJD", &info, "u1", "school1"), 0);
    EXPECT_EQ(info.faceIdNum, 1u);
    EXPECT_STREQ(info.faceData[0].faceId, "t1");
    EXPECT_STREQ(info.faceData[0].faceToken, "");
    // Two faces in the picture: no addface.
    EXPECT_EQ(AddFaceToKsFacePlusPusFaceSets("QUJD", &info, "u1", "school1"), -1);
    auto log = gw_.requests();
    // Detect and addface for the first picture, then only detect for the second, as two faces
    // leave it unclear which one to enrol.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].form, (std::map<std::string, std::string>{
                               {"api_key", "ak"}, {"api_secret", "s+k/1="}, {"image_base64", "QUJD"}}));
    EXPECT_EQ(log[1].target, "/facepp/v3/faceset/addface");
    EXPECT_EQ(log[1].body, "api_key=ak&api_secret=s%2Bk%2F1%3D&outer_id=set1&face_tokens=t1");
    EXPECT_EQ(log[2].target, "/facepp/v3/detect");
}

// The first call comes before store_service(), so kind 1 is known but has no location. After that
// the location is there, and only the kinds 4 and -1 can be the reason for the refusal.
TEST_F(FaceAiTest, RemovalOfAnUnknownKindOrWithoutLocationSendsNothing)
{
    tFaceIdData face{};
    face_copy_text(face.faceId, "f1");
    EXPECT_EQ(DeleteFaceFromFaceSetsByFaceId(1, face), -1);
    store_service(1);
    EXPECT_EQ(DeleteFaceFromFaceSetsByFaceId(4, face), -1);
    EXPECT_EQ(DeleteFaceFromFaceSetsByFaceId(-1, face), -1);
    EXPECT_EQ(gw_.request_count() + ai_->request_count(), 0u);
}

}  // namespace

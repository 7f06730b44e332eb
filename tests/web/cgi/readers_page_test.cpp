// sensorsget, vlantableget and signout behind the web server: the files or
// their defaults printed as they are, cut at their sizes, and the sign-out's
// challenge.
#include <gtest/gtest.h>

#include <string>

#include "tests/web/cgi/pages_fixture.h"

namespace {

// Places files of chosen sizes and contents in the board root and compares the reply with the same
// text wrapped by data_reply. Both file readers are asked first with no file, which shows their
// defaults, and then with files too long or oddly filled. Exit statuses are checked by running a
// program directly, without the server.
const char* const kSensors = "/opt/smp86xx/config/envParaCfg";
const char* const kVlan = "/opt/smp86xx/vlancfg";

using ReadersPage = PagesTest;

std::string data_reply(const std::string& text)
{
    return kDataOpening + "\"data\" :" + text + "}";
}

}  // namespace

TEST_F(ReadersPage, SensorsFileOrDefault)
{
    EXPECT_EQ(get("sensorsget").body, "{ \"success\" : \"true\", \"data\" :{\"enableEnvpara\":\"0\"}}");
    std::string big(3000, 's');
    big.replace(0, 4, "%s%n");
    root_->write(kSensors, big);
    // Only the first 2108 of the 3000 bytes are printed, percent signs unchanged.
    EXPECT_EQ(get("sensorsget").body, data_reply(big.substr(0, 2108)));
    // The explicit length 15 keeps the NUL and the 7 characters after it in the file; the reply
    // must stop at the NUL.
    root_->write(kSensors, std::string("{\"a\":1}\0{\"b\":2}", 15));
    EXPECT_EQ(get("sensorsget").body, data_reply("{\"a\":1}"));
}

TEST_F(ReadersPage, VlanFileOrDefault)
{
    const std::string body = get("vlantableget").body;
    const std::string opening = kDataOpening + "\"data\" :";
    // Fatal, because substr below throws if the body is shorter than the opening.
    ASSERT_EQ(body.rfind(opening, 0), 0u);
    // The extra 1 drops the reply's own closing brace.
    const std::string dft = body.substr(opening.size(), body.size() - opening.size() - 1);
    EXPECT_EQ(dft.size(), 344u);
    EXPECT_EQ(dft.rfind("{\"trunkPort\":\"port_1\",\"vlan_cfg\":[{\"vlan_id\":\"1\",\"port0\":\"1\",", 0), 0u);
    EXPECT_EQ(dft.substr(dft.size() - 42), "\"core_port_pvid\":\"1\",\"sfp_port_pvid\":\"1\"}}");

    // Shorter than the default: exactly the file, nothing of the default behind it.
    root_->write(kVlan, "{\"trunkPort\":\"sfp\"}");
    EXPECT_EQ(get("vlantableget").body, data_reply("{\"trunkPort\":\"sfp\"}"));
    root_->write(kVlan, std::string(2000, '%'));
    EXPECT_EQ(get("vlantableget").body, data_reply(std::string(1084, '%')));

    // A directory in the file's place makes the read fail, which differs from a missing file:
    // status 4 instead of the default.
    ASSERT_EQ(proc_run({"rm", "-f", root_->at(kVlan)}), 0);
    ASSERT_EQ(proc_run({"mkdir", root_->at(kVlan)}), 0);
    CgiRun run = run_cgi_get("vlantableget", root_->path(), "");
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "Content-type: text/plain\r\n\r\n" + kFailed);
    // SetUp only unlinks, which does not remove a directory.
    ASSERT_EQ(proc_run({"rmdir", root_->at(kVlan)}), 0);
}

TEST_F(ReadersPage, SignOutChallenges)
{
    // The credentials are the right ones, and 401 is still expected. With -i curl puts the headers
    // into the body.
    Reply r = server_.curl("signout", {"-i", "-u", "admin:admin"});
    EXPECT_EQ(r.code, "401");
    EXPECT_EQ(r.body.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << r.body;
    EXPECT_NE(r.body.find("\r\nWWW-Authenticate: Basic realm=\"Enter your password:\"\r\n"), std::string::npos)
        << r.body;
    EXPECT_EQ(r.body.substr(r.body.size() - 17), "\r\n\r\nUnauthorized\n");

    CgiRun run = run_cgi_get("signout", root_->path(), "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "Status: 401 Unauthorized\nWWW-Authenticate: Basic realm=\"Enter your password:\"\n\nUnauthorized\n");
}

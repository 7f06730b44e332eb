// networkset and networkget behind the web server: the network record and the
// time-server file written from the form, refused addresses and time-server
// texts that leave both files as they were, and the files printed back.
#include <gtest/gtest.h>

#include <string>

#include "tests/web/cgi/pages_fixture.h"

namespace {

// Posts address forms to the suite's web server, compares the bytes left in the board root with
// expected records, and reads them back through the printing program. Two helpers build the
// expected contents, one per file. SetUp unlinks both files before a test, but the cases inside a
// test share them, so whatever one case leaves stays until a later post or write replaces it.
const char* const kNet = "/opt/smp86xx/netcfg";
const char* const kTime = "/opt/smp86xx/config/netAdvJsoncfg";

using NetworkPage = PagesTest;

std::string net_record(uint32_t ip, uint32_t mask, uint32_t gw, uint32_t server)
{
    return Image(16).u32(0, ip).u32(4, mask).u32(8, gw).u32(12, server).str();
}

// The comma before the closing brace belongs to the expected text, which is therefore not strict
// JSON. The frame around the address takes 22 characters.
std::string time_text(const std::string& addr)
{
    return "{\"timeServerAddr\":\"" + addr + "\",}";
}

}  // namespace

TEST_F(NetworkPage, AddressesAndTimeServerStoredAndPrinted)
{
    Reply r = post("networkset",
                   "ip=192.168.1.10&net_mask=255.255.255.0&gateway=192.168.1.1&server=192.168.1.100"
                   "&timeServerAddr=ntp.example.org");
    EXPECT_EQ(r.body, kOk);
    // Literal bytes pin the byte order without relying on net_record.
    EXPECT_EQ(hex_of(root_->read(kNet)), "0A 01 A8 C0 00 FF FF FF 01 01 A8 C0 64 01 A8 C0 ");
    EXPECT_EQ(root_->read(kTime), time_text("ntp.example.org"));
    EXPECT_EQ(
        get("networkget").body,
        "{\"success\":\"true\",\"ip\":\"192.168.1.10\",\"net_mask\":\"255.255.255.0\",\"gateway\":\"192.168.1.1\","
        "\"server\":\"192.168.1.100\",\"netAdvCfg\" :" +
            time_text("ntp.example.org") + "}");
}

TEST_F(NetworkPage, DhcpSearchAndDefaults)
{
    struct Case {
        const char* form;
        std::string net;
        const char* printed;  // the four address members
    };
    // With DHCP on, the address and mask are stored as zero whatever they hold, so the mask "x" is
    // no error. auto=on stores server 0 and the search stores all ones, yet both print "0". In the
    // static case 010 reads as decimal 10, not octal 8.
    const Case cases[] = {
        {"enable_dhcp=on&ip=1.2.3.4&net_mask=x&auto=on", net_record(0, 0, 0, 0),
         "\"ip\":\"0\",\"net_mask\":\"\",\"gateway\":\"\",\"server\":\"0\""},
        {"enable_dhcp=on&server=255.255.255.255", net_record(0, 0, 0, 0xFFFFFFFF),
         "\"ip\":\"0\",\"net_mask\":\"\",\"gateway\":\"\",\"server\":\"0\""},
        // A server that is no address: the controller searches.
        {"enable_dhcp=on&server=10.0.0", net_record(0, 0, 0, 0xFFFFFFFF),
         "\"ip\":\"0\",\"net_mask\":\"\",\"gateway\":\"\",\"server\":\"0\""},
        {"ip=010.0.0.1&net_mask=255.0.0.0&gateway=0.0.0.0&server=1.2.3.4",
         net_record(0x0A000001, 0xFF000000, 0, 0x01020304),
         "\"ip\":\"10.0.0.1\",\"net_mask\":\"255.0.0.0\",\"gateway\":\"\",\"server\":\"1.2.3.4\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(post("networkset", c.form).body, kOk) << c.form;
        EXPECT_EQ(hex_of(root_->read(kNet)), hex_of(c.net)) << c.form;
        // No form here has a timeServerAddr, and the file is still written, with an empty address.
        EXPECT_EQ(root_->read(kTime), time_text("")) << c.form;
        EXPECT_EQ(time_text("").size(), 22u);
        EXPECT_EQ(get("networkget").body,
                  std::string("{\"success\":\"true\",") + c.printed + ",\"netAdvCfg\" :" + time_text("") + "}")
            << c.form;
    }
}

TEST_F(NetworkPage, RefusedFormsLeaveBothFiles)
{
    const std::string oldNet = net_record(1, 2, 3, 4);
    const std::string oldTime = time_text("old");
    // Valid mask and gateway, ending in & so that an ip field can follow and be the only fault.
    const std::string own = "net_mask=255.255.255.0&gateway=1.1.1.1&";
    // 105 characters plus the 22 of the frame make 127 bytes; the refused case with one more would
    // make 128.
    const std::string addr105(105, 'a');
    struct Case {
        std::string form;
        int status;
    };
    const Case cases[] = {
        {own + "ip=1.2.3", 1},
        {own + "ip=", 1},
        {"ip=1.2.3.4&gateway=1.1.1.1", 1},  // no mask
        {"ip=1.2.3.4&net_mask=255.255.255.0&gateway=0x01.1.1.1", 1},
        {"ip=1.2.3.4&net_mask=255.255.255.0&gateway=1.1.1.1.", 1},
        {own + "ip=192.168.001.0010", 1},  // 16 characters, more than the field holds
        {"enable_dhcp=on&timeServerAddr=" + addr105 + "a", 1},
        {"enable_dhcp=on&timeServerAddr=a%22b", 1},
        {"enable_dhcp=on&timeServerAddr=a%5Cb", 1},
        {"enable_dhcp=on&timeServerAddr=a%09b", 1},
        {"enable_dhcp=on&timeServerAddr=a%7Fb", 1},
        {"enable_dhcp=on&timeServerAddr=-oFoo", 1},
        // Not what the time task gives ntpdate.
        {"enable_dhcp=on&timeServerAddr=ntp%20school", 1},
        {"enable_dhcp=on&timeServerAddr=%E6%97%B6.lan", 1},
    };
    for (const Case& c : cases) {
        // Restored for each case, so that a case which wrongly writes cannot affect the next.
        root_->write(kNet, oldNet);
        root_->write(kTime, oldTime);
        EXPECT_EQ(post("networkset", c.form).body, kFailed) << c.form;
        // The same form again without the server, because the HTTP reply does not show the exit
        // status. The file checks below cover both runs.
        CgiRun run = run_cgi_get("networkset", root_->path(), c.form);
        EXPECT_EQ(run.status, c.status) << c.form;
        EXPECT_EQ(root_->read(kNet), oldNet) << c.form;
        EXPECT_EQ(root_->read(kTime), oldTime) << c.form;
    }
    // 105 characters: the text stays within the file's 128 bytes.
    EXPECT_EQ(post("networkset", "enable_dhcp=on&timeServerAddr=" + addr105).body, kOk);
    EXPECT_EQ(root_->read(kTime), time_text(addr105));
    EXPECT_EQ(root_->read(kTime).size(), 127u);
    EXPECT_EQ(post("networkset", "enable_dhcp=on&timeServerAddr=ntp_1.school.lan").body, kOk);
    EXPECT_EQ(root_->read(kTime), time_text("ntp_1.school.lan"));
}

TEST_F(NetworkPage, GetWithoutFilesAndWithOddFiles)
{
    const std::string none =
        "{\"success\":\"true\",\"ip\":\"0\",\"net_mask\":\"\",\"gateway\":\"\",\"server\":\"0\",\"netAdvCfg\" :";
    EXPECT_EQ(get("networkget").body, none + time_text("") + "}");
    // A short record is all zero; the time-server text at most 128 bytes, as it is.
    root_->write(kNet, "short");
    // 204 bytes, of which the first 128 are printed: the 4 of "%s%n" and 124 of the z. The percent
    // signs must come out as plain text, not act as a printf format.
    root_->write(kTime, "%s%n" + std::string(200, 'z'));
    EXPECT_EQ(get("networkget").body, none + "%s%n" + std::string(124, 'z') + "}");
}

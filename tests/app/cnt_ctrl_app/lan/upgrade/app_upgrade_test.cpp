// The upgrade container, the archive checks and the install, the server's
// application upgrade over HTTP and the logo download.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/cnt_ctrl_app/lan/app_install.h"
#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/image_sign.h"
#include "app/cnt_ctrl_app/lan/panel_fw_push.h"
#include "app/cnt_ctrl_app/lan/private_file.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "tests/app/cnt_ctrl_app/lan/upgrade/upgrade_fixture.h"
#include "tests/support/wait_until.h"

namespace {

constexpr const char* kContainer = "/tmp/upgrade_app.bin";
constexpr const char* kPackage = "/tmp/pkg.tgz";

// Runs f with stdout captured and returns the text. Captures cannot be nested, so f must not call
// quiet itself. A return inside f, such as that of a failed ASSERT, leaves only f and not the
// test.
template <typename F>
std::string quiet(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

TEST(UpgradeContainer, OnlyAWholeContainerWithANewApplicationIsExtracted)
{
    UpgradeRoot u;
    const Image app = {81, 81, 0x08060002, std::string(70000, 'a')};
    const Image panel = {160, 163, 7, std::string(130, 'p')};
    // The panel image comes first, so the application has to be found by its type numbers and not
    // by its position.
    const std::string good = make_container({panel, app});
    struct Case {
        const char* name;
        // loads is for the container as a whole: magic, count and exact length. extracts also
        // needs an 81/81 image whose version is not the running one, which is why two cases load
        // and still give nothing.
        std::string file;
        bool loads;
        bool extracts;
    } cases[] = {
        {"good", good, true, true},
        {"one byte short", good.substr(0, good.size() - 1), false, false},
        {"one byte long", good + "x", false, false},
        {"running version", make_container({{81, 81, CNT_APP_VERSION, "x"}}), true, false},
        {"no 81/81 image", make_container({panel, {81, 80, 9, "x"}}), true, false},
        {"count 0", make_container({app}, 0), false, false},
        {"count 11", make_container({app}, 11), false, false},
        {"bad magic", "tArvoFiX" + good.substr(8), false, false},
        {"short header", good.substr(0, 12), false, false},
    };
    for (const auto& c : cases) {
        u.root().write(kContainer, c.file);
        PrivateFile out;
        // A new output file per case, so bytes from an earlier case cannot pass for a result. A
        // refused container must leave it empty.
        ASSERT_TRUE(out.create(UPGRADE_APP_TGZ_STEM));
        UpgradeFileHeader h = {};
        bool loaded = false, extracted = false;
        quiet([&] {
            loaded = InitAndLoadUpgradeFile(&h, kContainer) == eOS_TRUE;
            // Extraction uses the header that the load has filled, so it is skipped when the load
            // fails.
            extracted = loaded && GetCentAppFwTarFileFromDownloadFile(&h, out.fd()) == eOS_TRUE;
        });
        EXPECT_EQ(loaded, c.loads) << c.name;
        EXPECT_EQ(extracted, c.extracts) << c.name;
        EXPECT_EQ(u.root().read(out.board()), c.extracts ? app.bytes : "") << c.name;
        ResetUpgradeFileHeader(&h);
    }
    // An image past the end: its offset moved beyond the file (64-bit sums).
    std::string past = good;
    past[16 + 12] = static_cast<char>(0xF0);
    past[16 + 15] = static_cast<char>(0xFF);
    u.root().write(kContainer, past);
    UpgradeFileHeader h = {};
    quiet([&] { EXPECT_EQ(InitAndLoadUpgradeFile(&h, kContainer), eOS_FALSE); });
    // A load that fails must not leave an open descriptor in the header.
    EXPECT_EQ(h.fileFd, -1);
}

TEST(UpgradeArchive, OnlyMembersInsideTheFolderAreTaken)
{
    // One line of a tar listing with quoted names. A symbolic link's target counts from the link's
    // own folder, so "../a b" in smp86xx/usr stays inside, while a hard link's target counts from
    // the top of the archive. The quoting is undone before the name is judged: \056\056 is "..".
    // Devices and pipes are refused whatever their name is.
    struct Case {
        const char* line;
        bool ok;
    } cases[] = {
        {"drwxr-xr-x 0/0 0 2026-01-01 00:00:00 \"smp86xx/\"", true},
        {"-rw-r--r-- 0/0 3 2026-01-01 00:00:00 \"smp86xx/a b\"", true},
        {"lrwxrwxrwx 0/0 0 2026-01-01 00:00:00 \"smp86xx/usr/l\" -> \"../a b\"", true},
        {"-rw-r--r-- 0/0 3 2026-01-01 00:00:00 \"smp86xx/a b\"\n"
         "hrw-r--r-- 0/0 0 2026-01-01 00:00:00 \"smp86xx/h\" link to \"smp86xx/a b\"",
         true},
        {"-rw-r--r-- 0/0 3 2026-01-01 00:00:00 \"other/a\"", false},
        {"-rw-r--r-- 0/0 3 2026-01-01 00:00:00 \"/smp86xx/a\"", false},
        {"-rw-r--r-- 0/0 3 2026-01-01 00:00:00 \"smp86xx/../x\"", false},
        {"-rw-r--r-- 0/0 3 2026-01-01 00:00:00 \"smp86xx/\\056\\056/x\"", false},
        {"lrwxrwxrwx 0/0 0 2026-01-01 00:00:00 \"smp86xx/l\" -> \"../etc\"", false},
        {"lrwxrwxrwx 0/0 0 2026-01-01 00:00:00 \"smp86xx/l\" -> \"/etc\"", false},
        {"hrw-r--r-- 0/0 0 2026-01-01 00:00:00 \"smp86xx/h\" link to \"etc/passwd\"", false},
        {"crw-r--r-- 0/0 1,3 2026-01-01 00:00:00 \"smp86xx/null\"", false},
        {"prw-r--r-- 0/0 0 2026-01-01 00:00:00 \"smp86xx/p\"", false},
    };
    for (const auto& c : cases) {
        std::vector<TarMember> m;
        // Parsing has to succeed for the bad members too, so that the refusal is known to come
        // from the acceptance check.
        ASSERT_TRUE(ParseTarListing(c.line, &m)) << c.line;
        std::string out = quiet([&] { EXPECT_EQ(TarMembersAcceptable(m), c.ok) << c.line; });
    }
    std::vector<TarMember> m;
    // A line with text after the quoted name is not understood, and the whole listing then fails
    // instead of that line being skipped.
    EXPECT_FALSE(ParseTarListing("-rw-r--r-- 0/0 3 2026-01-01 00:00:00 \"smp86xx/a\" trailing", &m));
    // An archive without members is refused as well.
    EXPECT_FALSE(TarMembersAcceptable({}));
}

// Listing lines of a folder, a file, a symbolic link and a hard link.
std::string dir_line(const std::string& name)
{
    return "drwxr-xr-x 0/0 0 2026-01-01 00:00:00 \"" + name + "\"\n";
}
std::string file_line(const std::string& name)
{
    return "-rw-r--r-- 0/0 3 2026-01-01 00:00:00 \"" + name + "\"\n";
}
// The target is written as the archive holds it, relative to the link's folder.
std::string link_line(const std::string& name, const std::string& target)
{
    return "lrwxrwxrwx 0/0 0 2026-01-01 00:00:00 \"" + name + "\" -> \"" + target + "\"\n";
}
// Here the target is a member name counted from the top of the archive, so it starts with smp86xx/
// when it is inside.
std::string hard_line(const std::string& name, const std::string& target)
{
    return "hrw-r--r-- 0/0 0 2026-01-01 00:00:00 \"" + name + "\" link to \"" + target + "\"\n";
}

TEST(UpgradeArchive, LinksAreResolvedThroughTheWholeArchive)
{
    const std::string top = dir_line("smp86xx/");
    // Read as plain text, these targets stay inside: "a/.." looks like smp86xx itself. Followed as
    // links they climb: a is smp86xx, so a/.. is the folder above it, and b/.. is one higher
    // still. Each further link of this kind would gain another level.
    const std::string chain =
        link_line("smp86xx/a", ".") + link_line("smp86xx/b", "a/..") + link_line("smp86xx/c", "b/..");
    // The rules behind the table: symbolic links are resolved against the whole listing, so
    // "y/../z" is refused because of a y that comes later. A folder not in the archive counts as a
    // plain folder, so "missing/../../etc" ends above the top. A hard link must name a regular
    // file listed before it. A file may not be placed through a link, and a link and another
    // member may not share a name.
    struct Case {
        const char* name;
        std::string listing;
        bool ok;
    } cases[] = {
        {"links inside, through each other",
         top + dir_line("smp86xx/usr/") + dir_line("smp86xx/usr/bin/") + file_line("smp86xx/usr/bin/cc") +
             link_line("smp86xx/prog", "usr/bin/cc") + link_line("smp86xx/usr/lib", "bin") +
             link_line("smp86xx/usr/up", "../usr/./lib/../lib/cc"),
         true},
        {"a link to a member listed later", top + link_line("smp86xx/prog", "usr/cc") + file_line("smp86xx/usr/cc"),
         true},
        {"a link into a missing folder", top + link_line("smp86xx/l", "later/x"), true},
        {"a folder listed twice", top + dir_line("smp86xx/d/") + dir_line("smp86xx/d"), true},
        {"a hard link to a file", top + file_line("smp86xx/f") + hard_line("smp86xx/usr/h", "smp86xx/f"), true},
        {"a chain of links each inside alone", top + chain + link_line("smp86xx/config", "c"), false},
        {"a link to the top's parent", top + link_line("smp86xx/a", ".") + link_line("smp86xx/b", "a/.."), false},
        {"a later link on an earlier one's way", top + link_line("smp86xx/x", "y/../z") + link_line("smp86xx/y", "."),
         false},
        {"climbing out of a missing folder", top + link_line("smp86xx/x", "missing/../../etc"), false},
        {"a file placed through a link",
         top + dir_line("smp86xx/usr/") + link_line("smp86xx/lib", "usr") + file_line("smp86xx/lib/x"), false},
        {"links in a loop", top + link_line("smp86xx/p", "q") + link_line("smp86xx/q", "p/x"), false},
        {"a link over a file", top + file_line("smp86xx/x") + link_line("smp86xx/x", "."), false},
        {"a folder over a link", top + link_line("smp86xx/x", "usr") + dir_line("smp86xx/x/"), false},
        {"a hard link through a chain", top + chain + hard_line("smp86xx/h", "smp86xx/c/smp86xx/devid"), false},
        {"a hard link to a link", top + link_line("smp86xx/usr/l", "../x") + hard_line("smp86xx/h", "smp86xx/usr/l"),
         false},
        {"a hard link to a file not yet listed", top + hard_line("smp86xx/h", "smp86xx/f") + file_line("smp86xx/f"),
         false},
        {"a hard link above the top", top + hard_line("smp86xx/h", "smp86xx/../smp86xx_old/devid"), false},
    };
    for (const auto& c : cases) {
        std::vector<TarMember> m;
        ASSERT_TRUE(ParseTarListing(c.listing, &m)) << c.name;
        quiet([&] { EXPECT_EQ(TarMembersAcceptable(m), c.ok) << c.name; });
    }
}

// A board with software and every setting the install keeps.
class InstallTest : public ::testing::Test {
   protected:
    // Each file contains its own name, so settings exchanged by the install would be noticed. The
    // modes 0640 and 0600 are there to show that modes survive as well.
    void SetUp() override
    {
        auto& r = u_.root();
        for (const char* f :
             {"devcfg",    "devid",      "netcfg",      "reccfg",  "state",         "offlinetable", "icdata",
              "rfdevName", "watchdog",   "pclinkcfg",   "dspcfg",  "hdbtPrjCfg",    "vlancfg",      "rfLinkJson",
              "sysAdvCfg", "vlanBinCfg", "thirdReccfg", "rtspUrl", "rfAirModelCfg", "extIoCfg"}) {
            r.write(std::string("/opt/smp86xx/") + f, std::string("setting ") + f, 0640);
        }
        r.write("/opt/smp86xx/config/secrets", "md5_salt=x\n", 0600);
        r.write("/opt/smp86xx/config/sub/deep", "deep");
        r.write("/opt/smp86xx/usr/etc/boa/www.passwd", "admin:xyz\n", 0600);
        // The software to be replaced. settings() leaves out usr/bin, so this file does not count
        // as a setting.
        r.write("/opt/smp86xx/usr/bin/central_controller", "old program", 0755);
        // Taken before an install runs; later states are compared with it.
        settings_ = settings();
    }
    // The kept settings with their modes and bytes.
    std::string settings()
    {
        std::string out;
        // The path after the script becomes its $0. The first find lists path and mode, the second
        // feeds md5sum, so a change of name, mode or bytes changes the text. Sorting makes it
        // independent of the folder order. Just regular files are listed; links do not appear.
        proc_run({"sh", "-c",
                  "cd \"$0\" && find . -path ./usr/bin -prune -o -type f -printf '%p %m\\n' | sort && "
                  "find . -path ./usr/bin -prune -o -type f -print | sort | xargs md5sum",
                  u_.root().at("/opt/smp86xx")},
                 &out, 20000);
        return out;
    }
    // The kept settings now, without the files the new package brought.
    std::string kept_settings()
    {
        std::string out, line;
        std::istringstream in(settings());
        while (std::getline(in, line)) {
            // Drops both lines of the file, the one with its mode and the one with its sum.
            if (line.find("config/shipped") == std::string::npos) out += line + "\n";
        }
        return out;
    }
    // Builds a package that overlaps the board on purpose: it brings its own devcfg and a link
    // named config/secrets, both of which must give way to the board's files, next to a new
    // program and a file the board does not have.
    std::string new_package(const std::string& program = "new program")
    {
        return u_.package([&](const std::string& d) {
            mkdir((d + "/smp86xx").c_str(), 0755);
            mkdir((d + "/smp86xx/usr").c_str(), 0755);
            mkdir((d + "/smp86xx/usr/bin").c_str(), 0755);
            mkdir((d + "/smp86xx/config").c_str(), 0755);
            std::ofstream(d + "/smp86xx/usr/bin/central_controller") << program;
            // Set by chmod because the mode of a newly created file depends on the umask. 0750
            // differs from the old program's 0755, so the test can see which mode was taken.
            chmod((d + "/smp86xx/usr/bin/central_controller").c_str(), 0750);
            std::ofstream(d + "/smp86xx/devcfg") << "default devcfg";
            std::ofstream(d + "/smp86xx/config/shipped") << "shipped";
            symlink("usr/bin/central_controller", (d + "/smp86xx/prog").c_str());
            // The kept file replaces the link; nothing is written through it.
            symlink("../usr/bin/central_controller", (d + "/smp86xx/config/secrets").c_str());
        });
    }
    // The whole board root but the package in /tmp.
    std::string board()
    {
        std::string out, line;
        std::istringstream in(u_.tree("/"));
        while (std::getline(in, line)) {
            // install() writes the package to /tmp itself, so that folder would differ even when
            // the install changes nothing.
            if (line.find("./tmp/") == std::string::npos) out += line + "\n";
        }
        return out;
    }
    // Puts the package on the board and installs it straight from the file, with no container or
    // signature in between. The result is 0 or, for a refused package, -1.
    int install(const std::string& tgz)
    {
        u_.root().write(kPackage, tgz);
        int rc = 0;
        quiet([&] { rc = update_sigma_app_image(u_.root().at(kPackage)); });
        return rc;
    }
    UpgradeRoot u_;
    std::string settings_;
};

TEST_F(InstallTest, ANewPackageKeepsEverySettingAndReplacesTheSoftware)
{
    ASSERT_EQ(install(new_package()), 0);
    auto& r = u_.root();
    EXPECT_EQ(r.read("/opt/smp86xx/usr/bin/central_controller"), "new program");
    struct stat st;
    ASSERT_EQ(stat(r.at("/opt/smp86xx/usr/bin/central_controller").c_str(), &st), 0);
    // The mask leaves the permission bits without the file type. 0750 is the package's mode, not
    // the old one.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(r.read("/opt/smp86xx/config/shipped"), "shipped");
    // prog is a link, and the read follows it to the new program.
    EXPECT_EQ(r.read("/opt/smp86xx/prog"), "new program");
    // Names, modes and sums in one comparison, after the package's own new file has been taken
    // out.
    EXPECT_EQ(kept_settings(), settings_);
    // A check of the snapshot itself: if the listing failed, both texts could be empty and the
    // comparison above would pass.
    EXPECT_NE(settings_.find("./config/secrets 600"), std::string::npos);
    // The package came with "default devcfg"; the board's file wins.
    EXPECT_EQ(r.read("/opt/smp86xx/devcfg"), "setting devcfg");
    EXPECT_EQ(r.read("/opt/smp86xx/extIoCfg"), "setting extIoCfg");
    EXPECT_EQ(r.read("/opt/smp86xx/config/sub/deep"), "deep");
    // The folders used during the exchange, for the old and the new software, must both be gone
    // afterwards.
    EXPECT_EQ(access(r.at("/opt/smp86xx_old").c_str(), F_OK), -1);
    EXPECT_EQ(access(r.at("/opt/smp86xx_new").c_str(), F_OK), -1);
}

TEST_F(InstallTest, RefusedPackagesLeaveTheSoftwareAsItWas)
{
    const std::string before = u_.tree("/opt/smp86xx");
    // Wider than the snapshot above: it also catches a file that lands outside the software
    // folder.
    const std::string whole = board();
    // The climbing links of the listing test, here as real links on disk, so that c points two
    // levels above smp86xx.
    const auto chain = [](const std::string& d) {
        mkdir((d + "/smp86xx").c_str(), 0755);
        symlink(".", (d + "/smp86xx/a").c_str());
        symlink("a/..", (d + "/smp86xx/b").c_str());
        symlink("b/..", (d + "/smp86xx/c").c_str());
    };
    struct Case {
        const char* name;
        std::string tgz;
    } cases[] = {
        {"broken archive", new_package().substr(0, 200)},
        {"not an archive", "plain bytes"},
        {"member ../x", u_.package(
                            [](const std::string& d) {
                                mkdir((d + "/smp86xx").c_str(), 0755);
                                // The file lies beside smp86xx and is packed under the name
                                // smp86xx/../x. Unpacked with that name it would land next to the
                                // software folder, which the check for /x below looks for.
                                std::ofstream(d + "/x") << "x";
                            },
                            {"smp86xx", "smp86xx/../x"})},
        {"link out", u_.package([](const std::string& d) {
             mkdir((d + "/smp86xx").c_str(), 0755);
             symlink("../../etc", (d + "/smp86xx/etc").c_str());
         })},
        {"other folder", u_.package(
                             [](const std::string& d) {
                                 mkdir((d + "/other").c_str(), 0755);
                                 std::ofstream(d + "/other/x") << "x";
                             },
                             {"other"})},
        {"a chain of links", u_.package([&](const std::string& d) {
             chain(d);
             symlink("c", (d + "/smp86xx/config").c_str());
         })},
        {"a hard link out through a chain", u_.package(
                                                [&](const std::string& d) {
                                                    chain(d);
                                                    std::ofstream(d + "/smp86xx/f") << "f";
                                                    // f and h are one file, so tar stores the second as
                                                    // a hard link. In the transform, R and S leave
                                                    // member names and symbolic links alone and h
                                                    // rewrites hard link targets, so that target becomes
                                                    // smp86xx/c/smp86xx/devid, which leads out through
                                                    // the chain.
                                                    link((d + "/smp86xx/f").c_str(), (d + "/smp86xx/h").c_str());
                                                },
                                                {"--transform=s,.*,smp86xx/c/smp86xx/devid,RSh", "smp86xx"})},
        {"a link where the settings go", u_.package([](const std::string& d) {
             mkdir((d + "/smp86xx").c_str(), 0755);
             mkdir((d + "/smp86xx/usr").c_str(), 0755);
             // This link stays inside the top folder, but the kept settings of config would be
             // written through it into usr. The package is refused for that.
             symlink("usr", (d + "/smp86xx/config").c_str());
         })},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(install(c.tgz), -1) << c.name;
        EXPECT_EQ(u_.tree("/opt/smp86xx"), before) << c.name;
        EXPECT_EQ(board(), whole) << c.name;
        EXPECT_EQ(access(u_.root().at("/opt/smp86xx_new").c_str(), F_OK), -1) << c.name;
        // This is where the member smp86xx/../x would land if it were unpacked in
        // /opt/smp86xx_new's parent and resolved upwards, or at the root itself.
        EXPECT_EQ(access(u_.root().at("/x").c_str(), F_OK), -1) << c.name;
    }
}

TEST(UpgradeSignature, OnlyASignatureOfTheTrustedKeyForTheKindIsStripped)
{
    UpgradeRoot u;
    UpgradeRoot other;
    // Two roots exist at once, so each step sets BOARD_ROOT to the one it works with.
    setenv("BOARD_ROOT", u.root().path().c_str(), 1);
    const std::string image = "image bytes";
    const std::string asApp = u.sign("app", image);
    const std::string asKernel = u.sign("kernel", image);
    // A signed file is the image, the name of its kind, one byte with that name's length, a magic
    // and then the signature part. kindAdded below builds the middle by hand, with \x06 as the
    // length of "kernel". The signature was made without a kind, so it must not count for one.
    const std::string kindless = u.sign_without_kind(image);
    setenv("BOARD_ROOT", other.root().path().c_str(), 1);
    const std::string foreign = other.sign("app", image);
    setenv("BOARD_ROOT", u.root().path().c_str(), 1);
    std::string flipped = asApp;
    // Changes one bit of the image and leaves its signature as it was.
    flipped[0] ^= 1;
    // A kind put in front of a signature made without one.
    const std::string kindAdded = image + "kernel\x06" + UPGRADE_KIND_MAGIC + kindless.substr(image.size());
    // The signed kind's own bytes changed ("app" to "apq").
    std::string kindChanged = asApp;
    // The kind's name follows the image directly, so size + 2 is its third letter.
    kindChanged[image.size() + 2] = 'q';
    const ImageKind App = ImageKind::App, Kernel = ImageKind::Kernel;
    // A file passes when the signature fits, was made with this root's key and covers the kind
    // asked for. as is that kind; it comes from the caller and not from the file, so a kernel
    // image cannot be installed as an application.
    struct Case {
        const char* name;
        std::string file;
        ImageKind as;
        bool ok;
    } cases[] = {
        {"app as app", asApp, App, true},
        {"kernel as kernel", asKernel, Kernel, true},
        {"app as kernel", asApp, Kernel, false},
        {"kernel as app", asKernel, App, false},
        {"no kind as app", kindless, App, false},
        {"no kind as kernel", kindless, Kernel, false},
        {"kind added to a signature without one", kindAdded, Kernel, false},
        {"kind changed", kindChanged, App, false},
        {"unsigned", image, App, false},
        {"another key", foreign, App, false},
        {"changed byte", flipped, App, false},
        {"trailer only", asApp.substr(asApp.size() - 12), App, false},
        {"empty", "", App, false},
    };
    for (const auto& c : cases) {
        u.root().write("/tmp/img", c.file);
        bool ok = false;
        const std::string err = quiet([&] { ok = VerifyAndStripImage(u.root().at("/tmp/img"), c.as); });
        EXPECT_EQ(ok, c.ok) << c.name;
        // The stripping is done in place: an accepted file shrinks to the bare image, a refused
        // one keeps its bytes.
        EXPECT_EQ(u.root().read("/tmp/img"), c.ok ? image : c.file) << c.name;
        // Counts lines of output: a refusal prints exactly one, a success none.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.ok ? 0 : 1) << c.name << ": " << err;
    }
    // A wrong kind and a missing kind have messages of their own, so the log tells them apart from
    // a bad signature.
    u.root().write("/tmp/img", asKernel);
    EXPECT_EQ(quiet([&] { VerifyAndStripImage(u.root().at("/tmp/img"), App); }),
              "Error:  image " + u.root().at("/tmp/img") + " is signed as kernel, not as app, nothing is installed\n");
    u.root().write("/tmp/img", kindless);
    EXPECT_EQ(quiet([&] { VerifyAndStripImage(u.root().at("/tmp/img"), App); }),
              "Error:  image " + u.root().at("/tmp/img") + " is signed without a kind, nothing is installed\n");
    // With the public key gone, even the file that passed above is refused: a missing key does not
    // switch the check off.
    unlink(u.root().at(UPGRADE_PUB_KEY_PATH).c_str());
    u.root().write("/tmp/img", asApp);
    quiet([&] { EXPECT_FALSE(VerifyAndStripImage(u.root().at("/tmp/img"), App)); });
    // The script signs only the kinds the board installs.
    const std::string in = u.root().at("/tmp/img");
    const std::string key = source_dir() + "/config/upgrade_key.dev.pem";
    // The names must match exactly: "App" differs in case and "kernel2" has a known name as its
    // beginning.
    for (const char* kind : {"app", "", "App", "panel", "kernel2"}) {
        const bool known = std::string(kind) == "app";
        EXPECT_EQ(UpgradeRoot::run({"bash", source_dir() + "/scripts/sign_image.sh", key, kind, in, in + ".s"}) == 0,
                  known)
            << kind;
        // A refused kind must not leave an output file that could be taken for a signed image.
        EXPECT_EQ(access((in + ".s").c_str(), F_OK) == 0, known) << kind;
        // Removed so that the next kind is not judged by this one's output.
        unlink((in + ".s").c_str());
    }
}

// lighttpd on 127.0.0.1:80 and 127.0.0.2:80 of the test's namespace, serving
// a folder; /moved.bin redirects to the other host's /up.bin.
class WebServer {
   public:
    explicit WebServer(const std::string& docRoot) : conf_(docRoot + ".conf")
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the server starts. It lies next to the document root and not in it, so
        // it is not served.
        std::ofstream(conf_) << "server.modules = (\"mod_redirect\")\n"
                             << "server.document-root = \"" << docRoot << "\"\nserver.port = 80\n"
                             << "server.bind = \"127.0.0.1\"\nserver.errorlog = \"" << docRoot << ".err\"\n"
                             << "$SERVER[\"socket\"] == \"127.0.0.2:80\" { }\n"
                             << "url.redirect = (\"^/moved\\.bin$\" => \"http://127.0.0.2/up.bin\")\n";
        pid_ = fork();
        if (pid_ == 0) {
            // With -D the server stays in the foreground, so pid_ is the server itself and the
            // signal in the destructor reaches it.
            execlp("lighttpd", "lighttpd", "-D", "-f", conf_.c_str(), static_cast<char*>(nullptr));
            // Reached when lighttpd cannot be started. _exit ends the child without running the
            // exit handlers and buffers it shares with the test program.
            _exit(127);
        }
    }
    ~WebServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Collects the child, so no zombie remains and the ports are free for the next test's
            // server.
            waitpid(pid_, nullptr, 0);
        }
        unlink(conf_.c_str());
    }
    bool up()
    {
        // Without -f, curl succeeds on an HTTP error status as well, so an empty document root is
        // enough to see that the server answers.
        return wait_until([] { return proc_run({"curl", "-s", "-o", "/dev/null", "http://127.0.0.1/"}) == 0; });
    }

   private:
    std::string conf_;
    pid_t pid_ = -1;
};

class ServerUpgradeTest : public InstallTest {
   protected:
    void SetUp() override
    {
        // Goes first because it fills the board with the software and settings that the rest
        // builds on.
        InstallTest::SetUp();
        // Without a delay the reboot action is in the log when the upgrade call returns, where the
        // tests look for it.
        AppUpgradeSetRebootDelayMs(0);
        docs_ = u_.root().path() + ".www";
        mkdir(docs_.c_str(), 0755);
        // The board's wget notes each run, then is the real one.
        u_.root().write("/opt/smp86xx/usr/bin/wget",
                        "#!/bin/sh\necho \"$@\" >> \"$BOARD_ROOT/run/wget.log\"\nexec wget \"$@\"\n", 0755);
        web_ = std::make_unique<WebServer>(docs_);
        ASSERT_TRUE(web_->up());
        SetLanServerIp(inet_addr("127.0.0.1"));
        // Taken again after the setup, so that it shows the board as it is right before the
        // upgrade.
        settings_ = settings();
    }
    void TearDown() override
    {
        // The server goes before the folder it serves.
        web_.reset();
        proc_run({"rm", "-rf", docs_});
    }
    void serve(const std::string& name, const std::string& bytes)
    {
        std::ofstream(docs_ + "/" + name, std::ios::binary) << bytes;
    }
    // Runs the whole way from download to install. The path is given with its length, without the
    // terminating zero.
    int upgrade(const std::string& path)
    {
        int rc = 0;
        quiet([&] { rc = procServerUpgradeApp(static_cast<uint32_t>(path.size()), path.c_str()); });
        return rc;
    }
    std::string actions() { return u_.root().read("/run/actions.log"); }
    // The files left in the download folder.
    std::string download_files()
    {
        std::string out;
        // -A also shows names that begin with a dot, so a hidden temporary file would be noticed.
        proc_run({"ls", "-A", u_.root().at(UPGRADE_WORK_DIR)}, &out, 20000);
        return out;
    }
    std::string docs_;
    std::unique_ptr<WebServer> web_;
};

TEST_F(ServerUpgradeTest, ASignedContainerIsInstalledAndTheBoardReboots)
{
    // Built from the inside out: the package is signed as an application and the signed file goes
    // into the container behind a panel image. The board undoes this in reverse: it downloads,
    // extracts the 81/81 image, checks and strips the signature, then installs.
    serve("up.bin", make_container({{160, 163, 1, "panel"}, {81, 81, 0x08060002, u_.sign("app", new_package())}}));
    ASSERT_EQ(upgrade("/up.bin"), 0);
    EXPECT_EQ(u_.root().read("/opt/smp86xx/usr/bin/central_controller"), "new program");
    EXPECT_EQ(kept_settings(), settings_);
    EXPECT_EQ(u_.root().read("/opt/smp86xx/devcfg"), "setting devcfg");
    EXPECT_EQ(u_.root().read("/opt/smp86xx/usr/etc/boa/www.passwd"), "admin:xyz\n");
    EXPECT_EQ(access(u_.root().at("/opt/smp86xx_old").c_str(), F_OK), -1);
    EXPECT_EQ(download_files(), "");
    // The exact text shows that the reboot was asked for once.
    EXPECT_EQ(actions(), "reboot\n");
}

TEST_F(ServerUpgradeTest, RefusedDownloadsChangeNothing)
{
    const std::string before = u_.tree("/opt/smp86xx");
    std::string bad = u_.sign("app", new_package());
    // Flips one bit in the middle after signing, so the signature no longer fits.
    bad[bad.size() / 2] ^= 0x10;
    // The cut happens before signing. The signature is therefore right and the refusal has to come
    // from the archive check; the same holds for the two packages after this one.
    serve("broken.bin", make_container({{81, 81, 2, u_.sign("app", new_package().substr(0, 300))}}));
    serve("dotdot.bin", make_container({{81, 81, 2,
                                         u_.sign("app", u_.package(
                                                            [](const std::string& d) {
                                                                mkdir((d + "/smp86xx").c_str(), 0755);
                                                                std::ofstream(d + "/x") << "x";
                                                            },
                                                            {"smp86xx", "smp86xx/../x"}))}}));
    serve("linkout.bin", make_container({{81, 81, 2, u_.sign("app", u_.package([](const std::string& d) {
                                              mkdir((d + "/smp86xx").c_str(), 0755);
                                              symlink("/etc", (d + "/smp86xx/etc").c_str());
                                          }))}}));
    serve("unsigned.bin", make_container({{81, 81, 2, new_package()}}));
    serve("badsig.bin", make_container({{81, 81, 2, bad}}));
    // A package signed as a kernel, or without a kind.
    serve("askernel.bin", make_container({{81, 81, 2, u_.sign("kernel", new_package())}}));
    serve("nokind.bin", make_container({{81, 81, 2, u_.sign_without_kind(new_package())}}));
    // A good container, reached only through a redirect to another host.
    serve("up.bin", make_container({{81, 81, 2, u_.sign("app", new_package())}}));
    // none.bin does not exist on the server. moved.bin leads to a container that would be
    // accepted, so its refusal shows that redirects are not followed.
    for (const char* path : {"/broken.bin", "/dotdot.bin", "/linkout.bin", "/unsigned.bin", "/badsig.bin",
                             "/askernel.bin", "/nokind.bin", "/none.bin", "/moved.bin"}) {
        EXPECT_EQ(upgrade(path), -1) << path;
        EXPECT_EQ(u_.tree("/opt/smp86xx"), before) << path;
        EXPECT_EQ(actions(), "") << path;
        EXPECT_EQ(download_files(), "") << path;
    }
    const std::string runs = u_.root().read("/run/wget.log");
    // Shows that the refusals above really went through wget, and that "--" stands before the URL,
    // which keeps the URL from being read as an option.
    EXPECT_NE(runs.find("-- http://127.0.0.1/badsig.bin"), std::string::npos) << runs;
    // Paths that could name another host or break the argument never reach wget.
    for (const char* path : {"@evil/x", "/a b", "/a\tb", "", "x/y"}) {
        EXPECT_EQ(upgrade(path), -1) << path;
    }
    // 401 characters are more than the upgrade accepts for a path.
    EXPECT_EQ(upgrade("/" + std::string(400, 'a')), -1);
    // The log has not grown since it was read, so none of these paths started wget.
    EXPECT_EQ(u_.root().read("/run/wget.log"), runs);
}

// The logo: a stand-in wget copies files of a folder and counts its runs.
class LogoTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        files_ = u_.root().path() + ".files";
        mkdir(files_.c_str(), 0755);
        u_.root().write("/opt/smp86xx/usr/bin/wget",
                        "#!/bin/sh\n# -q --max-redirect=0 -O OUT -- URL\necho \"$6\" >> \"$BOARD_ROOT/run/wget.log\"\n"
                        "exec cp \"" +
                            files_ + "/${6##*/}\" \"$4\"\n",
                        0755);
        u_.root().write(PANEL_LOGO_PIC_PATH, "old picture");
        SetLanServerIp(inet_addr("10.0.0.1"));
        // Starts from 0, so that a value read later must come from the call under test.
        setPanelLogoSyncValue(0);
    }
    void TearDown() override { proc_run({"rm", "-rf", files_}); }
    void file(const std::string& name, const std::string& bytes) { std::ofstream(files_ + "/" + name) << bytes; }
    // The tests below see three results: 1 when the picture for this value is in place, 0 for the
    // value 0, and -1 for a refusal.
    int logo(const std::string& url, uint32_t sync)
    {
        int rc = 0;
        quiet([&] { rc = procServerLogoPicUpgrade(static_cast<uint32_t>(url.size()), url.c_str(), sync); });
        return rc;
    }
    std::string runs() { return u_.root().read("/run/wget.log"); }
    UpgradeRoot u_;
    std::string files_;
};

TEST_F(LogoTest, APictureEndingFfD9IsInstalledOnceAndItsValueStored)
{
    // FF D8 and FF D9 are the JPEG start and end markers. The 13 bytes are 2 + 9 + 2, the same
    // number that the total size is checked against.
    const std::string pic = std::string("\xFF\xD8 picture \xFF\xD9", 13);
    file("logo7.jpg", pic);
    // Set beforehand so that the install can be seen to clear it.
    sys_state_set_req_logo_sync_flag(eOS_TRUE);
    EXPECT_EQ(logo("/pics/logo7.jpg", 7), 1);
    EXPECT_EQ(u_.root().read(PANEL_LOGO_PIC_PATH), pic);
    // The former picture is kept as a backup and not simply overwritten.
    EXPECT_EQ(u_.root().read("/opt/smp86xx/config/logo_bak.jpg"), "old picture");
    EXPECT_EQ(GetCntLogoSyncValue(), 7u);
    EXPECT_EQ(getPanelLogoSyncValue(), 7u);
    EXPECT_EQ(sys_state_get_req_logo_sync_flag(), eOS_FALSE);
    EXPECT_EQ(GetCntLogoPicTotalSize(), 13);
    EXPECT_EQ(runs(), "http://10.0.0.1/pics/logo7.jpg\n");
    // The same value again: current, nothing downloaded.
    EXPECT_EQ(logo("/pics/logo7.jpg", 7), 1);
    EXPECT_EQ(runs(), "http://10.0.0.1/pics/logo7.jpg\n");
    // A full URL is taken as given.
    file("logo8.jpg", pic);
    // The host differs from the server address set in SetUp, so the address is added to bare paths
    // only.
    EXPECT_EQ(logo("http://10.0.0.2/x/logo8.jpg", 8), 1);
    EXPECT_EQ(GetCntLogoSyncValue(), 8u);
}

TEST_F(LogoTest, ARefusedPictureOrUrlLeavesPictureAndValue)
{
    // Starts like a picture but lacks the end marker, as a broken-off download would.
    file("cut.jpg", "\xFF\xD8 cut");
    file("logo3.jpg", "\xFF\xD8 ok \xFF\xD9");
    // Puts a good picture with the value 3 in place first, so the refusals have something they
    // could damage.
    ASSERT_EQ(logo("/logo3.jpg", 3), 1);
    const std::string pic = u_.root().read(PANEL_LOGO_PIC_PATH);
    for (const char* url : {"/cut.jpg", "/missing.jpg", "@evil/x.jpg", "/a b.jpg", "https://h/x.jpg"}) {
        EXPECT_EQ(logo(url, 9), -1) << url;
        EXPECT_EQ(u_.root().read(PANEL_LOGO_PIC_PATH), pic) << url;
        EXPECT_EQ(GetCntLogoSyncValue(), 3u) << url;
        // The temporary download must be removed after a refusal too.
        EXPECT_EQ(access(u_.root().at("/opt/smp86xx/config/logo_new.jpg").c_str(), F_OK), -1) << url;
    }
    // Of the five URLs just the first two were fetched and then refused. The other three, with a
    // missing slash, a blank and https, were turned down before wget ran.
    EXPECT_EQ(runs(), "http://10.0.0.1/logo3.jpg\nhttp://10.0.0.1/cut.jpg\nhttp://10.0.0.1/missing.jpg\n");
    // Value 0: stored, nothing downloaded, not current.
    EXPECT_EQ(logo("/logo3.jpg", 0), 0);
    EXPECT_EQ(GetCntLogoSyncValue(), 0u);
    EXPECT_EQ(u_.root().read(PANEL_LOGO_PIC_PATH), pic);
}

}  // namespace

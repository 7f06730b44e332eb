// Requests the form parser refuses (a body over 1 MiB, a body shorter than
// its length, a malformed length) reach no program's cgiMain: every file of
// the board root stays byte for byte, no settings datagram leaves, the answer
// is the failure reply and one "Error:  " line goes to standard error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/web/cgi/pages_fixture.h"

namespace {

namespace fs = std::filesystem;

class RefusedRequest : public PagesTest {
   protected:
    // The files of other pages' settings that the pages' fixture leaves.
    void TearDown() override
    {
        for (const char* f : {"/var/config", "/opt/smp86xx/config/firstProjectorCfg", "/opt/smp86xx/hdbtPrjCfg",
                              "/opt/smp86xx/config/huaWeiScrBinCfg", "/run/big.form"}) {
            unlink(root_->at(f).c_str());
        }
    }
};

// Every file under the board root but run/ (the web server's own): content
// of regular files, target of links, kind of anything else.
std::map<std::string, std::string> snapshot(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().string().substr(root.size());
        if (rel == "/run") {
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st)) {
            files[rel] = "link " + fs::read_symlink(it->path()).string();
        } else if (fs::is_regular_file(st)) {
            std::ifstream in(it->path(), std::ios::binary);
            files[rel] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        } else {
            files[rel] = "kind " + std::to_string(static_cast<int>(st.type()));
        }
    }
    return files;
}

// The files that differ between two snapshots.
std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    std::vector<std::string> names;
    for (const auto& f : after) {
        auto it = before.find(f.first);
        if (it == before.end() || it->second != f.second) names.push_back(f.first);
    }
    for (const auto& f : before) {
        if (after.count(f.first) == 0) names.push_back(f.first + " (removed)");
    }
    return names;
}

// Lines of a text that start with prefix.
size_t count_lines(const std::string& text, const std::string& prefix)
{
    size_t n = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, prefix.size(), prefix) == 0) ++n;
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return n;
}

// Stored settings unlike any default or empty form, in every file a program
// writes; the older RF-link file alone makes advancedget migrate it.
void store_settings(const TempBoardRoot& root)
{
    auto pattern = [](size_t n, int seed) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
        return s;
    };
    root.write("/var/config", pattern(484, 1));
    root.write("/opt/smp86xx/config/firstProjectorCfg", pattern(464, 2));
    root.write("/opt/smp86xx/hdbtPrjCfg", pattern(464, 3));
    root.write("/opt/smp86xx/config/huaWeiScrBinCfg", pattern(84, 4));
    root.write("/opt/smp86xx/sysAdvCfg", pattern(256, 5));
    std::string oldRf = "{\"ifconfig\":{";
    for (int c = 2; c <= 15; ++c) oldRf += "\"" + std::to_string(c) + "\":\"1100000000000000\",";
    root.write("/opt/smp86xx/rfLinkJson", oldRf + "}}");
    root.write("/opt/smp86xx/thirdReccfg", pattern(1024, 6));
    root.write("/opt/smp86xx/config/thirdAudCfg", pattern(390, 7));
    root.write("/opt/smp86xx/config/micParaJsonCfg", "{\"ffp_enable\":0}");
    root.write("/opt/smp86xx/netcfg", pattern(16, 8));
    root.write("/opt/smp86xx/config/netAdvJsoncfg", "{\"timeServerAddr\":\"10.1.1.1\",}");
    root.write("/opt/smp86xx/config/envParaCfg", "{\"enableEnvpara\":\"1\"}");
    root.write("/opt/smp86xx/vlancfg", "{\"trunkPort\":\"sfp\"}");
}

// A form every settings program would act on, padded to n bytes.
std::string form_of_size(size_t n)
{
    std::string form = "name=Room&recenable=on&check_bit=1&micpara={}&rf_link={\"ifconfig\":{}}&ip=10.0.0.9&pad=";
    form.resize(n, 'a');
    return form;
}

const char* const kSettingsPrograms[] = {"systemset",   "advancedset", "recorderset",
                                         "extaudioset", "miceqset",    "networkset"};

// The settings programs, then the others.
const char* const kAllPrograms[] = {"systemset",  "advancedset", "recorderset", "extaudioset",  "miceqset",
                                    "networkset", "systemget",   "advancedget", "recorderget",  "extaudioget",
                                    "miceqget",   "networkget",  "sensorsget",  "vlantableget", "signout"};

const std::string kChallenge =
    "Status: 401 Unauthorized\nWWW-Authenticate: Basic realm=\"Enter your password:\"\n\nUnauthorized\n";

}  // namespace

TEST_F(RefusedRequest, EveryProgramChangesNothingAndAnswersFailure)
{
    DatagramSink sink;
    ASSERT_TRUE(sink.bound());
    store_settings(*root_);
    const std::map<std::string, std::string> before = snapshot(root_->path());

    struct Case {
        const char* what;
        std::string length;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"2 MiB body", "2097152", form_of_size(2 * 1024 * 1024)},
        {"body shorter than its length", "4096", form_of_size(100)},
        {"length with a letter", "100x", form_of_size(100)},
        {"negative length", "-100", form_of_size(100)},
    };
    // Every refused kind for the settings programs; the refusal happens before
    // any program's own code, so one kind shows it for each of the others.
    for (const char* program : kAllPrograms) {
        const bool settings = std::find(std::begin(kSettingsPrograms), std::end(kSettingsPrograms),
                                        std::string(program)) != std::end(kSettingsPrograms);
        for (size_t i = 0; i < (settings ? cases.size() : 1); ++i) {
            const Case& c = cases[i];
            CgiRun r = run_program(cgi_program(program),
                                   {{"BOARD_ROOT", root_->path()},
                                    {"GATEWAY_INTERFACE", "CGI/1.1"},
                                    {"REQUEST_METHOD", "POST"},
                                    {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                    {"CONTENT_LENGTH", c.length},
                                    {"CGI_TEST_SLEEP_MS", "0"}},
                                   c.body);
            const std::string where = std::string(program) + ", " + c.what;
            if (std::string(program) == "signout") {
                EXPECT_EQ(r.out, kChallenge) << where;
                EXPECT_EQ(r.status, 0) << where;
            } else {
                EXPECT_EQ(r.out, "Content-type: text/plain\r\n\r\n" + kFailed) << where;
                EXPECT_EQ(r.status, 1) << where;
            }
            EXPECT_EQ(r.err.rfind("Error:  ", 0), 0u) << where << ": " << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << where << ": one line: " << r.err;
        }
        EXPECT_TRUE(sink.drain().empty()) << program << " sent a datagram";
    }
    EXPECT_EQ(changed(before, snapshot(root_->path())), std::vector<std::string>{});
}

TEST_F(RefusedRequest, BigBodyThroughTheServerChangesNoSettings)
{
    DatagramSink sink;
    ASSERT_TRUE(sink.bound());
    store_settings(*root_);
    const std::map<std::string, std::string> before = snapshot(root_->path());
    root_->write("/run/big.form", form_of_size(2 * 1024 * 1024));
    const size_t errorLines = count_lines(root_->read("/run/cgi_stderr.log"), "Error:  request refused");

    for (const char* program : kSettingsPrograms) {
        Reply r = server_.curl(program, {"-u", "admin:admin", "--data-binary", "@" + root_->at("/run/big.form")});
        EXPECT_EQ(r.code, "200") << program;
        EXPECT_EQ(r.body, kFailed) << program;
        EXPECT_TRUE(sink.drain().empty()) << program << " sent a datagram";
    }
    EXPECT_EQ(changed(before, snapshot(root_->path())), std::vector<std::string>{});
    EXPECT_EQ(count_lines(root_->read("/run/cgi_stderr.log"), "Error:  request refused") - errorLines,
              std::size(kSettingsPrograms))
        << "one line each in the server's log of the programs' standard error";

    // The same form at its right size is taken: the server hands bodies on whole.
    Reply r = server_.curl("recorderset", {"-u", "admin:admin", "--data-raw", form_of_size(1000)});
    EXPECT_EQ(r.body, kOk);
    EXPECT_EQ(sink.drain().size(), 1u);
}

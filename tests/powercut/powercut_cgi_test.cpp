// Power cut while a settings page's program writes: the real CGI program,
// run again and again with two forms in turn, is killed at random moments;
// each file it writes is then one whole image that its loader takes, and the
// start-up cleanup removes what a killed write left.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/stale_temps.h"
#include "lib/records/records.h"
#include "tests/powercut/kill_support.h"
#include "tests/support/temp_board_root.h"
#include "web/cgi/json_forms/json_forms.h"

namespace powercut {
namespace {

template <typename T>
std::string raw(const T& t)
{
    return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

// The old 14-channel RF-link side file, every digit d.
std::string old_rf_text(char d)
{
    std::string t = "{\"ifconfig\":{";
    for (int c = 2; c <= 15; ++c) t += "\"" + std::to_string(c) + "\":\"" + std::string(16, d) + "\",";
    return t + "}}";
}

struct CgiWriter {
    const char* program;
    std::vector<const char*> paths;
    const char* forms[2];  // POST bodies; nullptr: a GET without a query
    // Puts the files in place before a run that writes image i.
    void (*prepare)(const TempBoardRoot& root, int i);
    // The main program's loader of the files (nullptr: none reads them).
    std::string (*load)(const TempBoardRoot& root);
    bool mayBeMissing;  // the file is created by the run (a migration)
};

const CgiWriter kCgiWriters[] = {
    {"recorderset",
     {REC_PATH_THIRD_REC},
     {"recenable=on&rec_type=R1&check_bit=2&data_bit=2&stop_bit=1&baund_rate=5&open_cmd=0A1B&close_cmd=0C",
      "linkenable=on&rec_type=Recorder+two&check_bit=0&data_bit=1&stop_bit=0&baund_rate=9&start_cmd=ABCDEF"},
     nullptr,
     [](const TempBoardRoot&) {
         load_sys_third_rec_cfg();
         return raw(*sys_cfg_get_third_rec_cfg());
     },
     false},
    {"extaudioset",
     {REC_PATH_THIRD_AUD},
     {"check_bit=1&baud_rate=3&main_enable=on&main_cmd_pwron=0102&mic_cmd_mute=AA",
      "check_bit=2&baud_rate=7&mic_enable=on&system_cmd_pwron=FFEE&main_cmd_vol_up=0B0C"},
     nullptr,
     [](const TempBoardRoot&) {
         load_third_aud_dev_cfg();
         return raw(*sys_get_third_aud_dev_cfg());
     },
     false},
    {"miceqset",
     {REC_PATH_MIC_PARA_JSON},
     {"micpara={\"ffp_enable\":1,\"dsp_eq_cfg\":[{\"id\":2,\"enable\":1,\"type\":3,\"frequency\":1000,\"gain\":-3.25,"
      "\"q\":1.44}]}",
      "micpara={\"ffp_enable\":0,\"dsp_eq_cfg\":[{\"id\":0,\"enable\":1,\"type\":1,\"frequency\":250,\"gain\":6,"
      "\"q\":0.7},{\"id\":5,\"enable\":0,\"type\":2,\"frequency\":8000,\"gain\":-1,\"q\":2}]}"},
     nullptr,
     [](const TempBoardRoot& root) {
         const std::string text = read_file(root.at(REC_PATH_MIC_PARA_JSON));
         cnt_5g_mic_cfg c{};
         return mic_cfg_from_json(text.data(), text.size(), &c) == 0 ? raw(c) : std::string("refused");
     },
     false},
    {"networkset",
     {REC_PATH_NET, REC_PATH_NET_ADV_JSON},
     {"ip=192.168.1.10&net_mask=255.255.255.0&gateway=192.168.1.1&server=192.168.1.100&timeServerAddr=ntp.example.org",
      "enable_dhcp=on&auto=on&timeServerAddr=10.1.2.3"},
     nullptr,
     [](const TempBoardRoot&) {
         load_net_cfg();
         return raw(*sys_state_get_net_info_config());
     },
     false},
    // advancedget carries the old RF-link file over to the 30-channel one
    // when that one is missing.
    {"advancedget",
     {REC_PATH_RF32_LINK_JSON},
     {nullptr, nullptr},
     [](const TempBoardRoot& root, int i) {
         root.write(REC_PATH_RF_LINK_JSON, old_rf_text(i == 0 ? '1' : 'a'));
         ::unlink(root.at(REC_PATH_RF32_LINK_JSON).c_str());
     },
     nullptr,
     true},
};

std::map<std::string, std::string> cgi_env(const TempBoardRoot& root, const char* form)
{
    std::map<std::string, std::string> env = {{"BOARD_ROOT", root.path()},
                                              {"GATEWAY_INTERFACE", "CGI/1.1"},
                                              {"CGI_TEST_SLEEP_MS", "0"},
                                              {"QUERY_STRING", ""}};
    if (form == nullptr) {
        env["REQUEST_METHOD"] = "GET";
    } else {
        env["REQUEST_METHOD"] = "POST";
        env["CONTENT_TYPE"] = "application/x-www-form-urlencoded";
        env["CONTENT_LENGTH"] = std::to_string(std::strlen(form));
    }
    return env;
}

Child start(const CgiWriter& w, const TempBoardRoot& root, int i)
{
    if (w.prepare != nullptr) w.prepare(root, i);
    const char* form = w.forms[i];
    return spawn({binary_dir() + "/bin/cgi/" + w.program}, cgi_env(root, form), form != nullptr ? form : "");
}

class PowerCutCgi : public ::testing::TestWithParam<CgiWriter> {};

TEST_P(PowerCutCgi, KilledProgramLeavesOneWholeImageThatLoads)
{
    const CgiWriter& w = GetParam();
    TempBoardRoot root;

    // Each form run to its end: the images, what the loader takes, how long
    // a run takes (the kills fall within that).
    std::map<std::string, std::string> files[2];
    std::string loaded[2];
    std::vector<double> runUs;
    for (int round = 0; round < 3; ++round) {
        for (int i : {1, 0}) {
            const auto t0 = std::chrono::steady_clock::now();
            Child c = start(w, root, i);
            ASSERT_GT(c.pid, 0);
            ASSERT_EQ(reap(c), 0) << w.program << " form " << i;
            runUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            for (const char* p : w.paths) files[i][p] = read_file(root.at(p));
            if (w.load != nullptr) loaded[i] = w.load(root);
        }
    }
    for (const char* p : w.paths) ASSERT_NE(files[0][p], files[1][p]) << p << ": the two images are the same";
    if (w.load != nullptr) {
        ASSERT_NE(loaded[0], loaded[1]) << "the loader takes the two images alike";
        ASSERT_NE(loaded[0], "refused");
    }
    std::sort(runUs.begin(), runUs.end());
    const double spanUs = runUs[runUs.size() / 2] * 1.5;

    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>()(w.program)));
    std::uniform_real_distribution<double> delayUs(0.0, spanUs);
    const int want = kills_per_writer();
    int kills = 0;
    int runs = 0;
    int leftovers = 0;
    int missing = 0;
    for (int i = 1; kills < want; i ^= 1) {
        ASSERT_LT(runs, 50 * want) << "the program ends before it can be killed";
        ++runs;
        Child c = start(w, root, i);
        ASSERT_GT(c.pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(delayUs(rng))));
        if (kill_and_reap(c)) ++kills;

        for (const char* p : w.paths) {
            bool exists = false;
            const std::string bytes = read_file(root.at(p), &exists);
            leftovers += static_cast<int>(temps_beside(root.at(p)).size());
            if (!exists && w.mayBeMissing) {
                ++missing;
                continue;
            }
            ASSERT_TRUE(exists) << "run " << runs << ": " << p << " is gone";
            ASSERT_TRUE(bytes == files[0][p] || bytes == files[1][p])
                << "run " << runs << ": " << p << " holds " << bytes.size() << " bytes, neither image";
            // A migration writes the image of the old file it found.
            if (w.mayBeMissing) {
                ASSERT_EQ(bytes, files[i][p]) << "run " << runs;
            }
        }
        if (w.load != nullptr) {
            const std::string got = w.load(root);
            ASSERT_TRUE(got == loaded[0] || got == loaded[1]) << "run " << runs << ": the loader took another value";
        }
        store_remove_stale_temps();
        for (const char* p : w.paths) {
            ASSERT_TRUE(temps_beside(root.at(p)).empty()) << "run " << runs << ": start-up left a temporary of " << p;
        }
    }
    std::printf("%s: %d kills in %d runs (a run takes %.0f us), %d temporary files removed, %d files not yet written\n",
                w.program, kills, runs, spanUs / 1.5, leftovers, missing);
}

INSTANTIATE_TEST_SUITE_P(All, PowerCutCgi, ::testing::ValuesIn(kCgiWriters),
                         [](const ::testing::TestParamInfo<CgiWriter>& i) { return std::string(i.param.program); });

}  // namespace
}  // namespace powercut

// The settings pages' programs that write settings files, with two forms
// each, and the main program's loaders of what they write.
#pragma once

#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "lib/records/records.h"
#include "tests/powercut/kill_support.h"
#include "tests/support/temp_board_root.h"
#include "web/cgi/json_forms/json_forms.h"

namespace powercut {

// Copies the bytes of a plain struct into a string, so that two loaded configurations can be
// compared whole, without a comparison per struct. Padding bytes count too. It suits flat structs
// alone: a pointer member would be compared by address.
template <typename T>
inline std::string raw(const T& t)
{
    return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

// The old 14-channel RF-link side file, every digit d.
inline std::string old_rf_text(char d)
{
    std::string t = "{\"ifconfig\":{";
    // Channels 2 to 15 are the 14 keys, and each value is sixteen times d. A different d therefore
    // changes every channel, which keeps the two images apart.
    for (int c = 2; c <= 15; ++c) t += "\"" + std::to_string(c) + "\":\"" + std::string(16, d) + "\",";
    return t + "}}";
}

// One program under test, with the files it writes and two inputs for it. The index i, 0 or 1,
// selects the form and the image that prepare sets up. The two inputs must lead to different
// files, and to different loaded values where load is set, or the kill test could not tell an old
// image from a new one.
struct CgiWriter {
    const char* program;
    // Board paths of the files one run writes. They are compared one by one, because a kill
    // between two writes can leave one file new and the other old.
    std::vector<const char*> paths;
    const char* forms[2];  // POST bodies; nullptr: a GET without a query
    // Puts the files in place before a run that writes image i.
    void (*prepare)(const TempBoardRoot& root, int i);
    // The main program's loader of the files (nullptr: none reads them).
    std::string (*load)(const TempBoardRoot& root);
    bool mayBeMissing;  // the file is created by the run (a migration)
};

inline const std::vector<CgiWriter>& cgi_writers()
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const std::vector<CgiWriter> kCgiWriters = {
        {"recorderset",
         {REC_PATH_THIRD_REC},
         {"recenable=on&rec_type=R1&check_bit=2&data_bit=2&stop_bit=1&baund_rate=5&open_cmd=0A1B&close_cmd=0C",
          "linkenable=on&rec_type=Recorder+two&check_bit=0&data_bit=1&stop_bit=0&baund_rate=9&start_cmd=ABCDEF"},
         nullptr,
         [](const TempBoardRoot&) {
             // The loader fills a shared configuration. Its bytes are copied out at once, since
             // the next load overwrites it.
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
             // As above, the returned copy outlives the next load.
             load_third_aud_dev_cfg();
             return raw(*sys_get_third_aud_dev_cfg());
         },
         false},
        {"miceqset",
         {REC_PATH_MIC_PARA_JSON},
         {"micpara={\"ffp_enable\":1,\"dsp_eq_cfg\":[{\"id\":2,\"enable\":1,\"type\":3,\"frequency\":1000,\"gain\":-3."
          "25,"
          "\"q\":1.44}]}",
          "micpara={\"ffp_enable\":0,\"dsp_eq_cfg\":[{\"id\":0,\"enable\":1,\"type\":1,\"frequency\":250,\"gain\":6,"
          "\"q\":0.7},{\"id\":5,\"enable\":0,\"type\":2,\"frequency\":8000,\"gain\":-1,\"q\":2}]}"},
         nullptr,
         [](const TempBoardRoot& root) {
             const std::string text = read_file(root.at(REC_PATH_MIC_PARA_JSON));
             // Zeroed first, so bytes the parser leaves alone do not differ between two calls. A
             // text it rejects gives "refused", which the kill test does not accept as a loaded
             // value.
             cnt_5g_mic_cfg c{};
             return mic_cfg_from_json(text.data(), text.size(), &c) == 0 ? raw(c) : std::string("refused");
         },
         false},
        {"networkset",
         {REC_PATH_NET, REC_PATH_NET_ADV_JSON},
         {"ip=192.168.1.10&net_mask=255.255.255.0&gateway=192.168.1.1&server=192.168.1.100&timeServerAddr=ntp.example."
          "org",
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
             // The old file gets digit 1 or a according to i, and the new file is removed. Without
             // the removal a second run would find the new file in place and have nothing to carry
             // over.
             root.write(REC_PATH_RF_LINK_JSON, old_rf_text(i == 0 ? '1' : 'a'));
             ::unlink(root.at(REC_PATH_RF32_LINK_JSON).c_str());
         },
         nullptr,
         true},
    };
    return kCgiWriters;
}

// Builds the CGI request: the method and the form's size travel in the environment, the form
// itself on standard input. BOARD_ROOT points the program at the temporary root, so it does not
// touch the real files.
inline std::map<std::string, std::string> cgi_env(const TempBoardRoot& root, const char* form)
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
        // The length in bytes of the encoded form, which must match what start_cgi() sends on
        // standard input.
        env["CONTENT_LENGTH"] = std::to_string(std::strlen(form));
    }
    return env;
}

// Starts the program for image i without waiting for it. The caller has to end the child with
// reap() or kill_and_reap(), which also close its output pipe.
inline Child start_cgi(const CgiWriter& w, const TempBoardRoot& root, int i)
{
    // Must come before the start, as the program may read these files at once.
    if (w.prepare != nullptr) w.prepare(root, i);
    const char* form = w.forms[i];
    // Without a form standard input is empty, and the program meets its end at the first read.
    return spawn({binary_dir() + "/bin/cgi/" + w.program}, cgi_env(root, form), form != nullptr ? form : "");
}

}  // namespace powercut

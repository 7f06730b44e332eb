// The QR-code text read by the report builders on the link threads while the
// manager replaces and clears it: every text read is one the manager wrote,
// whole, and (under ThreadSanitizer) no read races the writes.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/server/dev_state_json.h"
#include "app/cnt_ctrl_app/store/state_mgmr_values.h"
#include "tests/app/cnt_ctrl_app/server/report_fixture.h"

namespace {

using QrcodeConcurrencyTest = report_test::ReportStoreTest;

std::string qrcode_of(json_object* msg)
{
    json_object* v = nullptr;
    std::string s =
        msg != nullptr && json_object_object_get_ex(msg, "qrcodeUrl", &v) ? json_object_get_string(v) : "<none>";
    json_object_put(msg);
    return s;
}

TEST_F(QrcodeConcurrencyTest, ReportsReadWholeTextsWhileTheManagerRewritesIt)
{
    // The longest text the store keeps, and a short one.
    const std::string longText(MGMR_QRCODE_LEN, 'a');
    const std::string shortText = "https://qr.example/c?id=" + std::string(40, 'b');
    constexpr int kReads = 4000;
    constexpr int kReaders = 2;

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::vector<std::string> torn(kReaders);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            while (!done.load()) {
                const std::string qr = qrcode_of(GenDevStKeepAliveToSrvJson());
                if (!qr.empty() && qr != longText && qr != shortText && torn[r].empty()) torn[r] = qr;
                reads.fetch_add(1);
            }
        });
    }
    // The manager, for as long as the readers read: a new text from the
    // server, another, then the clear of going offline.
    int rewrites = 0;
    while (reads.load() < kReads) {
        ++rewrites;
        sys_state_set_qrcode(longText.c_str(), longText.size());
        sys_state_set_qrcode(shortText.c_str(), shortText.size());
        sys_state_clear_qrcode();
    }
    sys_state_set_qrcode(longText.c_str(), longText.size());
    done = true;
    for (std::thread& t : readers) t.join();

    for (int r = 0; r < kReaders; ++r) EXPECT_EQ(torn[r], "") << "reader " << r << " saw a torn text";
    EXPECT_GT(rewrites, 0);
    EXPECT_EQ(qrcode_of(GenDevStKeepAliveToSrvJson()), longText);
}

}  // namespace

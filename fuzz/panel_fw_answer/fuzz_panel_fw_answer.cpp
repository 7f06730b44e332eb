// Messages of arbitrary bytes through the firmware and logo push, from a
// fresh state with a shipped container (panel and decoder images) and a logo
// picture. Input: messages of one type byte (0..5), one length byte and that
// many data bytes (a device answer for type 2).
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/lan/panel_fw_push.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "fuzz/fuzz_support.h"

namespace {
void put_le32(std::string* s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    // Two images of 130 and 70 bytes: panel (160/163), decoder (165/163).
    std::string c("tArvoFiw\x02\0\0\0", 12);
    put_le32(&c, 48 + 200);
    const uint8_t d1[4] = {160, 163, 0, 0};
    c.append(reinterpret_cast<const char*>(d1), 4);
    put_le32(&c, 5);
    put_le32(&c, 130);
    put_le32(&c, 48);
    const uint8_t d2[4] = {165, 163, 0, 0};
    c.append(reinterpret_cast<const char*>(d2), 4);
    put_le32(&c, 6);
    put_le32(&c, 70);
    put_le32(&c, 178);
    c.append(200, 'i');
    fuzz_write_file(PANEL_UPGRADE_FILE_PATH, reinterpret_cast<const uint8_t*>(c.data()), c.size());
    const std::string pic(300, 'p');
    fuzz_write_file(PANEL_LOGO_PIC_PATH, reinterpret_cast<const uint8_t*>(pic.data()), pic.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PanelFwPushStateInit();
    setPanelLogoSyncValue(7);
    FuzzReader in(data, size);
    while (in.left() > 0) {
        const uint16_t type = static_cast<uint16_t>(in.byte() % 6);
        size_t len = 0;
        const uint8_t* p = in.take(in.byte(), &len);
        tSvcMsg* m = AllocSvcMsg(eMSG_SRC_TYPE_SERIAL, type, static_cast<uint32_t>(len));
        if (m == nullptr) break;
        if (len != 0) memcpy(m->data, p, len);
        PanelFwPushHandleMsg(m);
        FreeSvcMsg(m);
    }
    return 0;
}

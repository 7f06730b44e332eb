// An upgrade container of arbitrary bytes through the loader, the search of
// its descriptions and the extraction of the application image; the image,
// read as the archive listing tar prints of a package, through the listing
// parser and the member check (links resolved through each other).
#include <fstream>
#include <iterator>

#include "app/cnt_ctrl_app/lan/app_install.h"
#include "app/cnt_ctrl_app/lan/private_file.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "fuzz/fuzz_support.h"

namespace {
constexpr const char* kContainer = "/tmp/upgrade_app.bin";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_write_file(kContainer, data, size);
    UpgradeFileHeader h = {};
    if (InitAndLoadUpgradeFile(&h, kContainer) == eOS_TRUE) {
        getUpgradeDescrptByFwAndPlatType(eFW_TYPE_PANEL, eFW_PLATFORM_STM32F2, &h);
        PrivateFile app;
        if (app.create(UPGRADE_APP_TGZ_STEM) && GetCentAppFwTarFileFromDownloadFile(&h, app.fd()) == eOS_TRUE) {
            std::ifstream in(app.host(), std::ios::binary);
            const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<TarMember> members;
            if (ParseTarListing(listing, &members)) TarMembersAcceptable(members);
        }
    }
    ResetUpgradeFileHeader(&h);
    return 0;
}

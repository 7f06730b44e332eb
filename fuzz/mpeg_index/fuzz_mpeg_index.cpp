// Arbitrary bytes as a previous run's index file (loaded, searched and
// walked by the lite index) and as a transport stream cut into pieces for
// the index creator of each codec and packet size.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/sdk_sim.h"
#include "platform/sys/sys.h"

namespace {

const char kIndexFile[] = "/run/fuzz.idx";

void search(RMMpegSystemIndex* index, FuzzReader& r)
{
    RMLiteIndex* lite = nullptr;
    if (RMLiteIndex_open(index, &lite) != RM_OK) return;
    for (int i = 0; i < 3; ++i) {
        RMuint64 pts = static_cast<RMuint64>(r.byte()) << 16 | static_cast<RMuint64>(r.byte()) << 8;
        RMMpegSystemIndex_seek(index, pts, static_cast<RMuint64>(r.byte()) * 188);
        RMLiteIndex_init_trickmode(lite, r.byte() & 1);
        RMMpegSystemIndexEntry e;
        for (int n = 0; n < 64 && RMLiteIndex_next_iframe(lite, &e) == RM_OK; ++n) {
        }
    }
    RMLiteIndex_close(lite);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    fuzz_board_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_board_root();
    media_sdk_sim::reset();
    // First byte: codec and packet size; second: the piece size; the rest
    // (all of the input for the file): the stream.
    FuzzReader r(data, size);
    uint8_t mode = r.byte();
    size_t piece = static_cast<size_t>(r.byte()) * 5 + 1;

    // The whole input as an index file left by a previous run.
    fuzz_write_file(kIndexFile, data, size);
    RMMpegSystemIndex* index = nullptr;
    if (RMMpegSystemIndex_create_file(board_path(kIndexFile).c_str(), &index) != RM_OK) return 0;
    RMuint64 offset = 0;
    RMMpegSystemIndex_load_partial_index(index, &offset);

    // The rest as a stream, indexed on from there.
    RMMpegSystemIndexCreator* creator = nullptr;
    if (RMMpegSystemIndexCreator_init(index, (mode & 0x80) != 0 ? 192 : 188, &creator) == RM_OK) {
        RMMpegSystemIndexCreator_set_pid(creator, 0x100, 0, RMMpegSystemIndexCodec_MPEG2 + (mode & 0x7F) % 5);
        const uint8_t* p = data + (size < 2 ? size : 2);
        size_t left = size < 2 ? 0 : size - 2;
        while (left > 0) {
            size_t n = left < piece ? left : piece;
            RMMpegSystemIndexCreator_send_data(creator, p, static_cast<RMuint32>(n));
            p += n;
            left -= n;
        }
        RMMpegSystemIndexCreator_close(creator);
    }
    FuzzReader again(data, size);
    search(index, again);
    RMMpegSystemIndex_close(index);
    return 0;
}

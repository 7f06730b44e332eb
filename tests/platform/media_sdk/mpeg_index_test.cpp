// The MPEG system index built from a real ffmpeg stream (checked against
// ffprobe's key frames), its index file and resumption, the search by PTS
// and the lite index's trick play.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_index.h"
#include "tests/support/ts_stream.h"

namespace {

using Entries = ts_test::IndexEntries;
using ts_test::ffprobe_key_frames;
using ts_test::index_entries;

// Feeds bytes in pieces of the given size.
void feed(RMMpegSystemIndexCreator* c, const std::string& bytes, size_t piece, size_t from = 0)
{
    // Starts at the given offset, so a resumed run can skip what was indexed before. The last
    // piece may be shorter than the others.
    for (size_t off = from; off < bytes.size(); off += piece) {
        size_t n = std::min(piece, bytes.size() - off);
        ASSERT_EQ(RMMpegSystemIndexCreator_send_data(c, reinterpret_cast<const RMuint8*>(bytes.data()) + off,
                                                     static_cast<RMuint32>(n)),
                  RM_OK);
    }
}

// An index file of hand-made entries (the last one is dropped by the load).
std::string index_file(const Entries& entries)
{
    // The format is an 8-byte header, the magic and a 32-bit version of 1, followed by 16 bytes
    // per entry: the PTS and then the file offset.
    std::string f = "RMSI";
    // The explicit length keeps the zero bytes; as a plain C string this would end after the first
    // byte.
    f += std::string("\x01\x00\x00\x00", 4);
    for (auto& e : entries) {
        for (RMuint64 v : {e.first, e.second}) {
            // Low byte first: an offset of 376, or 0x178, becomes 78 01 and six zero bytes.
            for (int i = 0; i < 8; ++i) f += static_cast<char>(v >> (8 * i));
        }
    }
    return f;
}

void write_file(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The stream and its list of key frames are made once for the whole suite and only read by the
// tests. Each index file gets its own name under the shared root, so the tests don't disturb each
// other.
class MpegIndex : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        root_ = new TempBoardRoot;
        ASSERT_TRUE(ts_test::make_stream(root_->path(), 6));
        ts_ = ts_test::read_file(root_->path() + "/test.ts");
        keys_ = ffprobe_key_frames(root_->path() + "/test.ts");
    }
    static void TearDownTestSuite() { delete root_; }
    void SetUp() override { media_sdk_sim::reset(); }

    static TempBoardRoot* root_;
    static std::string ts_;
    static Entries keys_;
};
TempBoardRoot* MpegIndex::root_ = nullptr;
std::string MpegIndex::ts_;
Entries MpegIndex::keys_;

TEST_F(MpegIndex, CreatorFindsFfprobesKeyFramesInAnyPacketFormAndCut)
{
    // Makes sure there is something to compare, as an empty list would match an index that found
    // nothing.
    ASSERT_GE(keys_.size(), 10u);
    // The same stream with a 4-byte time stamp before each packet.
    std::string ts192;
    for (size_t at = 0; at + 188 <= ts_.size(); at += 188)
        ts192 += std::string("\x00\x01\x02\x03", 4) + ts_.substr(at, 188);
    struct Case {
        // The pieces cover whole packets, cuts that drift through the packet, pieces far smaller
        // than a packet, and the 192-byte form.
        RMuint32 packetSize;
        size_t piece;
    } cases[] = {{188, 188}, {188, 1000}, {188, 7}, {192, 1316}};
    for (const Case& c : cases) {
        RMMpegSystemIndex* index = nullptr;
        RMMpegSystemIndexCreator* creator = nullptr;
        ASSERT_EQ(RMMpegSystemIndex_create(&index), RM_OK);
        ASSERT_EQ(RMMpegSystemIndexCreator_init(index, c.packetSize, &creator), RM_OK);
        ASSERT_EQ(RMMpegSystemIndexCreator_set_pid(creator, 256, 0, RMMpegSystemIndexCodec_MPEG2), RM_OK);
        feed(creator, c.packetSize == 188 ? ts_ : ts192, c.piece);
        Entries want = keys_;
        // Moves ffprobe's offsets to the other packet size: 1880 is packet 10, which starts at
        // 1920 in the 192-byte form. The entry thus points at the time stamp before the packet.
        for (auto& k : want) k.second = k.second / 188 * c.packetSize;
        EXPECT_EQ(index_entries(index), want) << c.packetSize << " " << c.piece;
        EXPECT_EQ(RMMpegSystemIndex_get_demuxed_size(index), c.packetSize == 188 ? ts_.size() : ts192.size());
        RMMpegSystemIndexCreator_close(creator);
        RMMpegSystemIndex_close(index);
    }
    // Another PID or a codec whose key pictures look different: no entry.
    RMMpegSystemIndex* index = nullptr;
    RMMpegSystemIndexCreator* creator = nullptr;
    ASSERT_EQ(RMMpegSystemIndex_create(&index), RM_OK);
    ASSERT_EQ(RMMpegSystemIndexCreator_init(index, 188, &creator), RM_OK);
    EXPECT_EQ(RMMpegSystemIndexCreator_set_pid(creator, 256, 0, 33), RM_PARAMETER_OUT_OF_RANGE);
    // PID 257 carries the audio, so no key picture can be found there. The same creator is then
    // switched to the video PID with the wrong codec, and the index must still be empty after both
    // passes.
    ASSERT_EQ(RMMpegSystemIndexCreator_set_pid(creator, 257, 0, RMMpegSystemIndexCodec_MPEG2), RM_OK);
    feed(creator, ts_, 1316);
    ASSERT_EQ(RMMpegSystemIndexCreator_set_pid(creator, 256, 0, RMMpegSystemIndexCodec_H264), RM_OK);
    feed(creator, ts_, 1316);
    EXPECT_EQ(RMMpegSystemIndex_get_entry_count(index), 0u);
    EXPECT_EQ(RMMpegSystemIndexCreator_init(index, 204, &creator), RM_PARAMETER_OUT_OF_RANGE);
    RMMpegSystemIndexCreator_close(creator);
    RMMpegSystemIndex_close(index);
}

TEST_F(MpegIndex, IndexFileResumesWhereThePreviousRunStopped)
{
    std::string path = root_->path() + "/test.idx";
    // Half of a whole number of packets is a multiple of 94, so adding 100 lands either 100 or 6
    // bytes into a packet.
    size_t half = ts_.size() / 2 + 100;  // cut inside a packet
    {
        RMMpegSystemIndex* index = nullptr;
        RMMpegSystemIndexCreator* creator = nullptr;
        ASSERT_EQ(RMMpegSystemIndex_create_file(path.c_str(), &index), RM_OK);
        ASSERT_EQ(RMMpegSystemIndexCreator_init(index, 188, &creator), RM_OK);
        RMMpegSystemIndexCreator_set_pid(creator, 256, 0, RMMpegSystemIndexCodec_MPEG2);
        feed(creator, ts_.substr(0, half), 1316);
        RMMpegSystemIndexCreator_close(creator);
        RMMpegSystemIndex_close(index);
    }
    Entries before;
    for (auto& k : keys_) {
        // An entry belongs to the first run if its packet starts before the cut.
        if (k.second < half) before.push_back(k);
    }
    ASSERT_GE(before.size(), 3u);
    // After the close the file holds the 8-byte header and 16 bytes for each key frame found.
    EXPECT_EQ(ts_test::read_file(path).size(), 8 + 16 * before.size());

    RMMpegSystemIndex* index = nullptr;
    RMMpegSystemIndexCreator* creator = nullptr;
    ASSERT_EQ(RMMpegSystemIndex_create_file(path.c_str(), &index), RM_OK);
    RMuint64 offset = 0;
    ASSERT_EQ(RMMpegSystemIndex_load_partial_index(index, &offset), RM_OK);
    // The load drops the last entry and returns its offset as the place to go on from, since the
    // data after that picture may have been cut off.
    EXPECT_EQ(offset, before.back().second);  // the last picture is read again
    EXPECT_EQ(RMMpegSystemIndex_get_entry_count(index), before.size() - 1);
    ASSERT_EQ(RMMpegSystemIndexCreator_init(index, 188, &creator), RM_OK);
    RMMpegSystemIndexCreator_set_pid(creator, 256, 0, RMMpegSystemIndexCodec_MPEG2);
    // Feeding starts at the returned offset, which is also the start of a packet. The dropped
    // entry is found again there, so the result has neither a gap nor a duplicate.
    feed(creator, ts_, 1316, offset);
    EXPECT_EQ(index_entries(index), keys_);
    RMMpegSystemIndexCreator_close(creator);
    RMMpegSystemIndex_close(index);

    // The file now holds the whole index; a cut record at its end is ignored.
    std::string file = ts_test::read_file(path);
    EXPECT_EQ(file, index_file(keys_));
    // Five bytes are less than a 16-byte record. The load ignores them and still drops the last
    // full entry, as it does with an undamaged file.
    write_file(path, file + "12345");
    ASSERT_EQ(RMMpegSystemIndex_create_file(path.c_str(), &index), RM_OK);
    ASSERT_EQ(RMMpegSystemIndex_load_partial_index(index, &offset), RM_OK);
    EXPECT_EQ(offset, keys_.back().second);
    EXPECT_EQ(RMMpegSystemIndex_get_entry_count(index), keys_.size() - 1);
    RMMpegSystemIndex_close(index);
}

TEST_F(MpegIndex, LoadRefusesWhatIsNoIndexAndStartsItAfresh)
{
    std::string path = root_->path() + "/bad.idx";
    // The expected offset counts only where the load succeeds. In the last case the third offset
    // doesn't grow, so reading stops after two entries; the second is dropped as usual, which
    // leaves one entry and 376 as the place to resume.
    struct Case {
        const char* name;
        std::string bytes;
        RMstatus status;
        RMuint64 offset;
        RMuint32 entries;
    } cases[] = {
        {"empty", "", RM_ERROR, 0, 0},
        {"other magic", "RMSX" + index_file({{1, 188}}).substr(4), RM_ERROR, 0, 0},
        {"other version", "RMSI\x02" + index_file({{1, 188}}).substr(5), RM_ERROR, 0, 0},
        {"header only", index_file({}), RM_OK, 0, 0},
        {"offsets must grow", index_file({{1, 188}, {2, 376}, {3, 376}, {4, 564}}), RM_OK, 376, 1},
    };
    for (const Case& c : cases) {
        write_file(path, c.bytes);
        RMMpegSystemIndex* index = nullptr;
        ASSERT_EQ(RMMpegSystemIndex_create_file(path.c_str(), &index), RM_OK);
        RMuint64 offset = 99;
        EXPECT_EQ(RMMpegSystemIndex_load_partial_index(index, &offset), c.status) << c.name;
        if (c.status == RM_OK) {
            EXPECT_EQ(offset, c.offset) << c.name;
        }
        EXPECT_EQ(RMMpegSystemIndex_get_entry_count(index), c.entries) << c.name;
        // The load itself rewrites the file to match what it kept, as the index is still open
        // here. A refused or empty file shrinks or grows to the bare 8-byte header, and one kept
        // entry gives 24 bytes.
        EXPECT_EQ(ts_test::read_file(path).size(), 8u + 16u * c.entries) << c.name;
        RMMpegSystemIndex_close(index);
    }
    RMMpegSystemIndex* memoryOnly = nullptr;
    RMuint64 offset = 0;
    ASSERT_EQ(RMMpegSystemIndex_create(&memoryOnly), RM_OK);
    // An index created without a file has nothing to load from.
    EXPECT_EQ(RMMpegSystemIndex_load_partial_index(memoryOnly, &offset), RM_ERROR);
    RMMpegSystemIndex_close(memoryOnly);
}

TEST_F(MpegIndex, SeekAndLiteIndexTrickPlay)
{
    // Two runs of growing PTS: the stream restarts its clock at 5000.
    std::string path = root_->path() + "/seek.idx";
    // Offsets are ten packets apart. The load drops the sixth entry, so entries 0 to 2 form the
    // first run and 3 and 4 the second, which starts at 5640.
    write_file(path, index_file({{1000, 0}, {2000, 1880}, {3000, 3760}, {1000, 5640}, {2000, 7520}, {9, 9400}}));
    RMMpegSystemIndex* index = nullptr;
    RMuint64 offset = 0;
    ASSERT_EQ(RMMpegSystemIndex_create_file(path.c_str(), &index), RM_OK);
    ASSERT_EQ(RMMpegSystemIndex_load_partial_index(index, &offset), RM_OK);
    // A PTS can occur in both runs, and the file position decides between them. For 1500 the
    // candidates are entry 0 at offset 0 and entry 3 at 5640: position 6000 is nearer to entry 3,
    // position 1000 to entry 0.
    struct Case {
        RMuint64 pts, position;
        RMstatus status;
        RMuint32 entry;
    } cases[] = {
        {999, 0, RM_ERROR, 0},   // before every picture
        {1000, 0, RM_OK, 0},     // exactly the first
        {2999, 0, RM_OK, 1},     // the picture before
        {99999, 0, RM_OK, 2},    // past the first run's end, nearest the position
        {1500, 6000, RM_OK, 3},  // the second run near the file position
        {1500, 1000, RM_OK, 0}, {2500, 9000, RM_OK, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RMMpegSystemIndex_seek(index, c.pts, c.position), c.status) << c.pts;
        RMuint32 at = 99;
        if (c.status == RM_OK) {
            EXPECT_EQ(RMMpegSystemIndex_get_position(index, &at), RM_OK);
            EXPECT_EQ(at, c.entry) << c.pts;
        }
    }

    RMLiteIndex* lite = nullptr;
    ASSERT_EQ(RMLiteIndex_open(index, &lite), RM_OK);
    RMMpegSystemIndexEntry e = {};
    EXPECT_EQ(RMLiteIndex_next_iframe(lite, &e), RM_ERROR);  // trick play not started
    // 3500 lies past the first run, so near position 0 this selects entry 2 at offset 3760, where
    // both trick play runs below begin.
    ASSERT_EQ(RMMpegSystemIndex_seek(index, 3500, 0), RM_OK);
    ASSERT_EQ(RMLiteIndex_init_trickmode(lite, false), RM_OK);
    std::vector<RMuint64> offsets;
    while (RMLiteIndex_next_iframe(lite, &e) == RM_OK) offsets.push_back(e.offset);
    // Backward play returns the current picture first and ends after entry 0.
    EXPECT_EQ(offsets, (std::vector<RMuint64>{3760, 1880, 0}));
    // Starts again from the entry that was sought, not from where the backward run ended, so trick
    // play hasn't moved the index's own position.
    ASSERT_EQ(RMLiteIndex_init_trickmode(lite, true), RM_OK);
    offsets.clear();
    while (RMLiteIndex_next_iframe(lite, &e) == RM_OK) offsets.push_back(e.offset);
    // Forward play follows the order of the file: it goes on from PTS 3000 to 1000 across the
    // restart of the clock.
    EXPECT_EQ(offsets, (std::vector<RMuint64>{3760, 5640, 7520}));
    // The lite index was opened on the full one and is closed before it.
    RMLiteIndex_close(lite);
    RMMpegSystemIndex_close(index);
}

}  // namespace

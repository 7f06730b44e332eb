// The demultiplexer on a real ffmpeg transport stream and on hand-made PSI.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/media_sdk/demux_receive.h"
#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sections a PSI output handed out.
RMstatus collect(RMuint8* p, RMuint32 n, RMuint8*, RMuint32, void* ctx)
{
    // Copies the bytes, so a test can look at them after the callback has returned. The context
    // must point to a vector of Bytes, which output() sets up together with this callback.
    static_cast<std::vector<Bytes>*>(ctx)->push_back(Bytes(p, p + n));
    return RM_OK;
}

// Gives each test its own RUA instance, demux task and send pool, plus helpers that open PID
// entries, outputs and section filters on that task. Data goes in through send(), which also
// drains the outputs, so a test can check its sinks as soon as send() returns.
class DemuxTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // The simulator's state is global, so it is reset before anything is opened. Each open
        // below needs the handle made by an earlier one, hence the ASSERTs that stop at the first
        // failure.
        media_sdk_sim::reset();
        ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
        ASSERT_EQ(DCCOpenDemuxTask(rua_, &task_), RM_OK);
        ASSERT_EQ(RUAOpenPool(rua_, DCCGetDemuxTaskModuleId(task_), 1, 12, RUA_POOL_DIRECTION_SEND, &pool_), RM_OK);
    }
    void TearDown() override
    {
        // Closes in the reverse order of SetUp, since the pool was opened for the task's module
        // and the task on the RUA instance.
        RUAClosePool(pool_);
        DCCCloseDemuxTask(task_);
        RUADestroyInstance(rua_);
    }

    // Sends bytes through RUASendData in pieces.
    void send(const uint8_t* data, size_t size, size_t piece = 1484)
    {
        // One buffer serves for the whole transfer. It may be overwritten with the next piece
        // because the loop below drains the outputs after each RUASendData. A piece must fit into
        // a pool buffer, as nothing here checks it.
        RMuint8* buf = nullptr;
        ASSERT_EQ(RUAGetBuffer(pool_, &buf, 0), RM_OK);
        for (size_t off = 0; off < size; off += piece) {
            // The last piece may be shorter: 571 bytes in pieces of 100 go out as five of 100 and
            // one of 71.
            size_t n = std::min(piece, size - off);
            memcpy(buf, data + off, n);
            ASSERT_EQ(
                RUASendData(rua_, DCCGetDemuxTaskModuleId(task_), pool_, buf, static_cast<RMuint32>(n), nullptr, 0),
                RM_OK);
            // The outputs hold what they took until asked for it.
            while (DCCReceiveDataFromDemuxOutput(task_) == RM_PENDING) {
            }
        }
        RUAReleaseBuffer(pool_, buf);
    }
    void send(const Bytes& b, size_t piece = 1484) { send(b.data(), b.size(), piece); }

    // Opens an enabled entry for the PID. Asking twice for the same PID gives the same entry with
    // one more reference. EXPECT is used because a gtest ASSERT can't stand in a function that
    // returns a value.
    DCCDemuxTaskPidEntry* pid(RMuint16 value)
    {
        DCCDemuxTaskPidEntryProfile p = {};
        p.pid = value;
        p.flags = 6;
        p.enable = true;
        DCCDemuxTaskPidEntry* e = nullptr;
        EXPECT_EQ(DCCOpenPidEntry(task_, &p, &e), RM_OK);
        return e;
    }
    // With a sink the output calls collect() for what it hands out; without one it has no
    // callback, as the decoder outputs below need none. Only the sink's address is passed on, so
    // the vector must outlive the output's last delivery.
    DCCDemuxOutput* output(RMuint32 kind, RMuint32 type, std::vector<Bytes>* sink = nullptr)
    {
        DCCDemuxOutputProfile p = {};
        p.kind = kind;
        p.data_type = type;
        p.pCallback = sink != nullptr ? collect : nullptr;
        p.pContext = sink;
        DCCDemuxOutput* o = nullptr;
        EXPECT_EQ(DCCOpenDemuxOutput(task_, &p, &o), RM_OK);
        return o;
    }
    DCCSectionEntry* table_filter(DCCDemuxOutput* out, RMuint8 tableId)
    {
        DCCSectionEntryProfile p = {};
        p.match.expand_link_index = p.match.and_link_index = 0xFF;
        // Mask and mode both 0xFF on byte 0 ask for a table id equal to comp. The other mask bytes
        // stay zero, so the rest of the section doesn't matter to the filter.
        p.match.mask[0] = p.match.mode[0] = 0xFF;
        p.match.comp[0] = tableId;
        DCCSectionEntry* s = nullptr;
        EXPECT_EQ(DCCOpenSectionEntry(task_, &p, &s), RM_OK);
        // The entry filters nothing until it is connected to an output, and the output gets
        // nothing until it is connected to a PID entry, which is left to the test.
        EXPECT_EQ(DCCConnectSectionEntryToOutput(s, out), RM_OK);
        return s;
    }

    RUA* rua_ = nullptr;
    DCCDemuxTask* task_ = nullptr;
    RUABufferPool* pool_ = nullptr;
};

TEST_F(DemuxTest, FfmpegStreamGivesItsElementaryStreamsByteForByte)
{
    TempBoardRoot root;
    ASSERT_TRUE(ts_test::make_stream(root.path()));
    std::string ts = ts_test::read_file(root.path() + "/test.ts");

    std::vector<Bytes> pats, pmts;
    // The PAT travels on PID 0 with table id 0x00. The PMT has table id 0x02, and its PID 4096 is
    // fixed here in advance and confirmed from the parsed PAT further down.
    DCCDemuxOutput* patOut = output(DCCDemuxOutput_data, EMhwlibDataType_PSI, &pats);
    table_filter(patOut, 0x00);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(patOut, pid(0)), RM_OK);
    DCCDemuxOutput* pmtOut = output(DCCDemuxOutput_data, EMhwlibDataType_PSI, &pmts);
    table_filter(pmtOut, 0x02);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(pmtOut, pid(4096)), RM_OK);
    // Decoder outputs have no sink here; their payload is read back from one .es file per PID
    // under the board root. They must be connected before the stream is sent, or its start would
    // be missing from the comparison.
    DCCDemuxOutput* video = output(DCCDemuxOutput_decoder, EMhwlibDataType_VideoPayloadWithPTS);
    DCCDemuxOutput* audio = output(DCCDemuxOutput_decoder, EMhwlibDataType_AudioPayloadWithPTS);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(video, pid(256)), RM_OK);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(audio, pid(257)), RM_OK);
    send(reinterpret_cast<const uint8_t*>(ts.data()), ts.size());

    std::string v = ts_test::read_file(root.at("/run/demux0_pid256.es"));
    std::string a = ts_test::read_file(root.at("/run/demux0_pid257.es"));
    std::string vRef = ts_test::read_file(root.path() + "/v.ref");
    std::string aRef = ts_test::read_file(root.path() + "/a.ref");
    // Guards the comparison below: two files that are missing or empty would also compare equal.
    ASSERT_GT(vRef.size(), 10000u);
    ASSERT_GT(aRef.size(), 10000u);
    // Compared with EXPECT_TRUE so that a mismatch prints the two sizes and not the binary
    // contents.
    EXPECT_TRUE(v == vRef) << v.size() << " vs " << vRef.size();
    EXPECT_TRUE(a == aRef) << a.size() << " vs " << aRef.size();

    RMuint64 bytes = 0, pts = 0;
    RMbool hasPts = false;
    ASSERT_EQ(DCCGetDemuxOutputCounters(video, &bytes, &pts, &hasPts), RM_OK);
    // The counter covers elementary stream bytes only, without packet or PES headers, so it equals
    // the size of the reference file.
    EXPECT_EQ(bytes, vRef.size());
    EXPECT_TRUE(hasPts);
    // PTS counts at 90 kHz, so the bound is 810000 ticks, or 9 seconds.
    EXPECT_GT(pts, 9u * 90000u);  // the last picture lies near the end of 10 s
    RMuint64 pcr = 0;
    EXPECT_TRUE(DCCGetDemuxLastPCR(task_, &pcr));
    EXPECT_GT(pcr, 0u);

    ASSERT_FALSE(pats.empty());
    DCCPATInfoType pat;
    // The collected section is whole, from table id to CRC, and goes to the parser as it was
    // delivered.
    ASSERT_EQ(DCCParsePATSection(pats[0].data(), static_cast<RMuint32>(pats[0].size()), &pat), RM_OK);
    ASSERT_EQ(pat.count, 1u);
    EXPECT_EQ(pat.program_number[0], 1);
    EXPECT_EQ(pat.program_map_pid[0], 4096);

    ASSERT_FALSE(pmts.empty());
    auto pmt = std::make_unique<DCCPMTInfoType>();
    ASSERT_EQ(DCCParsePMTSection(pmts[0].data(), static_cast<RMuint32>(pmts[0].size()), pmt.get()), RM_OK);
    EXPECT_EQ(pmt->program_number, 1);
    EXPECT_EQ(pmt->pcr_pid, 256);
    ASSERT_EQ(pmt->count, 2u);
    // Streams are expected in the order of the PMT: first the video PID 256 with type 0x02 (MPEG-2
    // video), then the audio PID 257 with type 0x03 (MPEG-1 audio).
    EXPECT_EQ(pmt->stream[0].elementary_pid, 256);
    EXPECT_EQ(pmt->stream[0].stream_type, 0x02);
    EXPECT_EQ(DCCGetStreamKind(&pmt->stream[0]), DCCStreamKind_video);
    EXPECT_EQ(pmt->stream[1].elementary_pid, 257);
    EXPECT_EQ(pmt->stream[1].stream_type, 0x03);
    EXPECT_EQ(DCCGetStreamKind(&pmt->stream[1]), DCCStreamKind_audio);
}

TEST_F(DemuxTest, AnyPieceSizeGivesTheSameStream)
{
    TempBoardRoot root;
    ASSERT_TRUE(ts_test::make_stream(root.path(), 1));
    std::string ts = ts_test::read_file(root.path() + "/test.ts");
    // 187 and 189 miss the packet size by one, so the cut moves through the packet by one byte
    // each time. 1316 is seven whole packets, and 1 splits even the headers.
    for (size_t piece : {1u, 187u, 189u, 1316u}) {
        std::vector<Bytes> es;
        DCCDemuxOutput* out = output(DCCDemuxOutput_data, EMhwlibDataType_AudioPayloadWithPTS, &es);
        DCCDemuxTaskPidEntry* e = pid(257);
        ASSERT_EQ(DCCConnectOutputToPIDEntry(out, e), RM_OK);
        send(reinterpret_cast<const uint8_t*>(ts.data()), ts.size(), piece);
        std::string got;
        // How the payload is divided among callbacks may differ with the piece size, so only the
        // joined bytes are compared.
        for (auto& b : es) got.append(b.begin(), b.end());
        EXPECT_TRUE(got == ts_test::read_file(root.path() + "/a.ref")) << "piece " << piece;
        // Both are closed within the round because es is destroyed at its end. An output left open
        // would write into a dead vector when the next round sends PID 257 again.
        DCCCloseDemuxOutput(out);
        DCCClosePidEntry(e);
    }
}

TEST_F(DemuxTest, SectionFilterCrcAndResync)
{
    std::vector<Bytes> got;
    DCCDemuxOutput* out = output(DCCDemuxOutput_data, EMhwlibDataType_PSI, &got);
    DCCSectionEntry* filter = table_filter(out, 0x00);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(out, pid(0)), RM_OK);
    Bytes v1 = ts_test::psi_packet(0, ts_test::pat_section(1, {{1, 4096}}));
    Bytes v2 = ts_test::psi_packet(0, ts_test::pat_section(2, {{1, 4097}}));

    // Without a version filter repeats pass.
    send(v1);
    send(v1);
    EXPECT_EQ(got.size(), 2u);

    // New version only: mask 0x3F, mode 0xC0 on byte 5, comp = current version byte.
    DCCSectionEntryProfile p = {};
    // The new profile replaces the old one, so the table id must be asked for again. comp[0] stays
    // 0, which is the PAT's table id.
    p.match.mask[0] = p.match.mode[0] = 0xFF;
    p.match.mask[5] = 0x3F;
    // Mode bits that are 0 under the mask turn the test round: the section passes only if the
    // masked bits differ from comp. Mode 0xC0 has no bit in common with mask 0x3F, so the six low
    // bits of byte 5 are compared this way.
    p.match.mode[5] = 0xC0;
    // The section starts at packet byte 5, after the 4-byte header and the pointer field, so 5 + 5
    // is its version byte. With version 1 as comp, v1 is held back and v2 passes.
    p.match.comp[5] = v1[5 + 5] & 0x3F;
    ASSERT_EQ(DCCSetSectionEntry(filter, &p), RM_OK);
    got.clear();
    send(v1);
    EXPECT_TRUE(got.empty());
    send(v2);
    ASSERT_EQ(got.size(), 1u);
    // The version sits in bits 1 to 5 of the byte, hence the shift and the five-bit mask.
    EXPECT_EQ((got[0][5] >> 1) & 0x1F, 2);

    // A bad CRC is dropped.
    got.clear();
    Bytes bad = v2;
    // Flips a bit in section byte 9, the low byte of the program number. The version is still 2
    // and passes the filter, so only the CRC check can stop this section.
    bad[5 + 9] ^= 0x01;
    send(bad);
    EXPECT_TRUE(got.empty());

    // Junk (with false sync bytes) between packets, and a packet cut across pieces.
    got.clear();
    Bytes stream = v2;
    Bytes junk = {0x00, 0x47, 0x12, 0x47, 0x99, 0x47, 0x00};
    // The junk shifts the packet grid by 7 bytes: the packets start at 0, 195 and 383, and the
    // false sync bytes lie at 189, 191 and 193.
    stream.insert(stream.end(), junk.begin(), junk.end());
    stream.insert(stream.end(), v2.begin(), v2.end());
    stream.insert(stream.end(), v2.begin(), v2.end());
    // Cuts at 100, 200, 300, 400 and 500 split each of the three packets. All three sections have
    // version 2, which the filter lets pass every time.
    send(stream, 100);
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(DemuxTest, SectionSpanningPacketsAndSharedPidEntry)
{
    std::vector<Bytes> got;
    DCCDemuxOutput* out = output(DCCDemuxOutput_data, EMhwlibDataType_PSI, &got);
    DCCDemuxTaskPidEntry* a = pid(0x100);
    DCCDemuxTaskPidEntry* b = pid(0x100);
    EXPECT_EQ(a, b);  // one shared entry
    ASSERT_EQ(DCCConnectOutputToPIDEntry(out, a), RM_OK);
    // The output stays connected through the reference still held in a, so the section below must
    // arrive although the entry was closed once.
    ASSERT_EQ(DCCClosePidEntry(b), RM_OK);  // one reference left

    std::vector<std::pair<uint16_t, uint16_t>> programs;
    for (uint16_t i = 1; i <= 60; ++i) programs.push_back({i, static_cast<uint16_t>(0x200 + i)});
    // 8 bytes of header, 60 programs of 4 bytes and 4 bytes of CRC make 252.
    Bytes sec = ts_test::pat_section(0, programs);  // 252 bytes: two packets
    Bytes p1 = ts_test::psi_packet(0x100, sec);
    Bytes p2(188, 0xFF);
    p2[0] = 0x47;
    // The start indicator is clear, since this packet only continues a section, and it therefore
    // has no pointer field. The low bits and the next byte give PID 0x100; 0x11 means payload only
    // with continuity counter 1.
    p2[1] = 0x01;
    p2[2] = 0x00;
    p2[3] = 0x11;
    // The first packet holds 188 - 5 = 183 bytes of the section. The remaining 69 follow the
    // 4-byte header here, and the 0xFF fill after them is stuffing.
    std::copy(sec.begin() + 183, sec.end(), p2.begin() + 4);
    send(p1);
    send(p2);
    // One delivery for two packets: the section is handed out whole. No section entry is connected
    // to this output, so sections reach it unfiltered.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == sec);
    ASSERT_EQ(DCCClosePidEntry(a), RM_OK);
}

// A section callback that closes its PID entry and output, as a program change does.
struct Closer {
    DCCDemuxTaskPidEntry* entry;
    DCCDemuxOutput* output;
    int calls;
};
// Counts the call and then closes both handles that led to it. After that the demultiplexer may
// neither use them nor call back again, though more sections are waiting.
RMstatus close_all(RMuint8*, RMuint32, RMuint8*, RMuint32, void* ctx)
{
    auto* c = static_cast<Closer*>(ctx);
    ++c->calls;
    DCCClosePidEntry(c->entry);
    DCCCloseDemuxOutput(c->output);
    return RM_OK;
}

TEST_F(DemuxTest, CallbackMayCloseItsEntryAndOutput)
{
    // The output is still null here because its profile needs the address of c first.
    // DCCOpenDemuxOutput fills it in, well before the callback can read it.
    Closer c = {pid(0), nullptr, 0};
    DCCDemuxOutputProfile p = {};
    p.kind = DCCDemuxOutput_data;
    p.data_type = EMhwlibDataType_PSI;
    p.pCallback = close_all;
    p.pContext = &c;
    ASSERT_EQ(DCCOpenDemuxOutput(task_, &p, &c.output), RM_OK);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(c.output, c.entry), RM_OK);
    // Two sections in one packet, then another packet: only the first is delivered.
    Bytes sec = ts_test::pat_section(0, {{1, 4096}});
    Bytes two = sec;
    // Each section is 16 bytes long, so both fit into the 183 bytes that one packet has for them.
    two.insert(two.end(), sec.begin(), sec.end());
    Bytes stream = ts_test::psi_packet(0, two);
    Bytes more = ts_test::psi_packet(0, sec);
    stream.insert(stream.end(), more.begin(), more.end());
    send(stream);
    // Three sections were sent. The first call closes the output while send() drains it, and the
    // other two must be dropped.
    EXPECT_EQ(c.calls, 1);
}

TEST_F(DemuxTest, DataFromRuaSendDataWaitsOnTheOutputsUntilAsked)
{
    std::vector<Bytes> pats;
    DCCDemuxOutput* patOut = output(DCCDemuxOutput_data, EMhwlibDataType_PSI, &pats);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(patOut, pid(0)), RM_OK);
    constexpr RMuint32 decoder = EMHWLIB_MODULE(VideoDecoder, 0);
    DCCDemuxOutputProfile vp = {};
    vp.kind = DCCDemuxOutput_decoder;
    vp.data_type = EMhwlibDataType_VideoPayloadWithPTS;
    // Ties the output to the decoder module, which is where the FIFO level and the new picture
    // event are read below. The output() helper doesn't set this, so the output is opened by hand.
    vp.consumer_module_id = decoder;
    DCCDemuxOutput* video = nullptr;
    ASSERT_EQ(DCCOpenDemuxOutput(task_, &vp, &video), RM_OK);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(video, pid(0x100)), RM_OK);
    const RUAEvent ready = {DCCGetDemuxTaskModuleId(task_), RMDemuxTaskEvent_OutputDataReady};
    const RUAEvent picture = {decoder, RMVideoDecoderEvent_NewPicture};
    RUAResetEvent(rua_, &ready);  // events outlive a test
    RUAResetEvent(rua_, &picture);
    // A timeout of 0 makes this a poll: it reports whether the event is set without waiting for
    // it.
    auto is_set = [this](const RUAEvent& e) { return RUAWaitForMultipleEvents(rua_, &e, 1, 0, nullptr) == RM_OK; };
    auto fifo = [this] {
        DataFIFOInfo info = {};
        EXPECT_EQ(RUAGetProperty(rua_, decoder, RMGenericPropertyID_DataFIFOInfo, &info, sizeof info), RM_OK);
        return info.Readable;
    };
    Bytes pat = ts_test::psi_packet(0, ts_test::pat_section(0, {{1, 0x1000}}));
    Bytes stream = pat;
    Bytes pes = ts_test::video_pes_packet(0x100);
    stream.insert(stream.end(), pes.begin(), pes.end());
    RMuint8* buf = nullptr;
    ASSERT_EQ(RUAGetBuffer(pool_, &buf, 0), RM_OK);
    // Unlike send(), this doesn't drain the outputs, so the state between feeding and asking can
    // be checked.
    auto send_held = [&](const Bytes& b) {
        memcpy(buf, b.data(), b.size());
        ASSERT_EQ(RUASendData(rua_, ready.ModuleID, pool_, buf, static_cast<RMuint32>(b.size()), nullptr, 0), RM_OK);
    };

    // The section waits with the data-ready event set; the decoder took its
    // bytes at once and saw a new picture.
    send_held(stream);
    EXPECT_TRUE(pats.empty());
    EXPECT_TRUE(is_set(ready));
    EXPECT_TRUE(is_set(picture));
    // A 188-byte packet less its 4-byte header and a 14-byte PES header with a PTS leaves 170
    // bytes of payload.
    EXPECT_EQ(fifo(), 170u);
    EXPECT_EQ(DCCReceiveDataFromDemuxOutput(task_), RM_OK);
    EXPECT_EQ(pats.size(), 1u);
    EXPECT_FALSE(is_set(ready));

    // Data fed to the task directly is handed out at once.
    DCCDemuxTaskSendData(task_, pat.data(), static_cast<RMuint32>(pat.size()));
    // The count grows without a call to DCCReceiveDataFromDemuxOutput; only data that comes
    // through RUASendData is held back.
    EXPECT_EQ(pats.size(), 2u);

    // Stopping the task empties the FIFO and drops what is held.
    send_held(pat);
    ASSERT_EQ(DCCStopDemuxTask(task_), RM_OK);
    EXPECT_EQ(fifo(), 0u);
    EXPECT_FALSE(is_set(ready));
    // RM_OK and an unchanged count show that the section sent just before the stop is gone and
    // isn't delivered late.
    EXPECT_EQ(DCCReceiveDataFromDemuxOutput(task_), RM_OK);
    EXPECT_EQ(pats.size(), 2u);
    RUAReleaseBuffer(pool_, buf);
}

TEST(DemuxParsers, TablesAreCappedAndMalformedSectionsRefused)
{
    std::vector<std::pair<uint16_t, uint16_t>> programs;
    // 76 programs are one more than DCCPATInfoType takes. The parser refuses the whole table and
    // doesn't cut it short, and the 7 set beforehand shows that it leaves the result alone.
    for (uint16_t i = 1; i <= 76; ++i) programs.push_back({i, static_cast<uint16_t>(0x100 + i)});
    Bytes big = ts_test::pat_section(0, programs);
    DCCPATInfoType pat = {};
    pat.count = 7;
    EXPECT_EQ(DCCParsePATSection(big.data(), static_cast<RMuint32>(big.size()), &pat), RM_PARAMETER_OUT_OF_RANGE);
    EXPECT_EQ(pat.count, 7u);  // untouched
    // With one program fewer the table is exactly full at 75 and must be accepted.
    programs.pop_back();
    Bytes full = ts_test::pat_section(0, programs);
    EXPECT_EQ(DCCParsePATSection(full.data(), static_cast<RMuint32>(full.size()), &pat), RM_OK);
    EXPECT_EQ(pat.count, 75u);

    // PMT: 101 streams, then an ES info length running past the section.
    Bytes body = {0xE1, 0x00, 0xF0, 0x00};
    // Each stream takes 5 bytes: type 0x02, PID 0x100 + i and an info length of 0. The entries are
    // well formed, so it is their number that gets the section refused.
    for (int i = 0; i < 101; ++i) {
        Bytes es = {0x02, static_cast<uint8_t>(0xE1), static_cast<uint8_t>(i), 0xF0, 0x00};
        body.insert(body.end(), es.begin(), es.end());
    }
    auto pmt = std::make_unique<DCCPMTInfoType>();
    Bytes many = ts_test::section(0x02, 1, 0, body);
    EXPECT_EQ(DCCParsePMTSection(many.data(), static_cast<RMuint32>(many.size()), pmt.get()),
              RM_PARAMETER_OUT_OF_RANGE);
    // The last two bytes announce 0x40 = 64 bytes of ES info, but only the CRC follows.
    Bytes overrun = ts_test::section(0x02, 1, 0, {0xE1, 0x00, 0xF0, 0x00, 0x02, 0xE1, 0x00, 0xF0, 0x40});
    EXPECT_EQ(DCCParsePMTSection(overrun.data(), static_cast<RMuint32>(overrun.size()), pmt.get()), RM_ERROR);
    // Table id 0x02 marks a PMT, which the PAT parser must not accept.
    Bytes wrongTable = ts_test::section(0x02, 1, 0, {});
    EXPECT_EQ(DCCParsePATSection(wrongTable.data(), static_cast<RMuint32>(wrongTable.size()), &pat), RM_ERROR);
    // 11 bytes are less than the 8-byte header and 4-byte CRC of even an empty PAT, and far less
    // than the length this section states.
    EXPECT_EQ(DCCParsePATSection(big.data(), 11, &pat), RM_ERROR);
}

}  // namespace

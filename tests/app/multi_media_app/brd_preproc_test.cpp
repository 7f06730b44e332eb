// Pre-processing of broadcast datagrams: headers, descriptions, gain, relay.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/multi_media_app/brd_receiver.h"
#include "tests/app/multi_media_app/brd_fixture.h"

namespace {

const std::string kLesson = "\xE8\xAF\xAD\xE6\x96\x87\xE8\xAF\xBE";    // 语文课
// The GB2312 names are written as upper-case hex because that is the form in which BrdCalls
// records them. The nine UTF-8 bytes of the lesson name become six.
const std::string kLessonGb = "D3EFCEC4BFCE";                          // GB2312
const std::string kFile = "\xE7\xAC\xAC\xE4\xB8\x80\xE8\xAF\xBE.mp3";  // 第一课.mp3
const std::string kFileGb = "B5DAD2BBBFCE2E6D7033";

// The decoder, session record, video rate, queue and hooks are globals shared with the receiver,
// so each test starts by resetting them and ends by emptying what was recorded.
class BrdPreprocTest : public testing::Test {
   protected:
    void SetUp() override
    {
        VosInit();
        MgmrQueue::open();
        BrdCalls::install();
        ClearBrdSessionInfo();
        // Released first, while the decoder still knows what it holds; clearing the structure
        // before that would lose it.
        BrdDecoderRelease();
        memset(&decoder, 0, sizeof decoder);
        // Zero is an ordinary gain, so after the memset the "not set" value has to be put in
        // separately. Tests that use gain 0 and expect no report set it to 0 themselves.
        decoder.gain = static_cast<int8_t>(BRD_GAIN_UNSET);
        VideoBitRate = 0;
    }
    void TearDown() override
    {
        BrdDecoderRelease();
        BrdCalls::take();
        MgmrQueue::take();
    }

    // Takes the datagram by value, so a flag cleared by the callback does not reach the test's own
    // copy. len can claim fewer bytes than the buffer holds.
    static int video(Bytes d, int len = -1, std::string* out = nullptr)
    {
        int hdr = 0;
        testing::internal::CaptureStdout();
        int rc = TarvoVideoPreProcCallBack(d.data(), len < 0 ? static_cast<int>(d.size()) : len, &hdr);
        std::string text = testing::internal::GetCapturedStdout();
        if (out != nullptr) *out = text;
        // The header size must be reported for refused datagrams too, so it is checked on every
        // call through this helper.
        EXPECT_EQ(hdr, 16);
        return rc;
    }

    struct AudioOut {
        int rc;
        int rate = -1;
        int frameSize = -1;
        std::string text;
        Bytes pcm;
    };
    // Takes a pointer, unlike video, for two reasons: the test can see changes the callback makes
    // in the buffer, and null stands for a lost datagram.
    static AudioOut audio(Bytes* d, int len = -1)
    {
        AudioOut o;
        // The fill value 0xEE makes untouched output visible, so silence has to be written by the
        // callback and cannot be leftover zeros.
        o.pcm.assign(BRD_PCM_BUF_LEN, 0xEE);
        testing::internal::CaptureStdout();
        o.rc = TarvoAudioPreProcCallBack(d != nullptr ? d->data() : nullptr,
                                         d == nullptr ? 0 : (len < 0 ? static_cast<int>(d->size()) : len), &o.rate,
                                         o.pcm.data(), -1, &o.frameSize);
        o.text = testing::internal::GetCapturedStdout();
        return o;
    }

    static Bytes video_data(const Bytes& ts, uint32_t reserved = 0, int8_t gain = 0)
    {
        BrdHeader h;
        h.flag = 0x47;
        // This sequence value marks video data; a datagram without it is not accepted as such.
        h.sequence = BRD_VIDEO_DATA_SEQUENCE;
        h.reserved = reserved;
        h.gain = gain;
        return brd_datagram(h, ts);
    }

    static Bytes descr_dgram(const Bytes& payload, uint32_t reserved = 0)
    {
        BrdHeader h;
        h.flag = BRD_FLAG_STREAM_DESCR;
        h.reserved = reserved;
        return brd_datagram(h, payload);
    }

    static stream_descr_info_t record()
    {
        stream_descr_info_t info;
        CopyBrdSessionInfo(&info);
        return info;
    }
};

TEST_F(BrdPreprocTest, VideoHeaderCases)
{
    // Matches the gain of the datagrams below, so none of them reports a change and the queue can
    // be expected empty at the end.
    decoder.gain = 0;
    Bytes ts(188, 0x47);
    Bytes plain = video_data(ts);
    plain[8] = 0xAD;  // sequence not the data mark
    EXPECT_EQ(video(plain), -1);

    Bytes almost = video_data(ts);
    // Bytes 1 to 3 must all be 0xA5 for byte 4 to count as a rate. With 0xA4 in the third the 7 is
    // ignored and the data is still accepted.
    almost[1] = 0xA5, almost[2] = 0xA5, almost[3] = 0xA4, almost[4] = 7;
    EXPECT_EQ(video(almost), 0);
    EXPECT_EQ(VideoBitRate, 0u);

    Bytes marked = video_data(ts);
    marked[1] = marked[2] = marked[3] = 0xA5;
    marked[4] = 5;
    std::string out;
    // The result is 1 when the rate differs from the stored one and 0 when it is the same. So 5
    // gives 1, a second 5 gives 0 and 6 gives 1 again.
    EXPECT_EQ(video(marked, -1, &out), 1);
    EXPECT_EQ(out, "change video rate:5\n");
    EXPECT_EQ(video(marked), 0);
    marked[4] = 6;
    EXPECT_EQ(video(marked), 1);
    EXPECT_EQ(VideoBitRate, 6u);

    // Shorter than its header: dropped without reading past the datagram.
    Bytes shortOne = video_data(ts);
    EXPECT_EQ(video(shortOne, 15), -1);
    int hdr = 0;
    // Called directly, since the helper always passes a place for the header size. A null pointer
    // for it or for the data is refused.
    EXPECT_EQ(TarvoVideoPreProcCallBack(shortOne.data(), 100, nullptr), -1);
    EXPECT_EQ(TarvoVideoPreProcCallBack(nullptr, 100, &hdr), -1);
    EXPECT_TRUE(MgmrQueue::take().empty());
}

TEST_F(BrdPreprocTest, VideoGainIsReportedOnChangeOnly)
{
    decoder.gain = 0;
    EXPECT_EQ(video(video_data(Bytes(188, 0x47), 0, 0)), 0);
    EXPECT_TRUE(MgmrQueue::take().empty());
    EXPECT_EQ(video(video_data(Bytes(188, 0x47), 0, -3)), 0);
    EXPECT_EQ(video(video_data(Bytes(188, 0x47), 0, -3)), 0);
    // Gain 0 equals the stored one and is not reported. The first -3 is, as its byte FD, and the
    // second finds it already stored.
    EXPECT_EQ(MgmrQueue::take(), std::vector<std::string>({"37:FD"}));
}

TEST_F(BrdPreprocTest, DescriptionsKeepTheSessionForPanelAndServer)
{
    const std::string publish = "publish 4096";
    // -1 means there is nothing to play. The description has been processed all the same, as the
    // recorded calls show.
    EXPECT_EQ(video(descr_dgram(brd_descr(0x1234, 1, kLesson, kFile))), -1);
    // The order is part of the check: session line, content line, then the state report. 4660 is
    // 0x1234 in decimal, and the names have been converted from UTF-8.
    EXPECT_EQ(BrdCalls::take(), std::vector<std::string>({"session 4660 " + kLessonGb, "content " + kFileGb, publish}));
    stream_descr_info_t info = record();
    EXPECT_EQ(info.sessId, 0x1234);
    EXPECT_EQ(info.fileIdx, 1);
    EXPECT_EQ(BrdCalls::hex(info.sessName, 6), kLessonGb);
    // The length shows that the converted name is terminated right after its six bytes.
    EXPECT_EQ(strlen(info.sessName), 6u);

    // The same description again: only the state report.
    EXPECT_EQ(video(descr_dgram(brd_descr(0x1234, 1, kLesson, kFile))), -1);
    EXPECT_EQ(BrdCalls::take(), std::vector<std::string>({publish}));

    // Next file of the session.
    EXPECT_EQ(video(descr_dgram(brd_descr(0x1234, 2, kLesson, "b.mp3"))), -1);
    EXPECT_EQ(BrdCalls::take(), std::vector<std::string>({"content 622E6D7033", publish}));

    // A new session name under the same id: both lines, the file kept.
    EXPECT_EQ(video(descr_dgram(brd_descr(0x1234, 2, "abc", "b.mp3"))), -1);
    EXPECT_EQ(BrdCalls::take(), std::vector<std::string>({"session 4660 616263", "content 622E6D7033", publish}));

    // A restart announcement changes nothing; a wrong type is refused.
    EXPECT_EQ(video(descr_dgram(brd_descr(0x9999, 0xFFFF, "x", "y"))), 1);
    EXPECT_EQ(ProcessStreamDescrInfo(brd_descr(0x9999, 0xFFFF, "x", "y").data()), 1);
    std::string out;
    EXPECT_EQ(video(descr_dgram(brd_descr(0x9999, 3, "x", "y", 2)), -1, &out), -1);
    EXPECT_EQ(out, "info type is invalid\n");
    EXPECT_EQ(ProcessStreamDescrInfo(nullptr), -1);
    EXPECT_TRUE(BrdCalls::take().empty());
    // Session and file are still those of the last accepted description, after both the
    // announcement and the refused type.
    EXPECT_EQ(record().sessId, 0x1234);
    EXPECT_EQ(record().fileIdx, 2);
}

TEST_F(BrdPreprocTest, ShortDescriptionReadsZerosNotStaleBytes)
{
    // The receive buffer still holds an older, longer datagram behind this one.
    Bytes buf(1500, 'X');
    const Bytes d = descr_dgram(brd_descr(0x0101, 1, "abcdefgh", "file"));
    // 32 bytes: the header, the 12 bytes in front of the session name and "abcd". The file name at
    // payload offset 140 lies wholly behind the cut.
    const int len = 16 + 12 + 4;  // cut after four bytes of the session name
    std::copy(d.begin(), d.begin() + len, buf.begin());
    // The buffer really is 1500 bytes long and full of X, so reading beyond len would put an X
    // into one of the names.
    EXPECT_EQ(video(buf, len), -1);
    const stream_descr_info_t info = record();
    EXPECT_STREQ(info.sessName, "abcd");
    EXPECT_STREQ(info.fileName, "");

    // The audio callback reads the description within its dat_len.
    ClearBrdSessionInfo();
    Bytes a(buf.begin(), buf.begin() + len);
    // The length field has to agree with the shortened datagram, so it is rewritten to 16, low
    // byte first. Its old value of 266 did not match the 32 bytes received.
    a[6] = static_cast<uint8_t>(len - 16);
    a[7] = 0;
    AudioOut o = audio(&a);
    EXPECT_EQ(o.rc, -1);
    EXPECT_STREQ(record().sessName, "abcd");
    EXPECT_STREQ(record().fileName, "");
}

TEST_F(BrdPreprocTest, AudioHeaderCases)
{
    struct Case {
        const char* what;
        BrdHeader h;
        size_t payload;
        int revlen;  // -1: the datagram's length
        int want;
        const char* text;  // expected in the output ("" for none)
    };
    // Builds a default header and lets the given function change it, so each row names just what
    // differs from a valid datagram.
    auto hdr = [](auto f) {
        BrdHeader h;
        f(h);
        return h;
    };
    // A raw frame must have exactly the size its header implies: 256 samples, 2 channels and 2
    // bytes each make 1024. That is why 1000 is refused. The row with 4090 payload bytes is 4106
    // with its header and so passes the limit of 4096.
    const Case cases[] = {
        {"raw 256 samples", {}, 1024, -1, 1024, ""},
        {"raw frame of another size is refused after the copy", {}, 1000, -1, -1, ""},
        {"length matches dat_len (100 = 84 + 16)", {}, 84, -1, -1, ""},
        {"length does not match dat_len", hdr([](BrdHeader& h) { h.datLen = 80; }), 84, -1, -1,
         "len:100 is invalid, data_len:80\n"},
        {"frame size 11", hdr([](BrdHeader& h) { h.frameSize = 11; }), 1024, -1, -1, ""},
        {"rate index 0", hdr([](BrdHeader& h) { h.rate = 0; }), 1024, -1, -1, ""},
        {"rate index 7", hdr([](BrdHeader& h) { h.rate = 7; }), 1024, -1, -1, ""},
        {"mono", hdr([](BrdHeader& h) { h.channels = 1; }), 1024, -1, -1, ""},
        {"coding 2", hdr([](BrdHeader& h) { h.coding = 2; }), 1024, -1, -1, ""},
        {"flag 11", hdr([](BrdHeader& h) { h.flag = 11; }), 1024, -1, -1, ""},
        {"longer than 4096", {}, 4090, -1, -1, ""},
        {"shorter than the header", {}, 1024, 15, -1, "len:15 is invalid"},
        {"CELT without a decoder library", hdr([](BrdHeader& h) { h.coding = BRD_CODING_CELT; }), 100, -1, -1,
         "Error:  CELT frames cannot be decoded: this build has no CELT library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid row leaves a decoder behind. Starting each row without one keeps the results
        // independent of their order.
        BrdDecoderRelease();
        memset(&decoder, 0, sizeof decoder);
        decoder.gain = static_cast<int8_t>(BRD_GAIN_UNSET);
        Bytes payload(c.payload);
        // A changing pattern, so that a copy starting at the wrong offset, such as inside the
        // header, would not compare equal.
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
        Bytes d = brd_datagram(c.h, payload);
        AudioOut o = audio(&d, c.revlen);
        EXPECT_EQ(o.rc, c.want);
        if (*c.text != 0) {
            EXPECT_NE(o.text.find(c.text), std::string::npos) << o.text;
        } else {
            // Some rows are refused quietly, so the result alone is not enough: no "invalid"
            // message may appear for them.
            EXPECT_EQ(o.text.find("invalid"), std::string::npos) << o.text;
        }
        if (c.want > 0) {
            EXPECT_EQ(o.rate, 48000);
            EXPECT_EQ(o.frameSize, 8);
            EXPECT_TRUE(std::equal(payload.begin(), payload.end(), o.pcm.begin()));
        }
    }
}

TEST_F(BrdPreprocTest, AudioDecoderRateGainAndConcealment)
{
    // No decoder yet: nothing to conceal.
    EXPECT_EQ(audio(nullptr).rc, -1);

    BrdHeader h;
    h.rate = 5;
    h.frameSize = 9;
    Bytes d = brd_datagram(h, Bytes(2048, 1));
    AudioOut o = audio(&d);
    // Frame size 9 is 512 samples, and 512 times 4 bytes is 2048. Rate index 5 is 44100 Hz.
    EXPECT_EQ(o.rc, 2048);
    EXPECT_EQ(o.rate, 44100);
    EXPECT_EQ(o.frameSize, 9);
    // Gain -64 at the first datagram of a cycle is not reported.
    EXPECT_TRUE(MgmrQueue::take().empty());
    EXPECT_EQ(BrdCalls::take(), std::vector<std::string>({"reset switch count"}));

    // A lost frame is silence of the current frame size.
    o = audio(nullptr);
    // The size comes from the last valid datagram, and the zeros must replace the helper's 0xEE
    // fill.
    EXPECT_EQ(o.rc, 2048);
    EXPECT_TRUE(std::all_of(o.pcm.begin(), o.pcm.begin() + 2048, [](uint8_t b) { return b == 0; }));

    // A rate change makes a new decoder; the gain change is reported once.
    h.rate = 6;
    h.frameSize = 10;
    h.gain = 4;
    d = brd_datagram(h, Bytes(4096 - 16, 2));
    // Frame size 10 is 1024 samples or 4096 bytes, which with the header would exceed the datagram
    // limit. These 4080 bytes are the most that fit, so the frame is refused, but only after the
    // new format and gain have been taken over, as the next checks show.
    EXPECT_EQ(audio(&d).rc, -1);  // 4080 bytes of raw PCM: not a whole frame
    EXPECT_EQ(decoder.sample_rate, 6);
    EXPECT_EQ(decoder.frame_size, 10);
    EXPECT_EQ(MgmrQueue::take(), std::vector<std::string>({"37:04"}));
    d = brd_datagram(h, Bytes(4096 - 16, 2));
    o = audio(&d);
    EXPECT_EQ(o.rate, 48000);
    // The same gain a second time is not a change, even though the frame before it was refused.
    EXPECT_TRUE(MgmrQueue::take().empty());

    // A description gives the rate of the decoder in use.
    Bytes descr = descr_dgram(brd_descr(7, 1, "a", "b"));
    o = audio(&descr);
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.rate, 48000);

    // An invalid format leaves the decoder as it was.
    h.frameSize = 7;
    d = brd_datagram(h, Bytes(512, 0));
    EXPECT_EQ(audio(&d).rc, -1);
    // The format is tested before the decoder is touched, so the bad frame size 7 does not replace
    // the 10 in use.
    EXPECT_EQ(decoder.frame_size, 10);
    EXPECT_EQ(decoder.snd_fd, 1);
}

// A UDP socket on loopback standing in for the session's group.
class RelayPeer {
   public:
    RelayPeer()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at zero, so the system picks a free one and parallel runs do not
        // collide. getsockname below finds out which.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof addr_;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr_), &n);
    }
    ~RelayPeer() { close(fd_); }
    const sockaddr_in& addr() const { return addr_; }
    int fd() const { return fd_; }
    // Datagrams that arrive within the wait.
    std::vector<Bytes> received(int waitMs = 200)
    {
        std::vector<Bytes> out;
        pollfd p = {fd_, POLLIN, 0};
        while (poll(&p, 1, waitMs) > 0) {
            // Larger than the longest datagram accepted, so a relayed one is never cut and can be
            // compared in full.
            Bytes b(5000);
            ssize_t n = recv(fd_, b.data(), b.size(), 0);
            if (n < 0) break;
            b.resize(static_cast<size_t>(n));
            out.push_back(b);
            // After the first arrival a shorter wait is enough, because the rest was sent at about
            // the same time. An empty result costs the full first wait.
            waitMs = 50;
        }
        return out;
    }

   private:
    int fd_;
    sockaddr_in addr_ = {};
};

TEST_F(BrdPreprocTest, RelayResendsFlaggedDatagramsOnceWithTheFlagCleared)
{
    RelayPeer peer;
    fwd_socket = socket(AF_INET, SOCK_DGRAM, 0);
    fwd_addr = peer.addr();
    video_fwd_socket = socket(AF_INET, SOCK_DGRAM, 0);
    // Both forward addresses point to the same peer, so one socket sees audio and video relays.
    // The test keeps them apart by reading between the steps.
    video_fwd_addr = peer.addr();

    BrdHeader h;
    h.reserved = 1;
    Bytes d = brd_datagram(h, Bytes(1024, 3));
    EXPECT_EQ(audio(&d).rc, 1024);
    EXPECT_EQ(d[12], 0);  // cleared in the caller's buffer too
    std::vector<Bytes> got = peer.received();
    ASSERT_EQ(got.size(), 1u);
    // d was changed by the callback, so this compares the relayed bytes with the cleared header. A
    // relay sent before the clearing would still carry the 1 and could be relayed again by the
    // next receiver.
    EXPECT_EQ(got[0], d);

    // A description is relayed although it yields nothing to play.
    Bytes descr = descr_dgram(brd_descr(7, 1, "a", "b"), 1);
    EXPECT_EQ(audio(&descr).rc, -1);
    EXPECT_EQ(peer.received().size(), 1u);

    // Flag 2 stays; a datagram refused by the header test is not relayed.
    h.reserved = 2;
    d = brd_datagram(h, Bytes(1024, 3));
    EXPECT_EQ(audio(&d).rc, 1024);
    h.reserved = 1;
    h.channels = 1;
    d = brd_datagram(h, Bytes(1024, 3));
    EXPECT_EQ(audio(&d).rc, -1);
    // Covers both datagrams: the one with flag 2 was played but not relayed, and the mono one had
    // the relay flag but failed the header test.
    EXPECT_TRUE(peer.received().empty());

    // Video: data and descriptions on the video forward socket.
    Bytes v = video_data(Bytes(188, 0x47), 1);
    EXPECT_EQ(video(v), 0);
    Bytes vd = descr_dgram(brd_descr(7, 0xFFFF, "a", "b"), 1);
    // A restart announcement returns 1 and not -1, and it is relayed all the same.
    EXPECT_EQ(video(vd), 1);
    got = peer.received();
    ASSERT_EQ(got.size(), 2u);
    // The video helper worked on a copy, so the flag in v is still 1 and is cleared here to get
    // the bytes expected at the peer.
    v[12] = 0;
    EXPECT_EQ(got[0], v);
    EXPECT_EQ(got[1][12], 0);

    // exchange takes the descriptor out of the global before it is closed, so later tests find -1
    // and not a number that may be reused.
    close(fwd_socket.exchange(-1));
    close(video_fwd_socket.exchange(-1));
}

TEST_F(BrdPreprocTest, FlushSocketDiscardsWhatWaits)
{
    RelayPeer peer;
    int tx = socket(AF_INET, SOCK_DGRAM, 0);
    for (int i = 0; i < 5; ++i) {
        sendto(tx, "abc", 3, 0, reinterpret_cast<const sockaddr*>(&peer.addr()), sizeof peer.addr());
    }
    // Gives the five datagrams time to reach the peer's queue, so that there is something for the
    // flush to discard.
    usleep(20000);
    FlushSocket(peer.fd());
    EXPECT_TRUE(peer.received(20).empty());
    // An invalid descriptor must simply return; the check is that the call comes back.
    FlushSocket(-1);
    close(tx);
}

}  // namespace

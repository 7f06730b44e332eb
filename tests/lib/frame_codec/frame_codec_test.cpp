// Golden vectors of the 0x7E/0x7D frame: encoder and the three receive rules.
#include <gtest/gtest.h>

#include <vector>

#include "lib/frame_codec/frame_codec.h"

using Bytes = std::vector<uint8_t>;

static Bytes encode(const Bytes& p)
{
    Bytes out(FrameEncodedMax((uint32_t)p.size()));
    int n = FrameEncode(p.data(), (uint32_t)p.size(), out.data(), (uint32_t)out.size());
    EXPECT_GE(n, 0);
    out.resize(n < 0 ? 0 : (size_t)n);
    return out;
}

// Feeds a stream in chunks and returns every frame handed over (empty ones too).
static std::vector<Bytes> decode(const std::vector<Bytes>& chunks, eFrameEscPolicy esc,
                                 eFrameOverflowPolicy ovf = FRAME_OVF_RESTART, uint32_t cap = 256,
                                 std::vector<bool>* overflow = nullptr)
{
    std::vector<uint8_t> buf(cap);
    tFrameDecoder d;
    FrameDecoderInit(&d, buf.data(), cap, esc, ovf);
    std::vector<Bytes> frames;
    for (const Bytes& c : chunks) {
        for (uint8_t b : c) {
            if (!FrameDecoderPut(&d, b)) continue;
            frames.emplace_back(d.buf, d.buf + d.len);
            if (overflow) overflow->push_back(d.overflow);
            FrameDecoderReset(&d);
        }
    }
    return frames;
}

TEST(FrameCodec, EncoderGoldenVectors)
{
    struct Case {
        Bytes payload, wire;
    } cases[] = {
        {{0x01, 0x00}, {0x7E, 0x01, 0x00, 0x7E}},
        {{0x03, 0x02, 0x35, 0x01}, {0x7E, 0x03, 0x02, 0x35, 0x01, 0x7E}},
        {{0x03, 0x7D, 0x7E, 0x3E}, {0x7E, 0x03, 0x7D, 0x3D, 0x7D, 0x3E, 0x3E, 0x7E}},
        {{}, {0x7E, 0x7E}},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.payload), c.wire);
}

TEST(FrameCodec, WorstCasePayloadFillsExactly512Bytes)
{
    Bytes p(255, 0x7E);
    Bytes wire = encode(p);
    ASSERT_EQ(wire.size(), 512u);
    EXPECT_EQ(wire.front(), 0x7E);
    EXPECT_EQ(wire.back(), 0x7E);
    for (size_t i = 1; i + 1 < wire.size(); i += 2) {
        EXPECT_EQ(wire[i], 0x7D);
        EXPECT_EQ(wire[i + 1], 0x3E);
    }
    // One byte short of room: refused, nothing overflows.
    Bytes small(511);
    EXPECT_EQ(FrameEncode(p.data(), 255, small.data(), (uint32_t)small.size()), -1);
}

TEST(FrameCodec, PanelDecoderEscapesAcrossReadsAndDelimiterAlwaysWins)
{
    // 7D at the end of one read escapes the first byte of the next read.
    EXPECT_EQ(decode({{0x7E, 0x02, 0x80, 0x7D}, {0x3E, 0x7E}}, FRAME_ESC_PANEL),
              (std::vector<Bytes>{{}, {0x02, 0x80, 0x7E}}));
    // 7D 7E ends the frame; the escape does not carry into the next frame.
    EXPECT_EQ(decode({{0x01, 0x80, 0x7D, 0x7E, 0x41, 0x7E}}, FRAME_ESC_PANEL),
              (std::vector<Bytes>{{0x01, 0x80}, {0x41}}));
    // Panel rule: 7D 7D keeps the flag set, the next byte is escaped once.
    EXPECT_EQ(decode({{0x7D, 0x7D, 0x3D, 0x7E}}, FRAME_ESC_PANEL), (std::vector<Bytes>{{0x7D}}));
    // The encoder's worst case comes back whole.
    Bytes p(255, 0x7E);
    p[0] = 254;
    std::vector<Bytes> got = decode({encode(p)}, FRAME_ESC_PANEL);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], p);
}

TEST(FrameCodec, PanelDecoderDropsPayloadsOver255Bytes)
{
    Bytes stream(256, 0x11);  // the 256th byte empties the buffer
    stream.push_back(0x22);
    stream.push_back(0x7E);
    EXPECT_EQ(decode({stream}, FRAME_ESC_PANEL), (std::vector<Bytes>{{0x22}}));
}

TEST(FrameCodec, OtherReceiveRules)
{
    // Local link: with the flag set any byte is XORed, 7D included.
    EXPECT_EQ(decode({{0x7D, 0x7D, 0x41, 0x7E}}, FRAME_ESC_XOR_ANY), (std::vector<Bytes>{{0x3D, 0x41}}));
    // Open-API client: 7D 3E, 7D 3D map back; 7D 41 gives 7D and loses 41.
    EXPECT_EQ(decode({{0x7D, 0x3E, 0x7D, 0x3D, 0x7D, 0x41, 0x05, 0x7E}}, FRAME_ESC_STRICT),
              (std::vector<Bytes>{{0x7E, 0x7D, 0x7D, 0x05}}));
    // Truncating: the first cap bytes are kept and the frame is marked.
    std::vector<bool> ovf;
    EXPECT_EQ(decode({{1, 2, 3, 4, 5, 0x7E, 6, 0x7E}}, FRAME_ESC_STRICT, FRAME_OVF_TRUNCATE, 4, &ovf),
              (std::vector<Bytes>{{1, 2, 3, 4}, {6}}));
    EXPECT_EQ(ovf, (std::vector<bool>{true, false}));
}

TEST(FrameCodec, EveryByteRoundTripsUnderEachReceiveRule)
{
    // All byte values, then runs of the two special bytes side by side.
    Bytes payload;
    for (int b = 0; b < 256; b++) payload.push_back((uint8_t)b);
    for (int i = 0; i < 8; i++) payload.insert(payload.end(), {0x7E, 0x7D, 0x7D, 0x7E, 0x5E, 0x5D});
    const Bytes wire = encode(payload);
    EXPECT_EQ(wire.size(), payload.size() + 2 + 2 + 8 * 4);
    for (eFrameEscPolicy esc : {FRAME_ESC_PANEL, FRAME_ESC_XOR_ANY, FRAME_ESC_STRICT}) {
        // Whole, and cut after every escape byte so the escape spans reads.
        std::vector<Bytes> pieces(1);
        for (uint8_t b : wire) {
            pieces.back().push_back(b);
            if (b == 0x7D) pieces.emplace_back();
        }
        for (const std::vector<Bytes>& chunks : {std::vector<Bytes>{wire}, pieces}) {
            const std::vector<Bytes> frames = decode(chunks, esc, FRAME_OVF_TRUNCATE, 1024);
            ASSERT_EQ(frames.size(), 2u) << esc;
            EXPECT_TRUE(frames[0].empty());
            EXPECT_EQ(frames[1], payload) << esc;
        }
    }
}

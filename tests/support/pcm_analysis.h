// Reading back what the stand-in's audio output played: the left channel of
// a 16-bit stereo WAV segment and its strongest frequency.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<int16_t> left_channel(const std::string& wavPath)
{
    std::ifstream in(wavPath, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    for (size_t at = 44; at + 4 <= b.size(); at += 4) left.push_back(static_cast<int16_t>(b[at] | b[at + 1] << 8));
    return left;
}

inline double goertzel_power(const std::vector<int16_t>& x, size_t from, size_t n, double hz, double rate)
{
    double w = 2.0 * M_PI * hz / rate;
    double c = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (size_t i = from; i < from + n; ++i) {
        double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency of half a second of samples from `from` on (0
// when there are not that many): a coarse 10 Hz sweep, then 1 Hz steps
// around its peak.
inline double dominant_hz(const std::vector<int16_t>& x, size_t from, double rate)
{
    size_t n = static_cast<size_t>(rate / 2);
    if (from + n > x.size()) return 0;
    double best = 0;
    double bestHz = 0;
    for (double hz = 100; hz <= 8000; hz += 10) {
        double p = goertzel_power(x, from, n, hz, rate);
        if (p > best) {
            best = p;
            bestHz = hz;
        }
    }
    double coarse = bestHz;
    for (double hz = coarse - 10; hz <= coarse + 10; hz += 1) {
        double p = goertzel_power(x, from, n, hz, rate);
        if (p > best) {
            best = p;
            bestHz = hz;
        }
    }
    return bestHz;
}

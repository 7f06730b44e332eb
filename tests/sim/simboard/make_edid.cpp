// Writes the test EDID files into a folder:
//   make_edid DIR     (the repository keeps them in config/edid)
#include <cstdio>
#include <string>

#include "tests/sim/simboard/edid_image.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_edid DIR\n");
        return 2;
    }
    for (int code = 0; code < 7; ++code) {
        for (int audio = 0; audio < 2; ++audio) {
            uint8_t img[256];
            edid_make_image(code, audio != 0, img);
            std::string name =
                std::string(argv[1]) + "/hdmi" + edid_resolution_tag(code) + (audio ? "" : "_no_audio") + ".bin";
            FILE* f = fopen(name.c_str(), "wb");
            if (f == nullptr || fwrite(img, 1, sizeof img, f) != sizeof img) {
                fprintf(stderr, "cannot write %s\n", name.c_str());
                if (f != nullptr) fclose(f);
                return 1;
            }
            fclose(f);
        }
    }
    return 0;
}

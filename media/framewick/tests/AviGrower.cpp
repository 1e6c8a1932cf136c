// A program that grows an AVI file as a long recording does and never closes it, for
// the tests that kill it: FRAMES frames of 8 × 8 pixels at 1 frame a second, each
// followed by a short sound chunk. At 1 frame a second the file is brought up to date
// every 2 frames, so its index gets in a few seconds as many entries as an hour-long
// lecture gives it. Once the frames are written it prints "written FRAMES" and waits
// to be killed.
//   framewick_avi_grower PATH FRAMES [PIECE_BYTES SUPER_INDEX_SLOTS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "media/framewick/tests/TestAvi.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: framewick_avi_grower PATH FRAMES [PIECE_BYTES SUPER_INDEX_SLOTS]\n");
        return 2;
    }
    const long frames = std::atol(argv[2]);
    framewick::AviLimits limits;
    if (argc == 5) {
        limits.pieceBytes = std::strtoull(argv[3], nullptr, 10);
        limits.superIndexSlots = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    }
    TestAvi avi(8, 8, 1, 64);
    auto writer = avi.Create(argv[1], limits);
    if (!writer) {
        std::fprintf(stderr, "framewick_avi_grower: cannot create %s\n", argv[1]);
        return 3;
    }
    for (int i = 0; i < frames; ++i) {
        if (!avi.Write(*writer, i)) {
            std::fprintf(stderr, "framewick_avi_grower: frame %d was not written\n", i);
            return 4;
        }
    }
    std::printf("written %ld\n", frames);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

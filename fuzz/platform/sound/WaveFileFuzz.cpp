// The wave reader on outside data: a sound file may hold anything. It must refuse cleanly or give
// whole frames that lie within the data it was given.
#include "platform/sound/WaveFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto wave = qz::parseWave(std::span<const uint8_t>(data, size));
    if (wave) {
        const uint32_t frame = wave->format.bytesPerFrame();
        if (frame == 0 || wave->samples.size() % frame != 0 || wave->samples.size() > size) std::abort();
        (void)wave->durationMs(wave->samples.size());
    }
    return 0;
}

// What a modem says in command mode: result lines, numbers and CONNECT followed by data, in
// pieces of any size.
#include "platform/telephony/Hayes.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    qz::HayesReader reader;
    const size_t piece = 1 + data[0] % 64;
    for (size_t at = 1; at < size; at += piece) {
        const auto results = reader.feed({ data + at, std::min(piece, size - at) });
        if (!results.empty() && results.back() == qz::HayesResult::Connect) reader.clear();
    }
    qz::validDialNumber({ reinterpret_cast<const char*>(data), size });
    return 0;
}

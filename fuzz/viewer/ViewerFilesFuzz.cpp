// The viewer's readers fed arbitrary bytes. The first byte chooses the reader: 0 the head and
// index of an image file (the search), 1 VIEW.SYS (the camera list), 2 a stored JPEG and 3 a
// bitmap (the image library, with the image block's size as its buffer).
#include "shared/OleDate.h"
#include "shared/recfiles/ImageFile.h"
#include "shared/recfiles/ImageFileName.h"
#include "viewer/ImageFolders.h"
#include "viewer/ImageSearch.h"
#include "viewer/shw32/qzSHW32.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

using namespace qz;
using namespace qz::viewer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        // The camera set is built once: cameras 1 to 32 in order, with every third one (3, 6, 9
        // and so on, where i % 3 == 2) left unticked, so the checks below meet both searched and
        // unsearched cameras.
        static const SearchCameras cameras = [] {
            std::array<uint8_t, 32> order {};
            std::array<bool, 32> ticked {};
            for (int i = 0; i < 32; ++i)
                order[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1),
                ticked[static_cast<size_t>(i)] = i % 3 != 2;
            return SearchCameras::fromRows(order, ticked);
        }();
        SearchRange range;
        range.start = *oleDateSeconds(40242.0);
        // The range covers one day: from OLE date 40242.0 to 86399 seconds later, that day's last
        // second.
        range.end = range.start + 86399;
        ResultBlock results(600);
        // Only the first kImageIndexSize bytes go to the index reader; shorter input is passed as
        // it is.
        const auto index = bytes.first(std::min(bytes.size(), kImageIndexSize));
        const auto outcome = indexImageIndex(index, "IMG_000000007_40242.HRR", cameras, range, results);
        // The count reported must match what the block holds, and it may not exceed 500 although
        // the block was made for 600.
        if (outcome.added != results.count() || results.count() > 500) __builtin_trap();
        int previousEntry = 0;
        // Results are numbered from 1. Each must name a ticked camera in 1 to 32 and file 7, the
        // number in the name passed above. Entry numbers must rise strictly, so no entry appears
        // twice or out of order.
        for (int32_t i = 1; i <= results.count(); ++i) {
            const ResultRecord r = results.at(i);
            if (r.camera < 1 || r.camera > 32 || !cameras.searched[r.camera] || r.fileNumber != 7
                || r.entryNumber <= previousEntry)
                __builtin_trap();
            previousEntry = r.entryNumber;
        }
        for (int n = 0; n < kImageEntryCount; ++n)
            if (const auto e = imageEntryAt(index, n)) (void)e->dataWithin(size);
        break;
    }
    case 1: {
        const CameraList list = cameraListFromViewFile(bytes);
        // This has 33 places so that camera 32 can index it directly; a camera listed twice traps.
        std::array<bool, 33> seen {};
        for (uint8_t camera : list.order) {
            if (camera < 1 || camera > 32 || seen[camera]) __builtin_trap();
            seen[camera] = true;
        }
        (void)parseImageFileName(std::string_view(
            reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 30)));
        break;
    }
    default: {
        // The caller's buffer is the image block; the data sit at its start.
        std::vector<uint8_t> block(kShwBitmapLimit, 0);
        const size_t n = std::min(bytes.size(), block.size());
        if (n) std::memcpy(block.data(), bytes.data(), n);
        const int32_t kind = data[0] % 4 == 2 ? kShwSourceJpeg : kShwSourceBitmap;
        // Source and output are the same buffer, as the image library is used.
        _qzFilterImage_SHW(block.data(), kind, static_cast<int32_t>(n), block.data(), 0.1, -0.2, 1.5,
            kShwBrightnessContrast | kShwSaturation | kShwSharpen | kShwDespeckle);
        // The filter wrote into the block, so the raw input is copied back before zooming. Bytes
        // past n keep whatever the filter left there.
        std::memcpy(block.data(), bytes.data(), n);
        _qzZoomImage_SHW(
            block.data(), kind, static_cast<int32_t>(n), block.data(), 46, 66, 40, 53, 0, 0, 0, 0, 0, 0);
        if (kind == kShwSourceJpeg) {
            std::memcpy(block.data(), bytes.data(), n);
            int32_t length = static_cast<int32_t>(n);
            // The length goes in as the JPEG's size and comes back as the bitmap's.
            _qzConvertJPGToBMP_SHW(block.data(), block.data(), &length);
        }
        break;
    }
    }
    return 0;
}

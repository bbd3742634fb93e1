// The search of a day's recorded-image files: which files are read, and the index of every
// image in the time range of a ticked camera, in file and entry order.
#pragma once

#include "shared/recfiles/ImageFile.h"
#include "viewer/ResultRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::viewer {

// The cameras of a search and where each is shown: pictures are given in the camera list's row
// order.
struct SearchCameras {
    std::array<bool, 64> searched {}; // by camera 1..32; the rest stay false
    int16_t count = 0; // cameras ticked = pictures in the mosaic
    std::array<int16_t, 33> cameraToPicture {}; // camera 1..32 -> picture 0..31
    std::array<int16_t, 33> pictureToCamera {}; // picture 0..32 -> camera

    // Rows r (0-based) ticked in the camera list, row r showing camera order[r].
    static SearchCameras fromRows(const std::array<uint8_t, 32>& order, const std::array<bool, 32>& ticked);
};

struct SearchRange {
    std::filesystem::path folder; // the folder as it stands on disk
    int32_t dayNumber = 0; // whole OLE day count of the chosen day
    uint8_t recordingType = 0; // 0 ".HRR", 1 ".SNS"
    int64_t start = 0; // OLE seconds of the start and the end, both inclusive
    int64_t end = 0;
    int32_t startTimeOfDay = 0; // seconds since midnight of the start
};

// Names of the image files of a day in name order (which is number order), matched per name.
std::vector<std::string> listDayImageFiles(
    const std::filesystem::path& folder, int32_t dayNumber, uint8_t recordingType);

// The file kind from the name's extension (characters 21..24 of the name).
uint8_t fileKindOfName(const std::string& fileName);

struct IndexOutcome {
    int32_t added = 0; // records appended
};

// Indexes the head and index of one image file as read from its start (up to 10,016 bytes; a
// shorter read holds only the entries it has whole) into the result block.
IndexOutcome indexImageIndex(std::span<const uint8_t> index, const std::string& fileName,
    const SearchCameras& cameras, const SearchRange& range, ResultBlock& results);

// The files of a search by their place in its list, read from the folder.
class FolderFiles;

class ImageSearch {
public:
    ImageSearch(ResultBlock& results, const SearchCameras& cameras, const SearchRange& range)
        : results_(results)
        , cameras_(cameras)
        , range_(range)
    {
    }

    // Lists the day's files and indexes those that can hold images of the range; the number of
    // records added.
    int32_t qzSearchImages();

    // Files opened by the last search, for those who must know what was read.
    int32_t filesOpened() const { return filesOpened_; }

private:
    int32_t indexFile(int32_t file);

    ResultBlock& results_;
    const SearchCameras& cameras_;
    const SearchRange& range_;
    std::array<uint8_t, kImageIndexSize> index_; // head and index of the file being indexed
    size_t fileCount_ = 0;
    size_t searchFileIndex_ = 0; // position in the file list of the file being indexed
    int32_t filesOpened_ = 0;
    std::shared_ptr<FolderFiles> files_; // the folder and the files listed (or given) so far
};

} // namespace qz::viewer

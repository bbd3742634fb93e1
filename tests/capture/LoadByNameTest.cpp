// The programs bind the library's routines by name at their first call: the library must load
// from beside the program with all its exports, and work through the pointers found.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

TEST(LoadByName, LoadsFromBesideTheProgramWithEveryExport)
{
    const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    void* lib = dlopen((dir / "libqzWDM32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : { "_qzDrawBMPImage_WDM", "_qzDrawJPGImage_WDM", "_qzConvertBMPToJPG_WDM",
             "_qzWriteFileImage_WDM", "_qzResizeBMP_WDM", "_qzFilterImage_WDM", "_qzReadFileImage_WDM",
             "_qzConvertJPGToBMP_WDM", "_qzInsertTxtJPG_WDM", "_qzConnectDriver_WDM", "_qzDisconnectDriver_WDM",
             "_qzChannel32_WDM", "_qzSetChannel_WDM", "_qzSetAdjust_WDM", "_qzGetImage_WDM", "_qzMoveDetect_WDM",
             "_qzDigitalizerPause_WDM", "_qzDigitalizerRun_WDM", "_qzReadStandardVideo_WDM",
             "_qzWriteStandardVideo_WDM", "_qzUpdateTabBoard_WDM", "_qzReadResolutionVideo_WDM",
             "_qzWriteResolutionVideo_WDM", "_qzGetNameDigitalizer_WDM", "_qzReadStatusFilterSync_WDM",
             "_qzWriteStatusFilterSync_WDM" })
        EXPECT_NE(dlsym(lib, name), nullptr) << name;

    // An 8 x 8 grey packed bitmap, built by hand, to JPEG and back through the bound routines.
    std::vector<uint8_t> bmp(40 + 8 * 8 * 3, 0x80);
    std::fill(bmp.begin(), bmp.begin() + 40, 0);
    bmp[0] = 40;
    bmp[4] = 8;
    bmp[8] = 8;
    bmp[12] = 1;
    bmp[14] = 24;
    using ToJpg = int16_t (*)(const uint8_t*, uint8_t*, uint32_t*, int32_t);
    using ToBmp = int16_t (*)(const uint8_t*, uint8_t*, uint32_t*);
    auto toJpg = reinterpret_cast<ToJpg>(dlsym(lib, "_qzConvertBMPToJPG_WDM"));
    auto toBmp = reinterpret_cast<ToBmp>(dlsym(lib, "_qzConvertJPGToBMP_WDM"));
    ASSERT_TRUE(toJpg && toBmp);
    std::vector<uint8_t> jpeg(4096);
    uint32_t size = uint32_t(jpeg.size());
    ASSERT_EQ(toJpg(bmp.data(), jpeg.data(), &size, 90), 0);
    std::vector<uint8_t> back(40 + 768 * 576 * 3);
    ASSERT_EQ(toBmp(jpeg.data(), back.data(), &size), 0);
    EXPECT_EQ(size, bmp.size());
    EXPECT_NEAR(back[40 + 100], 0x80, 2);
    dlclose(lib);
}

} // namespace

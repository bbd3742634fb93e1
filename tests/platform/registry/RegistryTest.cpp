#include "platform/registry/Registry.h"

#include "platform/TempDir.h"
#include "support/SpecialFiles.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qz {
namespace {

using test::TempDir;
using Bytes = std::vector<uint8_t>;

class RegistryFiles : public ::testing::Test {
protected:
    TempDir tmp;
    Registry reg { tmp / "settings" };

    // Every file and folder under the temporary folder, relative to it.
    std::vector<std::string> everything() const
    {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
            all.push_back(e.path().lexically_relative(tmp.path()).string());
        return all;
    }
};

TEST_F(RegistryFiles, ValuesRoundTripAndAreReplacedWhole)
{
    const Bytes board { 0x00, 0x01, 0xFF, 0x00, 0x7F };
    EXPECT_FALSE(reg.keyExists("TRQ-508"));
    EXPECT_EQ(reg.read("TRQ-508", "Standard"), std::nullopt);

    ASSERT_TRUE(reg.write("TRQ-508", "Standard", board));
    EXPECT_TRUE(reg.keyExists("TRQ-508")); // created by the write
    EXPECT_EQ(reg.read("TRQ-508", "Standard"), board);
    // keys and names are found without regard to case, as in the registry
    EXPECT_EQ(reg.read("trq-508", "STANDARD"), board);

    ASSERT_TRUE(reg.write("TRQ-508", "standard", Bytes { 9 }));
    EXPECT_EQ(reg.read("TRQ-508", "Standard"), Bytes { 9 });
    ASSERT_TRUE(reg.write("TRQ-508", "Empty", Bytes {}));
    EXPECT_EQ(reg.read("TRQ-508", "Empty"), Bytes {});
    ASSERT_TRUE(reg.write("TRQ-508", "", Bytes { 1, 2 })); // the key's default value
    EXPECT_EQ(reg.read("TRQ-508", ""), (Bytes { 1, 2 }));

    // a value and a subkey of one name live side by side
    ASSERT_TRUE(reg.write("TRQ-508\\Standard", "Brightness", Bytes { 5 }));
    EXPECT_EQ(reg.read("TRQ-508", "Standard"), Bytes { 9 });
    EXPECT_EQ(reg.read("TRQ-508\\\\Standard\\", "Brightness"), Bytes { 5 }); // empty names skipped

    EXPECT_TRUE(reg.remove("TRQ-508", "Standard"));
    EXPECT_EQ(reg.read("TRQ-508", "Standard"), std::nullopt);
    EXPECT_FALSE(reg.remove("TRQ-508", "Standard"));
    EXPECT_FALSE(reg.remove("NoKey", "x"));

    for (const std::string& name : everything())
        EXPECT_EQ(name.find("~"), std::string::npos) << "temporary file left: " << name;
}

// The settings decide what the libraries do: under an open umask no other user may change them,
// nor put a file of their own among them.
TEST_F(RegistryFiles, SettingsAreTheOwnersAloneWhateverTheUmask)
{
    const mode_t umask = ::umask(0);
    const bool written = reg.write("HKEY_CLASSES_ROOT\\qzVespra", "Porta", Bytes { 1, 2 });
    ::umask(umask);
    ASSERT_TRUE(written);
    for (const auto& e : fs::recursive_directory_iterator(tmp / "settings")) {
        struct stat st { };
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
}

TEST_F(RegistryFiles, HostileNamesStayInsideTheSettingsFolder)
{
    const char* keys[] = { "..\\..\\escape", "/tmp/escape", "a/../../escape", "C:\\escape", "..", ".",
        "qzVespra\\..\\..", "x\x01y" };
    const char* names[]
        = { "..", "../escape", "/etc/passwd", "C:", "a\\b", "@x", "~XXXXXX", "USB Modem #2 / COM3" };
    Bytes n { 0 };
    for (const char* key : keys)
        for (const char* name : names) {
            ASSERT_TRUE(reg.write(key, name, n)) << key << " / " << name;
            EXPECT_EQ(reg.read(key, name), n) << key << " / " << name;
            ++n[0];
        }
    for (const std::string& entry : everything())
        EXPECT_EQ(entry.rfind("settings", 0), 0u) << entry;
    // each pair is a value of its own
    EXPECT_EQ(reg.read("..", ".."), Bytes { 4 * 8 });
    EXPECT_EQ(reg.read(".", ".."), Bytes { 5 * 8 });
}

TEST_F(RegistryFiles, LongNamesFitTheFileSystemAndStayApart)
{
    const std::string line(250, '\xE7'); // every character escaped: 750 bytes unshortened
    const std::string other = line.substr(0, 249) + "x";
    ASSERT_TRUE(reg.write("qzVespra", line, Bytes { 1 }));
    ASSERT_TRUE(reg.write("qzVespra", other, Bytes { 2 }));
    EXPECT_EQ(reg.read("qzVespra", line), Bytes { 1 });
    EXPECT_EQ(reg.read("qzVespra", other), Bytes { 2 });
    for (std::string_view name :
        { std::string_view(line), std::string_view(other), std::string_view("short") })
        EXPECT_LE(Registry::encodeName(name).size(), 220u);
}

TEST_F(RegistryFiles, AFolderThatCannotHoldSettingsFailsQuietly)
{
    fs::create_directories(tmp.path());
    std::ofstream(tmp / "blocked") << "a file, not a folder";
    Registry blocked { tmp / "blocked" };
    EXPECT_FALSE(blocked.write("TRQ-508", "Standard", Bytes { 1 }));
    EXPECT_FALSE(blocked.createKey("TRQ-508"));
    EXPECT_EQ(blocked.read("TRQ-508", "Standard"), std::nullopt);
}

// A value file that is not a regular file, or longer than a value can be, reads as no value at
// once: a FIFO is not waited on, a device not read without end.
TEST_F(RegistryFiles, DamagedValueFilesReadAsNoValue)
{
    ASSERT_TRUE(reg.write("qzVespra", "ttyS0", Bytes { 1, 2, 3 }));
    fs::path file;
    for (const auto& e : fs::recursive_directory_iterator(tmp / "settings"))
        if (e.is_regular_file()) file = e.path();
    ASSERT_FALSE(file.empty());
    for (const test::SpecialFile kind : test::kSpecialFiles) {
        if (kind == test::SpecialFile::Empty) continue; // an empty value is a value
        SCOPED_TRACE(test::specialFileName(kind));
        ASSERT_TRUE(test::makeSpecialFile(file, kind));
        std::optional<Bytes> value;
        std::vector<Bytes> all;
        EXPECT_TRUE(test::returnsUnaided(file, kind, [&] {
            value = reg.read("qzVespra", "ttyS0");
            all = reg.values("qzVespra");
        }));
        EXPECT_FALSE(value);
        EXPECT_TRUE(all.empty());
    }
}

TEST(RegistryFolder, FromTheEnvironmentOrTheProgramFolder)
{
    Paths paths { PathSettings { "/opt/norv", "/opt/win", {} } };
    EXPECT_EQ(Registry::folderFromEnvironment([](const char*) -> const char* { return nullptr; }, paths),
        "/opt/norv/settings");
    EXPECT_EQ(Registry::folderFromEnvironment(
                  [](const char* n) -> const char* {
                      return std::string_view(n) == "NORV_SETTINGS" ? "/etc/norv" : nullptr;
                  },
                  paths),
        "/etc/norv");
}

} // namespace
} // namespace qz

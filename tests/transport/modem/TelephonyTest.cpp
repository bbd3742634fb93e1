// The telephony side: lines, their saved configurations, the modem's words and the checks on
// what is dialled.
#include "transport/modem/ModemKit.h"

#include "platform/telephony/Hayes.h"

#include <cstring>
#include <thread>

namespace qz::test {
namespace {

TEST(Hayes, ResultCodesInBothForms)
{
    const std::pair<const char*, HayesResult> cases[] = {
        { "OK", HayesResult::Ok },
        { "0", HayesResult::Ok },
        { "CONNECT 33600", HayesResult::Connect },
        { "CONNECT", HayesResult::Connect },
        { "RING", HayesResult::Ring },
        { "NO CARRIER", HayesResult::NoCarrier },
        { "3", HayesResult::NoCarrier },
        { "ERROR", HayesResult::Error },
        { "NO DIALTONE", HayesResult::NoDialtone },
        { "BUSY", HayesResult::Busy },
        { "7", HayesResult::Busy },
        { "NO ANSWER", HayesResult::NoAnswer },
        { "RINGING", HayesResult::Ringing },
        { "DELAYED", HayesResult::Delayed },
        { "BLACKLISTED", HayesResult::Blacklisted },
        { "ATDT5551234", HayesResult::None },
        { "", HayesResult::None },
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(parseHayesResult(text), result) << text;
}

TEST(Hayes, BytesAfterConnectAreData)
{
    HayesReader reader;
    const Bytes first = bytesOf("ATD123\r\r\nCONN");
    EXPECT_TRUE(reader.feed(first).empty());
    const Bytes second = bytesOf("ECT 33600\r\n~-qzC");
    EXPECT_EQ(reader.feed(second), std::vector<HayesResult> { HayesResult::Connect });
    EXPECT_EQ(reader.rest(), bytesOf("~-qzC"));
}

// One reader kept from one input to the next: after each kind of input that holds no result code
// (and after a CONNECT, whose data it leaves aside), the modem's next OK is read as OK and nothing
// else, with no data left over.
TEST(Hayes, EveryRefusedInputThenAGoodOneThroughTheSameReader)
{
    Bytes binary;
    for (int i = 0; i < 600; ++i)
        binary.push_back(static_cast<uint8_t>(i * 37));
    const std::pair<const char*, Bytes> cases[] = {
        { "binary bytes", binary },
        { "a line far too long", bytesOf(std::string(5000, 'O') + "\r\n") },
        { "a long line that ends in a code", bytesOf(std::string(200, 'x') + "OK\r\n") },
        { "NULs and blanks", Bytes { 0, 0, ' ', 0, '\r', '\n' } },
        { "an unknown word", bytesOf("\r\nHELLO THERE\r\n") },
        { "a code inside a word", bytesOf("\r\nOKAY\r\nBUSYNESS\r\n") },
        { "a code cut short", bytesOf("\r\nCONNEC\r\n") },
        { "an echoed command", bytesOf("ATDT5551234\r") },
        { "a number that is no code", bytesOf("\r\n99\r\n") },
        { "a line without its end", bytesOf("\r\nNO CARR") },
        { "a CONNECT and data after it", bytesOf("\r\nCONNECT 33600\r\n~-qzC\x01\x02") },
    };
    HayesReader reader;
    for (const auto& [name, bytes] : cases) {
        reader.feed(bytes);
        EXPECT_EQ(reader.feed(bytesOf("\r\nOK\r\n")), std::vector<HayesResult> { HayesResult::Ok }) << name;
        EXPECT_TRUE(reader.rest().empty()) << name;
    }
}

// While a call is up only the words NO CARRIER on a line of their own say the call is lost: data
// with a digit or a word between line ends does not, however it is cut.
TEST(Hayes, CarrierLossIsReadOnlyFromTheWords)
{
    const std::pair<const char*, Bytes> notLost[] = {
        { "the numeric code", bytesOf("\r\n3\r\n") },
        { "the words inside a longer line", bytesOf("\r\nNO CARRIERS\r\nSAID NO CARRIER\r\n") },
        { "the words without their line end", bytesOf("\r\nNO CARRIER") },
    };
    for (const auto& [name, bytes] : notLost) {
        HayesReader reader;
        EXPECT_FALSE(reader.carrierLost(bytes)) << name;
    }
    HayesReader reader;
    for (const auto& [name, bytes] : notLost)
        reader.carrierLost(bytes);
    EXPECT_TRUE(reader.carrierLost(bytesOf("\r\n"))); // the last one's line end came
    EXPECT_FALSE(reader.carrierLost(bytesOf("~-qzC\x03\x01\r\nNO CAR")));
    EXPECT_TRUE(reader.carrierLost(bytesOf("RIER\r\n")));
}

// A number as the address book stores it is dialled without its separators; anything that could
// end the dial command or start another is refused.
TEST(Hayes, DialNumbersHoldOnlyDigitsSeparatorsAndModifiers)
{
    struct Case {
        const char* number;
        const char* dialled;
    };
    const Case good[] = {
        { "0,555W1234", "0,555W1234" },
        { "?", "?" },
        { "*99#", "*99#" },
        { "T 555 1234", "T5551234" },
        { "P9,w@$!", "P9,w@$!" },
        { "5-5", "55" },
        { "(011) 5555-1234", "01155551234" },
        { "t9,p(11) 5555", "T9,P115555" },
        { " - ", "" },
    };
    for (const auto& c : good) {
        EXPECT_TRUE(validDialNumber(c.number)) << c.number;
        EXPECT_EQ(dialString(c.number), c.dialled) << c.number;
    }
    for (const char* bad : { "555;ATH", "555\r", "12a", "+55 11 5555", "555.1234", "5/5" })
        EXPECT_FALSE(validDialNumber(bad)) << bad;
    EXPECT_FALSE(validDialNumber(std::string_view("55\0" "5", 4)));
}

TEST(LineConfigRecord, RoundTripsAndRefusesOtherSizes)
{
    LineConfig c;
    c.name = "USRobotics";
    c.device = "/dev/ttyACM0";
    c.speed = 57600;
    c.hardwareFlow = false;
    c.caps = CapDialQuiet;
    c.dialMode = 'P';
    c.init = "ATZ";
    const auto bytes = encodeLineConfig(c);
    const auto back = decodeLineConfig(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, c.name);
    EXPECT_EQ(back->device, c.device);
    EXPECT_EQ(back->speed, 57600u);
    EXPECT_FALSE(back->hardwareFlow);
    EXPECT_EQ(back->caps, CapDialQuiet);
    EXPECT_EQ(back->dialMode, 'P');
    EXPECT_EQ(back->init, "ATZ");
    EXPECT_FALSE(decodeLineConfig(std::span(bytes).first(100)));
    c.name = std::string(300, 'x'); // cut to fit, still terminated
    EXPECT_EQ(decodeLineConfig(encodeLineConfig(c))->name.size(), kLineNameSize - 1);
}

class AnsweringDialogs : public LineDialogs {
public:
    bool editLine(QZ_HWND, LineConfig& config) override
    {
        ++edits;
        if (!confirm) return false;
        config.init = init;
        config.speed = 38400;
        return true;
    }
    bool dialProperties(QZ_HWND, const LineConfig& config, const std::string& address, char& mode) override
    {
        seenMode = config.dialMode;
        seenAddress = address;
        mode = pulse ? 'P' : mode;
        return confirm;
    }
    bool confirm = true;
    bool pulse = true;
    std::string init = "AT&FE0V1X4&C1&D2S7=30";
    int edits = 0;
    char seenMode = 0;
    std::string seenAddress;
};

class Telephony : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ready());
        side.transport.reset();
        ModemTransport::Options o;
        o.clock = &clock;
        o.devices = &sim.devices();
        o.lines = &side.lines;
        o.settingsFolder = side.settings.path();
        o.dialogs = &dialogs;
        o.turnMs = 5;
        options = o;
        side.transport = std::make_unique<ModemTransport>(o);
        LineConfig second;
        second.name = "Segundo modem";
        second.device = "/dev/null";
        side.lines.list.push_back(second);
    }
    SimulatedModems sim;
    ManualClock clock;
    ModemSide side { sim, 0, clock };
    AnsweringDialogs dialogs;
    ModemTransport::Options options;
};

TEST_F(Telephony, TelephonyOnlyListsLinesByName)
{
    ASSERT_EQ(side->initiate(side.events->handle(), 0, 0, ModemTransport::ModeTelephonyOnly, 0), 1);
    char name[128];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(side->getNameDevice(0, name), 1);
    EXPECT_STREQ(name, "Modem da estacao");
    ASSERT_EQ(side->getNameDevice(1, name), 1);
    EXPECT_STREQ(name, "Segundo modem");
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(side->getNameDevice(2, name), 0);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(name[127], 0);
    EXPECT_EQ(side->finish(), 1);
}

TEST_F(Telephony, NoLinesAtAllIsNoDevice)
{
    side.lines.list.clear();
    EXPECT_EQ(side->initiate(side.events->handle(), 0, 0, ModemTransport::ModeTelephonyOnly, 0), 0);
    EXPECT_TRUE(side.events->waitFor(7000));
}

// A modem configured in the settings by hand is a line as well, once, after the system's lines.
TEST_F(Telephony, ModemsConfiguredInTheSettingsAreLines)
{
    Registry settings(side.settings.path());
    LineConfig manual;
    manual.name = "Modem manual";
    manual.device = sim.device(1);
    ASSERT_TRUE(settings.write(kLineConfigKey, manual.name, encodeLineConfig(manual)));
    LineConfig again = side.lines.list[1];
    again.name = "SEGUNDO MODEM"; // a line the system lists already
    ASSERT_TRUE(settings.write(kLineConfigKey, again.name, encodeLineConfig(again)));
    ASSERT_EQ(side->initiate(side.events->handle(), 0, 0, ModemTransport::ModeTelephonyOnly, 0), 1);
    char name[128];
    ASSERT_EQ(side->getNameDevice(2, name), 1);
    EXPECT_STREQ(name, "Modem manual");
    EXPECT_EQ(side->getNameDevice(3, name), 0);
    side->finish();

    // A modem configured by hand on the device of a line already listed would be driven twice.
    LineConfig twice = side.lines.list[0];
    twice.name = "Outro nome";
    ASSERT_TRUE(settings.write(kLineConfigKey, twice.name, encodeLineConfig(twice)));
    ASSERT_EQ(side->initiate(side.events->handle(), 0, 0, ModemTransport::ModeTelephonyOnly, 0), 1);
    EXPECT_TRUE(side.events->waitFor(7001));
    ASSERT_EQ(side->getNameDevice(2, name), 1);
    EXPECT_STREQ(name, "Modem manual");
    EXPECT_EQ(side->getNameDevice(3, name), 0);
}

// What a line shows before its call: a device that is no serial port has no data modem (7007); a
// modem that answers ERROR to the line's commands does not speak them (7004).
TEST_F(Telephony, LinesThatCannotCallPostWhy)
{
    side.lines.list[0].init = "AT&FY9";
    struct Case {
        int32_t line;
        uint16_t event;
    };
    for (const Case c : { Case { 0, 7004 }, Case { 1, 7007 } }) {
        ModemTransport t(options);
        ASSERT_EQ(t.initiate(side.events->handle(), c.line, 0, ModemTransport::ModeDial, 0), 1);
        EXPECT_EQ(t.dialCall(c.line, 'T', "5551234"), 0);
        EXPECT_TRUE(side.events->waitFor(c.event)) << c.event;
        EXPECT_FALSE(t.callInProgress());
        t.finish();
    }
}

TEST_F(Telephony, RingCountsAndNumbersAreChecked)
{
    for (int rings : { 0, 11, -1 })
        EXPECT_EQ(side->initiate(side.events->handle(), 0, rings, ModemTransport::ModeAnswer, 0), 0) << rings;
    ASSERT_EQ(side->initiate(side.events->handle(), 0, 10, ModemTransport::ModeAnswer, 0), 1);
    EXPECT_TRUE(advanceUntil(clock, 1000, [&] {
        for (const auto& c : sim.commands(0))
            if (c == "ATE0S0=10") return true;
        return false;
    }));
    // In answer mode the line is taken: no dialling.
    EXPECT_EQ(side->dialCall(0, 'T', "5551234"), 0);
    EXPECT_EQ(side->finish(), 1);
    ASSERT_EQ(side->initiate(side.events->handle(), 0, 0, ModemTransport::ModeDial, 0), 1);
    EXPECT_EQ(side->dialCall(0, 'T', "555;ATH"), 0);
    EXPECT_EQ(side->dialCall(0, 'T', ""), 0);
    EXPECT_FALSE(side->callInProgress());
    EXPECT_TRUE(sim.dialled(0).empty());
}

TEST_F(Telephony, SavedConfigurationIsFoundAgainByLineName)
{
    ASSERT_EQ(side->initiate(side.events->handle(), 0, 0, ModemTransport::ModeTelephonyOnly, 0), 1);
    ASSERT_EQ(side->configureDevice(side.events->handle(), 0), 1);
    char mode = 0;
    ASSERT_EQ(side->configureDial(side.events->handle(), 0, "5551234", &mode), 1);
    EXPECT_EQ(mode, 'P');
    EXPECT_EQ(dialogs.seenAddress, "5551234");
    dialogs.confirm = false;
    EXPECT_EQ(side->configureDevice(side.events->handle(), 1), 0);
    side->finish();

    // Another start of the library, the lines listed in another order: the configuration goes
    // with the name.
    std::swap(side.lines.list[0], side.lines.list[1]);
    ModemTransport again(options);
    ASSERT_EQ(again.initiate(side.events->handle(), 1, 0, ModemTransport::ModeDial, 0), 1);
    EXPECT_EQ(again.dialCall(1, 'T', "999"), 1);
    EXPECT_TRUE(side.events->waitFor(7022));
    const auto commands = sim.commands(0);
    EXPECT_NE(std::find(commands.begin(), commands.end(), dialogs.init), commands.end());
    dialogs.confirm = true;
    dialogs.pulse = false;
    mode = 0;
    EXPECT_EQ(again.configureDial(side.events->handle(), 1, "1", &mode), 1);
    EXPECT_EQ(dialogs.seenMode, 'P');
    EXPECT_EQ(mode, 'P');
    again.finish();
}

// A modem that never answers a command (here: told to stay quiet) fails the call after 30 s
// instead of holding the caller's window for good.
TEST_F(Telephony, UnansweredCommandFailsTheCallAfterThirtySeconds)
{
    side.lines.list[0].init = "ATE0Q1";
    ModemTransport::Options o = options;
    o.pump = [this] { clock.advance(1000); }; // every wait of the caller lets a second pass
    ModemTransport quiet(o);
    ASSERT_EQ(quiet.initiate(side.events->handle(), 0, 0, ModemTransport::ModeDial, 0), 1);
    EXPECT_EQ(quiet.dialCall(0, 'T', "5551234"), 0);
    EXPECT_TRUE(side.events->waitFor(7003));
    EXPECT_GE(clock.nowMs(), 30000u);
    EXPECT_FALSE(quiet.callInProgress());
    EXPECT_TRUE(sim.dialled(0).empty());
    quiet.finish();
}

// The line's exports run on one thread at a time: a finish or a hang-up from another thread while
// a dial waits for the modem's answer is refused, and the dial goes on as it would alone.
TEST_F(Telephony, FinishOrHangupFromAnotherThreadWhileADialWaitsIsRefused)
{
    side.lines.list[0].init = "ATE0Q1"; // the modem answers nothing: the dial waits 30 s for it
    ModemTransport::Options o = options;
    ModemTransport* dialling = nullptr;
    const auto caller = std::this_thread::get_id();
    int16_t finished = -1;
    int16_t hungUp = -1;
    o.pump = [&] {
        if (std::this_thread::get_id() != caller) return;
        if (finished == -1) {
            std::thread other([&] {
                finished = dialling->finish();
                hungUp = dialling->hangupCall(0);
            });
            other.join();
        }
        clock.advance(1000);
    };
    ModemTransport quiet(o);
    dialling = &quiet;
    ASSERT_EQ(quiet.initiate(side.events->handle(), 0, 0, ModemTransport::ModeDial, 0), 1);
    EXPECT_EQ(quiet.dialCall(0, 'T', "5551234"), 0);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(hungUp, 0);
    EXPECT_TRUE(side.events->waitFor(7003)); // the dial's own end: no answer in 30 s
    EXPECT_FALSE(quiet.callInProgress());
    std::thread other([&] { finished = quiet.finish(); });
    other.join();
    EXPECT_EQ(finished, 1);
}

} // namespace
} // namespace qz::test

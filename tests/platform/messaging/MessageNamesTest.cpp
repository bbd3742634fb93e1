/*
 * Tests qzRegisterWindowMessage as one name table for the whole process. Two separately compiled
 * modules must get equal numbers for equal names. Names compare without regard to case, and
 * numbers fall in 0xC000–0xFFFF. Null, empty and over-long names get 0. The last test uses up the
 * whole range, so it must run after the others.
 */
#include "platform/messaging/qzmsg.h"

#include <gtest/gtest.h>

#include <string>

// Each wrapper sits in its own translation unit and only forwards the call, so equal results
// across them show that both reach the same registry.
extern "C" uint32_t qzNamesModuleA(const char* name);
extern "C" uint32_t qzNamesModuleB(const char* name);

namespace {

TEST(MessageNames, ModulesShareOneRegistry)
{
    // The modules register in different orders: modules with registries of their own would hand
    // out different numbers for the same name.
    uint32_t firstA = qzNamesModuleA("Test_SharedFirst");
    uint32_t secondA = qzNamesModuleA("Test_SharedSecond");
    uint32_t secondB = qzNamesModuleB("Test_SharedSecond");
    uint32_t thirdB = qzNamesModuleB("Test_SharedThird");
    uint32_t thirdA = qzNamesModuleA("Test_SharedThird");

    EXPECT_EQ(secondA, secondB);
    EXPECT_EQ(thirdA, thirdB);
    EXPECT_EQ(qzRegisterWindowMessage("Test_SharedFirst"), firstA);
    EXPECT_NE(firstA, secondA);
    EXPECT_NE(secondA, thirdA);
}

TEST(MessageNames, CaseInsensitiveAndInRange)
{
    uint32_t n = qzRegisterWindowMessage("Message_qzNTW32");
    EXPECT_GE(n, 0xC000u);
    EXPECT_LE(n, 0xFFFFu);
    EXPECT_EQ(qzRegisterWindowMessage("MESSAGE_QZNTW32"), n);
    EXPECT_EQ(qzNamesModuleB("message_qzntw32"), n);
    EXPECT_NE(qzRegisterWindowMessage("Message_qzCNX32"), n);
}

TEST(MessageNames, RefusesNamesWindowsRefuses)
{
    EXPECT_EQ(qzRegisterWindowMessage(nullptr), 0u);
    EXPECT_EQ(qzRegisterWindowMessage(""), 0u);
    // 256 characters are refused and 255 are accepted, which puts the limit at 255.
    EXPECT_EQ(qzRegisterWindowMessage(std::string(256, 'x').c_str()), 0u);
    EXPECT_NE(qzRegisterWindowMessage(std::string(255, 'x').c_str()), 0u);
}

// Runs last in this program: it fills the range.
TEST(MessageNames, RangeRunsOutWithoutReuse)
{
    uint32_t known = qzRegisterWindowMessage("Message_qzWDM32");
    uint32_t previous = known;
    int fresh = 0;
    // The loop stops at the first 0. Each fresh number must exceed the one before, so a reused
    // number fails the assertion.
    for (int i = 0;; ++i) {
        uint32_t n = qzRegisterWindowMessage(("Test_Fill_" + std::to_string(i)).c_str());
        if (n == 0) break;
        ASSERT_GT(n, previous);
        ASSERT_LE(n, 0xFFFFu);
        previous = n;
        ++fresh;
    }
    EXPECT_EQ(previous, 0xFFFFu);
    EXPECT_GT(fresh, 0);
    EXPECT_EQ(qzRegisterWindowMessage("message_qzwdm32"), known); // names held keep their numbers
}

} // namespace

// The C exports of libqzCNX32.so as the station binds them, before any line is opened.
#include "transport/modem/qzCNX32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ModemExports, TextsAndMacro)
{
    char text[80];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(_qzGetMessage_Communication(7017, text), 1);
    EXPECT_STREQ(text, "Ocupado.");
    EXPECT_EQ(_qzGetMessage_Communication(7030, text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(_qzGetMessage_Communication(7107, text), 0);
    EXPECT_EQ(_qzExecMacro_Communication(0, 0x00050007), 5);
    EXPECT_EQ(_qzExecMacro_Communication(1, 0x00050007), 7);
    EXPECT_EQ(_qzExecMacro_Communication(2, 0x00050007), 0);
}

TEST(ModemExports, NothingStartedNothingOpens)
{
    EXPECT_EQ(_qzFinish_Communication(), 1);
    char name[128];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(_qzGetNameDevice_Communication(0, name), 0);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(_qzDialCall_Communication(0, 'T', "5551234"), 0);
    EXPECT_EQ(_qzConfigureDevice_Communication(0, 0), 0);
    char mode = 0;
    EXPECT_EQ(_qzConfigureDial_Communication(0, 0, "5551234", &mode), 0);
    EXPECT_EQ(mode, 0);
    // Nothing is sent without a link: the ring fills after 64 messages.
    int placed = 0;
    while (_qzSendData_Communication(35, 0, nullptr, "x", 1, 0, 0, 0) == 1 && placed < 100)
        ++placed;
    EXPECT_EQ(placed, 64);
    uint32_t length = 8;
    char buffer[8];
    EXPECT_EQ(_qzGetData_Communication(35, 33, buffer, &length), 0);
    // Finishing frees every slot, telephony started or not: the ring takes messages again.
    EXPECT_EQ(_qzFinish_Communication(), 1);
    EXPECT_EQ(_qzSendData_Communication(35, 0, nullptr, "x", 1, 0, 0, 0), 1);
    EXPECT_EQ(_qzFinish_Communication(), 1);
}

} // namespace

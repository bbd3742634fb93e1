// The two transport starts the address book makes that the main window's hooks do not carry:
// dialling out on the modem and starting the network transport. Installed by the connection
// engine; while one is empty its connection cannot start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qz::inline station {

struct AddressBookLinks {
    // _qzDialCall_Communication (device, dial-mode letter's character code, Windows-1252 number):
    // nonzero when dialling started.
    std::function<int16_t(int32_t device, int32_t dialMode, const std::string& number1252)> dialCall;
    // qzStartNetwork (Windows-1252 host, port): true when the network transport started.
    std::function<bool(const std::string& host1252, int32_t port)> startNetwork;
};

extern AddressBookLinks gAddressBookLinks;

} // namespace qz::station

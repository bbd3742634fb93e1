// Registered window messages: one table for the whole process, so every module that registers a
// name gets the same number.
#include "platform/messaging/qzmsg.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr uint32_t kFirstRegistered = 0xC000;
constexpr uint32_t kLastRegistered = 0xFFFF;
constexpr size_t kMaxNameLength = 255;

struct MessageNames {
    std::mutex m;
    std::unordered_map<std::string, uint32_t> numbers; // by name folded to lower case
    uint32_t next = kFirstRegistered;
};

MessageNames& names()
{
    static MessageNames* n = new MessageNames;
    return *n;
}

} // namespace

extern "C" uint32_t qzRegisterWindowMessage(const char* name)
{
    if (!name) return 0;
    size_t length = std::strlen(name);
    if (length == 0 || length > kMaxNameLength) return 0;
    std::string key(name, length);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    auto& n = names();
    std::lock_guard lock(n.m);
    auto it = n.numbers.find(key);
    if (it != n.numbers.end()) return it->second;
    if (n.next > kLastRegistered) return 0;
    uint32_t number = n.next++;
    n.numbers.emplace(std::move(key), number);
    return number;
}

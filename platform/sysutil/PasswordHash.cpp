/*
 * Derives a fixed-length printable password hash with PBKDF2-HMAC-SHA256 from a password and a
 * salt. The salt is taken from the environment, with a built-in default.
 */
#include "platform/sysutil/SystemUtility.h"

#include <openssl/evp.h>

namespace qz {

std::string passwordSaltFromEnvironment(const EnvLookup& env)
{
    const char* salt = env ? env("NORV_PASSWORD_SALT") : nullptr;
    // An unset or empty variable falls back to the built-in salt.
    return (salt && *salt) ? std::string(salt) : std::string(kDefaultPasswordSalt);
}

std::array<char, kPasswordHashSize> hashPassword(std::string_view password, std::string_view salt)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // 15 characters of 6 bits: 90 of the 96 bits derived.
    unsigned char key[12] = {};
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
        kPasswordHashIterations, EVP_sha256(), sizeof key, key);
    std::array<char, kPasswordHashSize> out {};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t bit = i * 6;
        const unsigned v
            = (static_cast<unsigned>(key[bit / 8]) << 8 | (bit / 8 + 1 < sizeof key ? key[bit / 8 + 1] : 0u));
        // Each character takes the 6 bits starting at bit i*6 from two adjacent key bytes. For i =
        // 1, bit 6, v is key[0]<<8 | key[1], shifted right by 10 - 6 = 4 and masked to 6 bits.
        out[i] = kDigits[(v >> (10 - bit % 8)) & 0x3F];
    }
    return out;
}

} // namespace qz

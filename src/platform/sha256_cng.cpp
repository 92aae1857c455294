// SHA-256 by Windows' own cryptography (CNG), part of every Windows since Vista.
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "platform/sha256.h"

namespace ponzo::platform {

std::string Sha256Hex(std::string_view bytes) {
    // The provider is opened once: it is cheap to keep and shared by all threads.
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            throw std::runtime_error("SHA-256 is not available from the system (BCryptOpenAlgorithmProvider)");
        return handle;
    }();
    unsigned char digest[32];
    // BCryptHash takes at most a ULONG of input at once; the tables hashed are small.
    if (bytes.size() > 0xFFFFFFFFu ||
        !BCRYPT_SUCCESS(::BCryptHash(algorithm, nullptr, 0,
                                     reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                     static_cast<ULONG>(bytes.size()), digest, sizeof digest)))
        throw std::runtime_error("SHA-256 failed (BCryptHash)");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (const unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

}  // namespace ponzo::platform

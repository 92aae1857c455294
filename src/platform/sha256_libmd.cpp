#include <sha2.h>

#include <cstdint>

#include "platform/sha256.h"

namespace ponzo::platform {

std::string Sha256Hex(std::string_view bytes) {
    // libmd's hash: small, and with nothing to set up at run time (OpenSSL's
    // digests load its provider tables, some 2 MB, for one hash of a table).
    char hex[SHA256_DIGEST_STRING_LENGTH];
    SHA256Data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), hex);
    return hex;
}

}  // namespace ponzo::platform

/*
 * Turns a text into its SHA-512 digest, written out as Base64.
 */
#include "storage/Hash.h"

#include "engine/crypto/Crypto.h"

namespace UtilityMethods {

std::string GetHash(std::string_view original) {
    return engine::crypto::Base64Encode(engine::crypto::Sha512(original));
}

}  // namespace UtilityMethods

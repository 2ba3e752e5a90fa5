/*
 * Encrypts short texts so that they open only with the same device identity, installation secret
 * and label. Seal and Open both get their key from KeyFor, which reads the secret file and mixes
 * it with the device identity; nothing is cached, so each call reads the disk again. Seal may
 * create the secret, while Open never does. The key and the secret are wiped after use, and
 * failures come back as none rather than as exceptions.
 */
#include "engine/store/ProtectedValues.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/store/DataFolders.h"
#include "engine/store/SafeFiles.h"

namespace engine::protect {
namespace {

// Sizes in bytes. The data before Base64 is NONCE_SIZE + text + TAG_SIZE, so a 5-byte text takes
// 12 + 5 + 16 = 33 bytes. Changing any of these makes values sealed earlier unreadable.
constexpr std::size_t SECRET_SIZE = 32, KEY_SIZE = 32, NONCE_SIZE = 12, TAG_SIZE = 16;

// Wiped when it goes, so key material does not linger in freed memory.
struct KeyBytes {
    std::array<unsigned char, KEY_SIZE> bytes{};
    ~KeyBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Machine id files end in a newline, which must not become part of the identity.
std::string Trim(std::string s) {
    while (!s.empty() &&
           (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// The device's identity: the machine id, else the host name.
std::string DeviceIdentity() {
    // The first file with a non-empty id wins. The identity feeds the key, so a changed id, or a
    // switch from the id to the host name, makes values sealed earlier unreadable.
    for (const char* f : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        auto r = files::ReadWhole(f);
        if (r.status == files::ReadResult::Status::Ok) {
            auto id = Trim(r.data);
            if (!id.empty()) return "machine-id:" + id;
        }
    }
    // One byte is held back so that a host name filling the buffer still ends in a zero.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0]) return std::string("host:") + host;
    return "unknown-device";
}

// Reads the installation secret; makes one when there is none and `create` is set.
std::optional<std::string> InstallationSecret(bool create) {
    auto file = SecretFile();
    try {
        DataFolders::Ensure(file.parent_path());
    } catch (const DataFolderError& e) {
        Log::Error(fmt::format("No installation secret: {}", e.what()));
        return std::nullopt;
    }
    // A first run takes two passes: the first finds no file and creates it, the second reads it
    // back. The limit stops the loop if the file keeps vanishing or changing underneath.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto r = files::ReadWhole(file, /*noFollow=*/true);
        if (r.status == files::ReadResult::Status::Ok && r.data.size() == SECRET_SIZE) {
            struct stat st {};
            // 077 selects the group and other bits: mode 0644 leaves 044 and is tightened, 0600
            // leaves 0 and passes.
            if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
                Log::Warning(fmt::format(
                    "The installation secret {} was readable by others; it is now owner-only.",
                    file.string()));
                ::chmod(file.c_str(), 0600);
            }
            return r.data;
        }
        // A file that was read but has the wrong size lands here too, since only a full-size one
        // returned above.
        if (r.status != files::ReadResult::Status::Missing) {
            // Unusable (wrong size, a link, unreadable): keep it for inspection, start a new one.
            auto kept = files::MoveAside(file, "unusable");
            Log::Warning(fmt::format(
                "The installation secret {} is unusable ({}); {}.", file.string(),
                r.status == files::ReadResult::Status::Ok ? "wrong size" : r.error,
                kept ? "kept as " + kept->filename().string() : "it could not be moved aside"));
            if (!kept) return std::nullopt;
        }
        // Open stops here: a new random secret couldn't open text sealed under an earlier one.
        if (!create) return std::nullopt;
        auto bytes = crypto::RandomBytes(SECRET_SIZE);
        auto err = files::CreateOnce(file, bytes, 0600);
        OPENSSL_cleanse(bytes.data(), bytes.size());
        // When another process created the file first, its secret is the one to use. Reading back
        // in both cases makes every process derive the same key.
        if (err.empty() || err == "exists") continue;  // read back what is on disk
        Log::Error(fmt::format("The installation secret couldn't be created: {}", err));
        return std::nullopt;
    }
    return std::nullopt;
}

// HKDF with SHA-256: the secret is the input key, the device identity the salt, and the fixed text
// sets this use apart from others. Changing any of the three changes the key and locks out stored
// values.
bool DeriveKey(const std::string& secret, KeyBytes& key) {
    std::string salt = DeviceIdentity();
    static const char info[] = "vantor protected values v1";
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr),
                                                          EVP_KDF_free);
    if (!kdf) return false;
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()),
                                                                  EVP_KDF_CTX_free);
    if (!ctx) return false;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(secret.data()),
                                          secret.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info),
                                          sizeof info - 1),
        OSSL_PARAM_construct_end(),
    };
    return EVP_KDF_derive(ctx.get(), key.bytes.data(), key.bytes.size(), params) == 1;
}

bool KeyFor(bool create, KeyBytes& key) {
    auto secret = InstallationSecret(create);
    if (!secret) return false;
    bool ok = DeriveKey(*secret, key);
    // Wiped whether or not the derivation worked; the key itself is wiped by KeyBytes.
    OPENSSL_cleanse(secret->data(), secret->size());
    return ok;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

std::filesystem::path SecretFile() {
    return DataFolders::DataDir() / "installation.secret";
}

// Looks at the prefix alone, so true doesn't mean that the text will open. substr shortens itself
// for texts shorter than the prefix.
bool IsSealed(std::string_view text) {
    return text.substr(0, PREFIX.size()) == PREFIX;
}

std::optional<std::string> Seal(std::string_view label, std::string_view plain) {
    KeyBytes key;
    if (!KeyFor(true, key)) return std::nullopt;
    // Each seal needs its own nonce: GCM loses its protection when one repeats under the same key.
    // It isn't secret, so it travels in front of the ciphertext.
    std::string nonce = crypto::RandomBytes(NONCE_SIZE);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string out = nonce;
    out.resize(NONCE_SIZE + plain.size() + TAG_SIZE);
    // Taken after the resize, which may move the buffer.
    auto* body = reinterpret_cast<unsigned char*>(out.data()) + NONCE_SIZE;
    int len = 0, fin = 0;
    // The order matters to GCM: first the label, passed without an output buffer so that it is
    // authenticated but not encrypted, then the text, then the final step, and the tag only after
    // that. GCM adds no padding, so the ciphertext is as long as the text and the tag follows
    // directly.
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(),
                                 reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                                reinterpret_cast<const unsigned char*>(label.data()),
                                int(label.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &len,
                                reinterpret_cast<const unsigned char*>(plain.data()),
                                int(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + len, &fin) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(TAG_SIZE),
                                  body + plain.size()) == 1;
    if (!ok) {
        OPENSSL_cleanse(out.data(), out.size());
        Log::Error("A value couldn't be sealed.");
        return std::nullopt;
    }
    return std::string(PREFIX) + crypto::Base64Encode(out);
}

std::optional<std::string> Open(std::string_view label, std::string_view sealed) {
    if (!IsSealed(sealed)) return std::nullopt;
    auto raw = crypto::Base64Decode(sealed.substr(PREFIX.size()));
    // 12 + 16 = 28 bytes is the sealed form of an empty text. Refusing anything shorter also keeps
    // the subtraction for `n` from wrapping around.
    if (!raw || raw->size() < NONCE_SIZE + TAG_SIZE) return std::nullopt;
    KeyBytes key;
    if (!KeyFor(false, key)) return std::nullopt;
    std::size_t n = raw->size() - NONCE_SIZE - TAG_SIZE;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data());
    std::string plain(n, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, fin = 0;
    // The steps mirror Seal, but the tag is handed over before the final step, because that step
    // compares it. Until it succeeds, the bytes in `plain` are unverified.
    bool ok =
        ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), bytes) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(label.data()),
                          int(label.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &len, bytes + NONCE_SIZE, int(n)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(TAG_SIZE),
                            const_cast<unsigned char*>(bytes + NONCE_SIZE + n)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + len, &fin) == 1;
    if (!ok) {
        // Decrypted bytes that failed the check are wiped and never reach the caller.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace engine::protect

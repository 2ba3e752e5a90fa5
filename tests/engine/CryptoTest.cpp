/*
 * Checks the crypto helpers against fixed digests and Base64 pairs, has OpenSSL itself judge a
 * generated authority and server certificate, and tries the atomic file writer in a real temporary
 * folder. The certificate test turns both PEM texts into X509 objects through one helper and frees
 * them itself. The file test looks at the content, the mode bits and what else is left in the
 * directory.
 */
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <fstream>

#include "Harness.h"
#include "engine/crypto/Certificates.h"
#include "engine/crypto/Crypto.h"
#include "engine/store/SafeFiles.h"

using namespace engine::crypto;

namespace {

TEST(CryptoTest, DigestsAndBase64MatchKnownValues) {
    EXPECT_EQ(HexEncode(Sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Base64Encode(Sha512("")).substr(0, 12), "z4PhNX7vuL3x");
    struct Case {
        std::string raw, text;
    };
    // The explicit length 2 keeps the zero byte of the last raw value, where the literal alone
    // would end at it. Bytes 00 FF split into the sextets 0, 15 and 60, hence "AP8" and one pad.
    for (auto& c : std::vector<Case>{{"", ""},
                                     {"f", "Zg=="},
                                     {"fo", "Zm8="},
                                     {"foo", "Zm9v"},
                                     {std::string("\0\xff", 2), "AP8="}}) {
        EXPECT_EQ(Base64Encode(c.raw), c.text);
        // Empty text must decode to an empty string, not to the empty optional that marks bad
        // input.
        EXPECT_EQ(Base64Decode(c.text), c.raw);
    }
    for (const char* bad : {"Zg=", "Zm9v\n", "Z!==", "===="})
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
    EXPECT_EQ(RandomBytes(32).size(), 32u);
    EXPECT_NE(RandomBytes(16), RandomBytes(16));
    EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
}

// The caller owns the result and frees it with X509_free; it is null when the PEM cannot be
// parsed. The BIO reads pem's bytes in place, so it is freed before returning.
X509* ReadCert(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return c;
}

TEST(CryptoTest, ServerCertificateVerifiesAgainstItsAuthorityForLoopbackNames) {
    auto certs = MakeLocalCertificates();
    X509* ca = ReadCert(certs.authority.certificatePem);
    X509* server = ReadCert(certs.server.certificatePem);
    ASSERT_TRUE(ca && server);
    X509_STORE* store = X509_STORE_new();
    // The store takes its own reference, so ca is still freed separately below.
    X509_STORE_add_cert(store, ca);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, server, nullptr);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
    // Set before verifying, so that X509_verify_cert checks the name as well as the chain.
    X509_VERIFY_PARAM_set1_host(param, "localhost", 0);
    EXPECT_EQ(X509_verify_cert(ctx), 1)
        << X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
    EXPECT_EQ(X509_check_ip_asc(server, "127.0.0.1", 0), 1);
    EXPECT_NE(X509_check_host(server, "example.com", 0, 0, nullptr), 1);
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    X509_free(ca);
    X509_free(server);
}

TEST(SafeFilesTest, AtomicWriteReplacesAndCanBeOwnerOnly) {
    testing_support::TempDir dir;
    auto f = dir.Path() / "sub" / "key.pem";
    engine::files::WriteFileAtomically(f, "one");
    engine::files::WriteFileAtomically(f, "two", true);
    std::ifstream in(f);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "two");
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A single entry means that neither write left a temporary file beside key.pem.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.parent_path()), {}), 1);
}

}  // namespace

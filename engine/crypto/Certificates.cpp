/*
 * Creates a self-signed authority and a server certificate signed with its key, and returns both
 * with their private keys as PEM text. MakeLocalCertificates drives the helpers: NewKey and
 * NewCert produce an unsigned certificate, AddExtension fills it in, X509_sign seals it and ToPem
 * writes it out. A signature covers the finished contents, so the issuer and the extensions must
 * be in place before signing. The unique_ptr aliases release the OpenSSL objects when a step
 * throws.
 */
#include "engine/crypto/Certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

#include "engine/crypto/Crypto.h"

namespace engine::crypto {
namespace {

// Makes a free function part of the deleter's type, so no function pointer is stored. F must
// return void: BIO_free_all fits, BIO_free with its int result would not.
template <class T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// OpenSSL signals failure with 0 or a negative number. Success is not always 1, since X509_sign
// returns the signature's size, so anything positive passes.
void Check(int ok, const char* what) {
    if (ok <= 0) throw std::runtime_error(std::string("certificate creation failed: ") + what);
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("certificate creation failed: key");
    return key;
}

std::string ToPem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_X509(bio.get(), cert), "pem");
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO, so they are copied before it is freed on return.
    return std::string(data, std::size_t(n));
}

std::string ToPem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // With no cipher and no passphrase the key is written unencrypted.
    Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), "pem");
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, std::size_t(n));
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("certificate creation failed: extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores its own copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

CertPtr NewCert(EVP_PKEY* key, const std::string& commonName, int days) {
    CertPtr cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    Check(X509_set_version(cert.get(), 2), "version");
    // A random positive 63-bit serial.
    std::string r = RandomBytes(8);
    unsigned long long serial = 0;
    for (unsigned char c : r) serial = (serial << 8) | c;
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial & 0x7fffffffffffffffULL);
    // Starting an hour in the past lets a peer whose clock runs slightly behind accept a fresh
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(days) * 24 * 3600);
    Check(X509_set_pubkey(cert.get(), key), "pubkey");
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Vantor local"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return cert;
}

}  // namespace

LocalCertificates MakeLocalCertificates(const std::vector<std::string>& dnsNames,
                                        const std::vector<std::string>& ipAddresses,
                                        int validDays) {
    KeyPtr caKey = NewKey();
    CertPtr ca = NewCert(caKey.get(), "Vantor local authority", validDays);
    Check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())), "issuer");
    // pathlen:0 lets this authority sign end certificates but no further authorities.
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Hashes the public key set in NewCert. It must exist before the server certificate copies it
    // as its authority key identifier.
    AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    Check(X509_sign(ca.get(), caKey.get(), EVP_sha256()), "sign authority");

    KeyPtr serverKey = NewKey();
    std::string cn =
        dnsNames.empty() ? (ipAddresses.empty() ? "localhost" : ipAddresses[0]) : dnsNames[0];
    CertPtr server = NewCert(serverKey.get(), cn, validDays);
    Check(X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())), "issuer");
    std::string san;
    for (auto& d : dnsNames) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
    for (auto& ip : ipAddresses) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
    AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.get(), ca.get(), NID_key_usage,
                 "critical,digitalSignature,keyEncipherment");
    AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    if (!san.empty()) AddExtension(server.get(), ca.get(), NID_subject_alt_name, san);
    AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(server.get(), caKey.get(), EVP_sha256()), "sign server");

    return {{ToPem(ca.get()), ToPem(caKey.get())}, {ToPem(server.get()), ToPem(serverKey.get())}};
}

}  // namespace engine::crypto

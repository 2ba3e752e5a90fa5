#pragma once
// A fresh private authority and a server certificate for localhost and 127.0.0.1, written as
// PEM files for a service to serve and a client to trust.
#include <filesystem>
#include <string>

#include "engine/crypto/Certificates.h"
#include "engine/store/SafeFiles.h"

namespace testing_support {

struct CertificateFiles {
    std::filesystem::path cert, key, ca;
};

// DIR/NAME.pem, DIR/NAME-key.pem (owner-only) and DIR/NAME-ca.pem, valid for 30 days.
inline CertificateFiles WriteLocalCertificates(const std::filesystem::path& dir,
                                               const std::string& name) {
    auto certs = engine::crypto::MakeLocalCertificates({"localhost"}, {"127.0.0.1"}, 30);
    CertificateFiles f{dir / (name + ".pem"), dir / (name + "-key.pem"), dir / (name + "-ca.pem")};
    engine::files::WriteFileAtomically(f.cert, certs.server.certificatePem);
    engine::files::WriteFileAtomically(f.key, certs.server.privateKeyPem, true);
    engine::files::WriteFileAtomically(f.ca, certs.authority.certificatePem);
    return f;
}

}  // namespace testing_support

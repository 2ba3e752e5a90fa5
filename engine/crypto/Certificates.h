#pragma once
// A private certificate authority and a server certificate signed by it, for services on
// loopback: the reference web service on first start, and the test servers.
#include <string>
#include <vector>

namespace engine::crypto {

struct PemPair {
    std::string certificatePem;
    std::string privateKeyPem;
};

struct LocalCertificates {
    PemPair authority;  // clients trust authority.certificatePem
    PemPair server;     // the server presents this
};

// EC P-256 keys; the server certificate names every DNS name and IP address given.
LocalCertificates MakeLocalCertificates(const std::vector<std::string>& dnsNames = {"localhost"},
                                        const std::vector<std::string>& ipAddresses = {"127.0.0.1"},
                                        int validDays = 825);

}  // namespace engine::crypto

// The browser's hashes and Base64 (plain C++): the standard's test vectors everywhere, and on the
// desktop the same results as OpenSSL's over random inputs of every padding length.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/crypto/Crypto.h"
#include "engine/crypto/PortableCrypto.h"

namespace {

using engine::crypto::HexEncode;
namespace portable = engine::crypto::portable;

TEST(PortableCrypto, DigestsMatchTheStandardVectors) {
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(HexEncode(portable::Sha256("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexEncode(portable::Sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(HexEncode(portable::Sha256(twoBlocks)),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(HexEncode(portable::Sha512("")),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    EXPECT_EQ(HexEncode(portable::Sha512("abc")),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(PortableCrypto, Base64Forms) {
    struct Case {
        std::string raw, text;
    };
    for (auto& c : std::vector<Case>{{"", ""},
                                     {"f", "Zg=="},
                                     {"fo", "Zm8="},
                                     {"foo", "Zm9v"},
                                     {"foob", "Zm9vYg=="},
                                     {std::string("\0\xff", 2), "AP8="}}) {
        EXPECT_EQ(portable::Base64Encode(c.raw), c.text);
        EXPECT_EQ(portable::Base64Decode(c.text), c.raw);
    }
    for (const char* bad : {"Zg=", "Zm9v\n", "Z!==", "====", "Zg=a", "Zg==Zm8=", "Z===", " Zg="})
        EXPECT_FALSE(portable::Base64Decode(bad).has_value()) << bad;
}

// Where the build's own functions are another implementation (OpenSSL on the desktop), both give
// the same bytes; in the browser this compares the functions with themselves.
TEST(PortableCrypto, SameAsTheBuildsOwn) {
    std::mt19937 random(7);
    const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \n!";
    for (std::size_t size = 0; size < 300; ++size) {
        std::string data(size, '\0');
        for (char& c : data) c = char(random());
        ASSERT_EQ(portable::Sha256(data), engine::crypto::Sha256(data)) << size;
        ASSERT_EQ(portable::Sha512(data), engine::crypto::Sha512(data)) << size;
        ASSERT_EQ(portable::Base64Encode(data), engine::crypto::Base64Encode(data)) << size;
        // Texts near Base64: valid ones with one character changed, and random ones.
        std::string text = engine::crypto::Base64Encode(data);
        if (!text.empty()) text[random() % text.size()] = alphabet[random() % alphabet.size()];
        ASSERT_EQ(portable::Base64Decode(text), engine::crypto::Base64Decode(text)) << text;
        std::string noise(size % 13, 'A');
        for (char& c : noise) c = alphabet[random() % alphabet.size()];
        ASSERT_EQ(portable::Base64Decode(noise), engine::crypto::Base64Decode(noise)) << noise;
    }
}

}  // namespace

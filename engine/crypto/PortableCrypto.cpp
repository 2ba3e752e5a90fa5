/*
 * Computes both hashes through one template and converts bytes to and from Base64, keeping no
 * state between calls. Sha256 and Sha512 each pass a starting state to Digest, whose Kind
 * parameter supplies the word type, round count, constants and mixing functions. Digest pads a
 * copy of the message, folds it into the state block by block and writes the state out as bytes.
 * The Base64 pair works on groups of three bytes and four characters, ALPHABET mapping one way and
 * Sextet the other.
 */
#include "engine/crypto/PortableCrypto.h"

#include <array>
#include <cstdint>

namespace engine::crypto::portable {
namespace {

// Rotates right; the bits that fall off the low end return at the top, so a 32-bit 1 rotated by 1
// is 0x80000000. Word must be unsigned and n between 1 and its width minus 1, since n = 0 would
// shift by the full width, which is undefined.
template <class Word>
Word Rotr(Word x, int n) {
    return Word(x >> n) | Word(x << (sizeof(Word) * 8 - n));
}

// One constant per round, indexed by the round number, so the order matters. Each equals the upper
// 32 bits of the K512 entry at the same index.
constexpr std::array<std::uint32_t, 64> K256 = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint64_t, 80> K512 = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The two differ only in word size, rounds, constants and the rotation counts.
struct Sha256Kind {
    using Word = std::uint32_t;
    static constexpr int ROUNDS = 64;
    static constexpr const auto& K = K256;
    // S0 and S1 mix the working variables in the rounds; s0 and s1 expand the message words and
    // end in a plain shift, not a rotation.
    static Word S0(Word x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
    static Word S1(Word x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
    static Word s0(Word x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
    static Word s1(Word x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }
};
struct Sha512Kind {
    using Word = std::uint64_t;
    static constexpr int ROUNDS = 80;
    static constexpr const auto& K = K512;
    static Word S0(Word x) { return Rotr(x, 28) ^ Rotr(x, 34) ^ Rotr(x, 39); }
    static Word S1(Word x) { return Rotr(x, 14) ^ Rotr(x, 18) ^ Rotr(x, 41); }
    static Word s0(Word x) { return Rotr(x, 1) ^ Rotr(x, 8) ^ (x >> 7); }
    static Word s1(Word x) { return Rotr(x, 19) ^ Rotr(x, 61) ^ (x >> 6); }
};

// `h` comes in by value as the starting state and is updated after each block; its final words are
// the digest.
template <class Kind>
std::string Digest(std::string_view data, std::array<typename Kind::Word, 8> h) {
    using Word = typename Kind::Word;
    constexpr std::size_t W = sizeof(Word);
    constexpr std::size_t BLOCK = 16 * W;
    // The message, a 1 bit, zeros, and its length in bits (big-endian, in the last 2 words).
    std::string padded(data);
    // The 0x80 byte goes in even when the message fills its block, so empty input still makes one
    // block. With 64-byte blocks, "abc" grows to 4 bytes, then 56, then 64 with the length; a
    // 56-byte message needs two blocks.
    padded.push_back(char(0x80));
    while (padded.size() % BLOCK != BLOCK - 2 * W) padded.push_back('\0');
    std::uint64_t bits = std::uint64_t(data.size()) * 8;
    // The count is only 64 bits wide, so with 8-byte words the first 8 of the 16 length bytes are
    // written as zero, which also avoids shifting by 64 or more.
    for (std::size_t i = 0; i < 2 * W; ++i)
        padded.push_back(i < 2 * W - 8 ? '\0' : char(bits >> (8 * (2 * W - 1 - i))));

    for (std::size_t block = 0; block < padded.size(); block += BLOCK) {
        Word w[Kind::ROUNDS];
        for (int t = 0; t < 16; ++t) {
            Word v = 0;
            for (std::size_t b = 0; b < W; ++b)
                v = Word(v << 8) | static_cast<unsigned char>(padded[block + t * W + b]);
            w[t] = v;
        }
        // Each further word is built from words up to 16 places back, so the block's own 16 must
        // be in place first. Sums wrap at the word size, as the algorithm requires.
        for (int t = 16; t < Kind::ROUNDS; ++t)
            w[t] = Kind::s1(w[t - 2]) + w[t - 7] + Kind::s0(w[t - 15]) + w[t - 16];
        Word a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int t = 0; t < Kind::ROUNDS; ++t) {
            Word t1 = k + Kind::S1(e) + ((e & f) ^ (~e & g)) + Word(Kind::K[t]) + w[t];
            Word t2 = Kind::S0(a) + ((a & b) ^ (a & c) ^ (b & c));
            // Each variable takes its neighbour's old value, so the moves run from the last to the
            // first; `e` must read `d` before `d` is overwritten.
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
    }
    std::string out;
    // Most significant byte first, whatever the byte order of the machine.
    for (Word v : h)
        for (std::size_t b = 0; b < W; ++b) out.push_back(char(v >> (8 * (W - 1 - b))));
    return out;
}

constexpr const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of ALPHABET. '=' also gives -1, which is how Base64Decode refuses padding outside the
// places it has counted.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Sha256(std::string_view data) {
    return Digest<Sha256Kind>(data, {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f,
                                     0x9b05688c, 0x1f83d9ab, 0x5be0cd19});
}

std::string Sha512(std::string_view data) {
    return Digest<Sha512Kind>(
        data, {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
               0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179});
}

std::string Base64Encode(std::string_view data) {
    std::string out;
    out.reserve(4 * ((data.size() + 2) / 3));
    for (std::size_t i = 0; i < data.size(); i += 3) {
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
        // other bits of `n`. "Ma" gives 0x4D6100, sextets 19, 22, 4 and a missing last one:
        // "TWE=".
        std::uint32_t n = std::uint32_t(static_cast<unsigned char>(data[i])) << 16;
        if (i + 1 < data.size()) n |= std::uint32_t(static_cast<unsigned char>(data[i + 1])) << 8;
        if (i + 2 < data.size()) n |= static_cast<unsigned char>(data[i + 2]);
        out.push_back(ALPHABET[(n >> 18) & 63]);
        out.push_back(ALPHABET[(n >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? ALPHABET[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < data.size() ? ALPHABET[n & 63] : '=');
    }
    return out;
}

// Empty text decodes to an empty string, not to none.
std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') {
        if (pad == 0) return std::nullopt;  // "x=" in the middle of the last group
        ++pad;
    }
    std::string out;
    out.reserve(3 * (text.size() / 4));
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            std::size_t at = i + j;
            // Counted padding stands for zero bits, and the resize below drops the bytes it made:
            // "TWE=" yields three bytes, of which one is cut to leave "Ma". For "====" only two
            // places count as padding, so the first '=' is refused.
            int v = at >= text.size() - pad ? 0 : Sextet(text[at]);
            if (v < 0) return std::nullopt;
            n = (n << 6) | std::uint32_t(v);
        }
        out.push_back(char(n >> 16));
        out.push_back(char(n >> 8));
        out.push_back(char(n));
    }
    out.resize(out.size() - pad);
    return out;
}

}  // namespace engine::crypto::portable

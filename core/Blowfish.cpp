/*
 * Implements the Blowfish cipher over big-endian 8-byte blocks. The constructor mixes the key into
 * copies of the initial P-array and S-boxes, then refills both with successive encryptions of a
 * running block, so every later block operation depends on the key. Crypt walks a buffer block by
 * block in ECB, CBC or CFB, chaining from a local copy of Chain, so each call starts afresh and
 * the object is never changed. The string methods pad UTF-8 text to whole blocks, encrypt it in
 * ECB and hex-encode the result, and reverse those steps.
 */
#include "core/Blowfish.h"

#include "core/BlowfishTables.h"

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr unsigned kMaxKeyLength = 56;
constexpr unsigned kBlockSize = 8;
constexpr int kRounds = 16;

// The first byte becomes the most significant: bytes 01 02 03 04 read as 0x01020304.
std::uint32_t ReadWord(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

void WriteWord(std::uint32_t word, std::uint8_t* bytes)
{
    bytes[0] = std::uint8_t(word >> 24);
    bytes[1] = std::uint8_t(word >> 16);
    bytes[2] = std::uint8_t(word >> 8);
    bytes[3] = std::uint8_t(word);
}

void ReadBlock(const std::uint8_t* bytes, std::uint32_t* block)
{
    block[0] = ReadWord(bytes);
    block[1] = ReadWord(bytes + 4);
}

void WriteBlock(const std::uint32_t* block, std::uint8_t* bytes)
{
    WriteWord(block[0], bytes);
    WriteWord(block[1], bytes + 4);
}

// The value of an uppercase hexadecimal digit; -1 for any other character.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Rounds up to whole blocks, with one block as the minimum: 13 gives 16, 16 stays 16, and 0 gives
// 8, so an empty text still yields one block.
unsigned WholeBlocks(unsigned length)
{
    const unsigned rounded = (length + kBlockSize - 1) / kBlockSize * kBlockSize;
    return rounded == 0 ? kBlockSize : rounded;
}

} // namespace

CBlowFish::CBlowFish(const std::uint8_t* key, unsigned keyLength, const std::uint32_t* iv)
{
    IV[0] = Chain[0] = iv[0];
    IV[1] = Chain[1] = iv[1];
    if (keyLength == 0)
        throw EBlowFishError(QStringLiteral("Incorrect key length"));
    // Keys over 56 bytes use only their first 56; the zero check above has to come first because
    // the modulo below divides by this length.
    const unsigned length = std::min(keyLength, kMaxKeyLength);

    std::memcpy(P, kBlowfishInitialP, sizeof P);
    std::memcpy(S, kBlowfishInitialS, sizeof S);
    unsigned next = 0;
    for (std::uint32_t& entry : P)
    {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
        {
            // Key bytes wrap around: a 3-byte key k0 k1 k2 gives the words k0k1k2k0, then
            // k1k2k0k1, and so on over all 18 entries.
            word = word << 8 | key[next];
            next = (next + 1) % length;
        }
        entry ^= word;
    }

    // The block starts at zero and is never reset, so each encryption takes the previous output
    // and the entries just rewritten; 9 encryptions refill P, then 512 refill the S-boxes in
    // order.
    std::uint32_t block[2] = {0, 0};
    for (int i = 0; i < 18; i += 2)
    {
        EncryptBlock(block);
        P[i] = block[0];
        P[i + 1] = block[1];
    }
    for (auto& box : S)
    {
        for (int i = 0; i < 256; i += 2)
        {
            EncryptBlock(block);
            box[i] = block[0];
            box[i + 1] = block[1];
        }
    }
}

std::uint32_t CBlowFish::F(std::uint32_t x) const
{
    // Splits x into four bytes, most significant first, each indexing its own S-box; the additions
    // wrap modulo 2^32.
    return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
}

void CBlowFish::EncryptBlock(std::uint32_t* block) const
{
    std::uint32_t left = block[0];
    std::uint32_t right = block[1];
    for (int round = 0; round < kRounds; ++round)
    {
        left ^= P[round];
        right ^= F(left);
        std::swap(left, right);
    }
    // Undoes the swap of the last round before the final two P-array whitenings.
    std::swap(left, right);
    right ^= P[kRounds];
    left ^= P[kRounds + 1];
    block[0] = left;
    block[1] = right;
}

void CBlowFish::DecryptBlock(std::uint32_t* block) const
{
    std::uint32_t left = block[0];
    std::uint32_t right = block[1];
    // The rounds use P[17] down to P[2] and the end uses P[1] and P[0]: the encryption's subkeys
    // in reverse.
    for (int round = kRounds + 1; round > 1; --round)
    {
        left ^= P[round];
        right ^= F(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= P[1];
    left ^= P[0];
    block[0] = left;
    block[1] = right;
}

void CBlowFish::Crypt(const std::uint8_t* input, std::uint8_t* output, unsigned length, int mode,
                      bool encrypt) const
{
    if (length == 0 || length % kBlockSize != 0)
        throw EBlowFishError(QStringLiteral("Incorrect buffer length"));
    // A local copy, so Crypt stays const and every call chains from the state set at construction.
    std::uint32_t chain[2] = {Chain[0], Chain[1]};
    for (unsigned offset = 0; offset < length; offset += kBlockSize)
    {
        std::uint32_t in[2];
        ReadBlock(input + offset, in);
        std::uint32_t out[2];
        switch (mode)
        {
        case CBC:
            if (encrypt)
            {
                out[0] = in[0] ^ chain[0];
                out[1] = in[1] ^ chain[1];
                EncryptBlock(out);
                std::copy(out, out + 2, chain);
            }
            else
            {
                // The ciphertext stays in `in`, which was read before the output is written, so
                // decrypting in place still chains from the original ciphertext.
                std::copy(in, in + 2, out);
                DecryptBlock(out);
                out[0] ^= chain[0];
                out[1] ^= chain[1];
                std::copy(in, in + 2, chain);
            }
            break;
        case CFB:
            // The feedback register is encrypted in both directions to make the keystream; the
            // ciphertext block (`out` when encrypting, `in` when decrypting) becomes the next
            // register.
            EncryptBlock(chain);
            out[0] = in[0] ^ chain[0];
            out[1] = in[1] ^ chain[1];
            std::copy(encrypt ? out : in, (encrypt ? out : in) + 2, chain);
            break;
        default:
            // Any mode other than CBC or CFB is ECB: each block stands on its own.
            std::copy(in, in + 2, out);
            if (encrypt)
                EncryptBlock(out);
            else
                DecryptBlock(out);
            break;
        }
        WriteBlock(out, output + offset);
    }
}

void CBlowFish::Encrypt(const std::uint8_t* input, std::uint8_t* output, unsigned length, int mode) const
{
    Crypt(input, output, length, mode, true);
}

void CBlowFish::Decrypt(const std::uint8_t* input, std::uint8_t* output, unsigned length, int mode) const
{
    Crypt(input, output, length, mode, false);
}

void CBlowFish::ByteToHex(std::uint8_t byte, char* output)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // High nibble first: 0xA7 gives "A7".
    output[0] = kDigits[byte >> 4];
    output[1] = kDigits[byte & 0x0F];
    output[2] = '\0';
}

void CBlowFish::HexToByte(const char* text, std::uint8_t& output)
{
    output = 0;
    for (int i = 0; i < 2; ++i)
    {
        // A non-digit stops the loop with the bits read so far: "3G" gives 0x03 and "G3" gives 0.
        const int value = DigitValue(text[i]);
        if (value < 0)
            return;
        output = std::uint8_t(output << 4 | value);
    }
}

void CBlowFish::BytesToHex(const std::uint8_t* bytes, char* output, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        ByteToHex(bytes[i], output + 2 * i);
    // The output needs room for 2 x count + 1 characters.
    output[2 * count] = '\0';
}

void CBlowFish::HexToBytes(const char* text, std::uint8_t* output, unsigned count)
{
    const char* next = text;
    for (unsigned i = 0; i < count; ++i)
    {
        char pair[2];
        for (char& digit : pair)
        {
            // Once the NUL is reached the pointer stops advancing and '0' is supplied: "ABC" with
            // count 2 gives 0xAB and 0xC0.
            digit = *next ? *next++ : '0';
        }
        HexToByte(pair, output[i]);
    }
}

QString CBlowFish::EncryptString(const QString& text) const
{
    const QByteArray bytes = text.toUtf8();
    const unsigned length = WholeBlocks(unsigned(bytes.size()));
    // Zero-filled, so the bytes past the text form the padding: a 5-byte text gives 8 bytes and 16
    // hex digits.
    std::vector<std::uint8_t> buffer(length, 0);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    Encrypt(buffer.data(), buffer.data(), length, ECB);
    // One extra char for the NUL that BytesToHex writes; the QString takes only the digits.
    std::vector<char> hex(2 * length + 1);
    BytesToHex(buffer.data(), hex.data(), length);
    return QString::fromLatin1(hex.data(), 2 * length);
}

QString CBlowFish::DecryptString(const QString& text) const
{
    const QByteArray hex = text.toLatin1();
    // Short or odd digit counts still give whole blocks: 20 digits give 10 bytes, rounded up to
    // 16, and the last six come from supplied '0' digits.
    const unsigned length = WholeBlocks(unsigned(hex.size()) / 2);
    std::vector<std::uint8_t> buffer(length, 0);
    HexToBytes(hex.constData(), buffer.data(), length);
    Decrypt(buffer.data(), buffer.data(), length, ECB);
    // The first zero byte ends the text and drops the padding; a text that itself held a zero byte
    // comes back cut at that byte.
    const auto end = std::find(buffer.begin(), buffer.end(), std::uint8_t(0));
    const QByteArray plain(reinterpret_cast<const char*>(buffer.data()), end - buffer.begin());
    // Stateless: a sequence cut off at the end is an error too, not input awaited.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(plain);
    return utf8.hasError() ? QString::fromLatin1(plain) : decoded;
}

#pragma once
// The Blowfish block cipher (64-bit blocks, 16 rounds, the published key schedule) with ECB, CBC and 64-bit
// CFB over whole buffers, hexadecimal conversions, and the two text operations of the settings store.
// Blocks are read big-endian: bytes 0-3 are the left word, bytes 4-7 the right one, so results equal the
// algorithm's published test vectors.
#include "platform/sys/Exception.h"

#include <QString>
#include <cstdint>

// The cipher's own errors: "Incorrect key length" and "Incorrect buffer length".
class EBlowFishError : public Exception
{
public:
    using Exception::Exception;
};

class CBlowFish
{
public:
    enum Mode
    {
        ECB = 0,
        CBC = 1,
        CFB = 2 // 64-bit feedback
    };

    // A key of 1 to 56 bytes (longer keys use their first 56); `iv` is the left and right word of the
    // initialisation vector that CBC and CFB start from.
    CBlowFish(const std::uint8_t* key, unsigned keyLength, const std::uint32_t* iv);

    // One block, the left and right word, in place.
    void EncryptBlock(std::uint32_t* block) const;
    void DecryptBlock(std::uint32_t* block) const;

    // Whole buffers of a non-zero multiple of 8 bytes; `output` may be `input`. Mode 1 is CBC, 2 CFB, any
    // other ECB. Every call starts its chaining from the initialisation vector.
    void Encrypt(const std::uint8_t* input, std::uint8_t* output, unsigned length, int mode) const;
    void Decrypt(const std::uint8_t* input, std::uint8_t* output, unsigned length, int mode) const;

    // Two uppercase digits and a NUL.
    static void ByteToHex(std::uint8_t byte, char* output);
    // Reads up to two digits '0'-'9' or 'A'-'F'; any other character (a lowercase letter, the NUL) ends
    // the conversion and the byte keeps the value reached.
    static void HexToByte(const char* text, std::uint8_t& output);
    // 2 x count digits and a NUL.
    static void BytesToHex(const std::uint8_t* bytes, char* output, unsigned count);
    // `count` bytes from 2 x count digits of a NUL-terminated text; digits beyond its end count as '0', so
    // a short text is never read past its NUL.
    static void HexToBytes(const char* text, std::uint8_t* output, unsigned count);

    // The text's UTF-8 bytes padded with zero bytes to whole blocks (one block for an empty text),
    // encrypted in ECB, as uppercase hexadecimal text: 16 digits a block.
    QString EncryptString(const QString& text) const;
    // The reverse: the decrypted bytes up to the first zero byte. Bytes that are not UTF-8 are read as
    // Latin-1, as the 8-bit texts of older stores are.
    QString DecryptString(const QString& text) const;

private:
    std::uint32_t F(std::uint32_t x) const;
    void Crypt(const std::uint8_t* input, std::uint8_t* output, unsigned length, int mode,
               bool encrypt) const;

    std::uint32_t IV[2];
    std::uint32_t Chain[2];
    std::uint32_t P[18];
    std::uint32_t S[4][256];
};

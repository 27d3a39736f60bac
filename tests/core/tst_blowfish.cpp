/*
 * Tests the block cipher class against published vectors for single blocks, key lengths and
 * chaining modes. It then checks the class's rules: modes other than CBC and CFB act as ECB,
 * lengths that are zero or not a multiple of eight are refused, and key bytes past 56 are ignored.
 * It also checks that the hex helpers and the string wrappers round-trip text as the store needs.
 * The helpers build byte vectors from hex or text and pad a buffer to whole blocks before
 * encrypting or decrypting it in place, so each test compares plain vectors.
 */
#include "core/Blowfish.h"
#include "support/Caught.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return Bytes(raw.begin(), raw.end());
}

Bytes FromText(const QByteArray& text)
{
    return Bytes(text.begin(), text.end());
}

// Gives the first count bytes as uppercase hex, matching how the expected cipher columns are
// written.
QByteArray ToHex(const Bytes& bytes, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(count)).toHex().toUpper();
}

// The default initialisation vector, for tests that do not depend on one.
const std::uint32_t kZeroIV[2] = {0, 0};

CBlowFish Cipher(const Bytes& key, const std::uint32_t* iv = kZeroIV)
{
    return CBlowFish(key.data(), unsigned(key.size()), iv);
}

// The cipher text of one buffer, `length` rounded up to whole blocks with zero bytes.
Bytes Run(const CBlowFish& cipher, Bytes data, int mode, bool encrypt)
{
    // Rounds up to whole 8-byte blocks with zero bytes. For example, 9 bytes become (9 + 7) / 8 *
    // 8 = 16. An empty buffer stays empty.
    data.resize((data.size() + 7) / 8 * 8, 0);
    if (encrypt)
        cipher.Encrypt(data.data(), data.data(), unsigned(data.size()), mode);
    else
        cipher.Decrypt(data.data(), data.data(), unsigned(data.size()), mode);
    return data;
}

// The key shared by the string and mode tests, so that two separately built ciphers can read each
// other's output.
const char* const kStoreKey = "brenwick";

CBlowFish StoreCipher()
{
    return Cipher(FromText(kStoreKey));
}

} // namespace

class TestBlowfish : public QObject
{
    Q_OBJECT

private slots:
    // Eric Young's ECB vectors and the algorithm author's text-key vectors.
    void publishedEcbVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        const auto hexKey = [](const char* key, const char* plain, const char* cipher)
        {
            // The row name shows the key and plain text in hex, so a failing vector can be found.
            QTest::addRow("key %s, %s", key, plain)
                << QByteArray::fromHex(key) << QByteArray::fromHex(plain) << QByteArray(cipher);
        };
        hexKey("0000000000000000", "0000000000000000", "4EF997456198DD78");
        hexKey("FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A");
        hexKey("3000000000000000", "1000000000000001", "7D856F9A613063F2");
        hexKey("1111111111111111", "1111111111111111", "2466DD878B963C9D");
        hexKey("0123456789ABCDEF", "1111111111111111", "61F9C3802281B096");
        hexKey("1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7");
        hexKey("FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D");
        hexKey("7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B");
        hexKey("0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0");
        hexKey("0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2");
        hexKey("0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4");
        hexKey("FFFFFFFFFFFFFFFF", "0000000000000000", "F256805ED316B2DD");
        hexKey("0123456789ABCDEF", "0000000000000000", "245946885754369A");
        hexKey("FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A");
        // The two text-key rows use the key's characters as bytes, not hex digits.
        QTest::newRow("text key, alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                            << QByteArray("BLOWFISH") << QByteArray("324ED0FEF413A203");
        QTest::newRow("text key, question")
            << QByteArray("Who is John Galt?") << QByteArray::fromHex("FEDCBA9876543210")
            << QByteArray("CC91732B8022F684");
    }
    void publishedEcbVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        // The key column already holds raw bytes, since the hex rows were decoded when added, so
        // FromText only copies them.
        const CBlowFish blowfish = Cipher(FromText(key));
        const Bytes encrypted = Run(blowfish, FromText(plain), CBlowFish::ECB, true);
        QCOMPARE(ToHex(encrypted, 8), cipher);
        // Decryption must restore the same plain bytes from the cipher text.
        QCOMPARE(Run(blowfish, encrypted, CBlowFish::ECB, false), FromText(plain));

        // The block operations work on the big-endian words of the same block.
        std::uint32_t block[2] = {qFromBigEndian<std::uint32_t>(plain.constData()),
                                  qFromBigEndian<std::uint32_t>(plain.constData() + 4)};
        // The block call takes the block as two 32-bit words read big-endian, so it must agree
        // with the byte-buffer path.
        blowfish.EncryptBlock(block);
        // Each word becomes eight uppercase hex digits with leading zeros, so the pair forms the
        // same 16-digit text as the cipher column.
        QCOMPARE(QByteArray::number(block[0], 16).rightJustified(8, '0').toUpper() +
                     QByteArray::number(block[1], 16).rightJustified(8, '0').toUpper(),
                 cipher);
        blowfish.DecryptBlock(block);
        // Only the first word is compared after decrypting the block back.
        QCOMPARE(block[0], qFromBigEndian<std::uint32_t>(plain.constData()));
    }

    // Prefixes of one key, 1 to 24 bytes long, encrypting FEDCBA9876543210.
    void publishedKeyLengthVectors_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("cipher");
        const char* const ciphers[] = {
            "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
            "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
            "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
            "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
            "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
            "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
        // Row n keeps the first n bytes of the 24-byte key.
        for (int length = 1; length <= 24; ++length)
            QTest::addRow("%d bytes", length) << length << QByteArray(ciphers[length - 1]);
    }
    void publishedKeyLengthVectors()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, cipher);
        Bytes key = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
        // Shortening the vector leaves exactly the prefix of the requested length as the key.
        key.resize(std::size_t(length));
        QCOMPARE(ToHex(Run(Cipher(key), FromHex("FEDCBA9876543210"), CBlowFish::ECB, true), 8), cipher);
    }

    // Eric Young's chaining vectors: the 29 bytes of "7654321 Now is the time for " and its NUL. Only the
    // first 29 bytes of the zero-padded result count: in CBC every byte of the last block depends on the
    // padding, so the vector there covers all 32.
    void publishedChainingVectors_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("compared");
        QTest::addColumn<QByteArray>("cipher");
        // The compared column counts bytes: the CBC row checks all 32 padded bytes, the CFB row
        // only the 29 message bytes.
        QTest::newRow("CBC") << int(CBlowFish::CBC) << 32
                             << QByteArray(
                                    "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
        QTest::newRow("CFB") << int(CBlowFish::CFB) << 29
                             << QByteArray("E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");
    }
    void publishedChainingVectors()
    {
        QFETCH(int, mode);
        QFETCH(int, compared);
        QFETCH(QByteArray, cipher);
        // The vector's initialisation vector, given as two big-endian words.
        const std::uint32_t iv[2] = {0xFEDCBA98, 0x76543210};
        const CBlowFish blowfish = Cipher(FromHex("0123456789ABCDEFF0E1D2C3B4A59687"), iv);
        Bytes plain = FromText("7654321 Now is the time for ");
        // The NUL makes 29 bytes, which Run pads to 32.
        plain.push_back(0);
        const Bytes first = Run(blowfish, plain, mode, true);
        QCOMPARE(ToHex(first, std::size_t(compared)), cipher);
        // Every call starts again from the initialisation vector.
        QCOMPARE(Run(blowfish, plain, mode, true), first);
        Bytes back = Run(blowfish, first, mode, false);
        // Drops the three padding bytes before comparing with the message.
        back.resize(plain.size());
        QCOMPARE(back, plain);
    }

    void modesOtherThanOneAndTwoAreEcb()
    {
        const CBlowFish blowfish = StoreCipher();
        const Bytes plain = FromText("sixteen bytes!!!");
        const Bytes ecb = Run(blowfish, plain, CBlowFish::ECB, true);
        // An unknown mode, whether 7 or -1, gives exactly the ECB cipher text.
        QCOMPARE(Run(blowfish, plain, 7, true), ecb);
        QCOMPARE(Run(blowfish, plain, -1, true), ecb);
        // Equal blocks give equal cipher blocks only in ECB.
        const Bytes twice = FromText("abcdefghabcdefgh");
        const Bytes ecbTwice = Run(blowfish, twice, CBlowFish::ECB, true);
        // In ECB the two equal 8-byte halves encrypt to equal cipher halves.
        QVERIFY(std::equal(ecbTwice.begin(), ecbTwice.begin() + 8, ecbTwice.begin() + 8));
        const Bytes cbcTwice = Run(blowfish, twice, CBlowFish::CBC, true);
        // In CBC the first cipher block is chained into the second, so the halves differ.
        QVERIFY(!std::equal(cbcTwice.begin(), cbcTwice.begin() + 8, cbcTwice.begin() + 8));
    }

    void separateOutputEqualsInPlace()
    {
        const CBlowFish blowfish = StoreCipher();
        for (int mode : {int(CBlowFish::ECB), int(CBlowFish::CBC), int(CBlowFish::CFB)})
        {
            const Bytes plain = FromText("0123456789abcdefFEDCBA98");
            // The 24 plain bytes are already three whole blocks, so no padding is needed for a
            // separate output buffer.
            Bytes out(plain.size());
            blowfish.Encrypt(plain.data(), out.data(), unsigned(plain.size()), mode);
            // Writing to a separate buffer must give the same bytes as Run's in-place call, in
            // every mode.
            QCOMPARE(Run(blowfish, plain, mode, true), out);
            Bytes back(plain.size());
            blowfish.Decrypt(out.data(), back.data(), unsigned(out.size()), mode);
            QCOMPARE(back, plain);
        }
    }

    void refusedLengths_data()
    {
        QTest::addColumn<int>("length");
        // Zero and two lengths that are not multiples of eight are all refused, even though each
        // fits inside the 16-byte buffer.
        QTest::newRow("none") << 0;
        QTest::newRow("twelve") << 12;
        QTest::newRow("seven") << 7;
    }
    void refusedLengths()
    {
        QFETCH(int, length);
        const CBlowFish blowfish = StoreCipher();
        Bytes buffer(16, 0x5A);
        const Bytes before = buffer;
        for (bool encrypt : {true, false})
        {
            // Captures the message of the exception thrown by the call.
            const QString message = CaughtMessage(
                [&]
                {
                    if (encrypt)
                        blowfish.Encrypt(buffer.data(), buffer.data(), unsigned(length), CBlowFish::CBC);
                    else
                        blowfish.Decrypt(buffer.data(), buffer.data(), unsigned(length), CBlowFish::ECB);
                });
            QCOMPARE(message, QString("Incorrect buffer length"));
            // The buffer is unchanged, so the length is refused before any byte is written, in
            // both directions.
            QCOMPARE(buffer, before);
        }
    }

    void keyLengths()
    {
        // An empty key is refused when the cipher is built.
        QCOMPARE(CaughtMessage([] { Cipher(Bytes()); }), QString("Incorrect key length"));
        Bytes longKey(60);
        for (std::size_t i = 0; i < longKey.size(); ++i)
            longKey[i] = std::uint8_t(i * 37 + 11);
        const Bytes first56(longKey.begin(), longKey.begin() + 56);
        const Bytes first55(longKey.begin(), longKey.begin() + 55);
        const Bytes plain = FromText("BLOWFISH");
        const Bytes withLong = Run(Cipher(longKey), plain, CBlowFish::ECB, true);
        // The 60-byte key encrypts like its first 56 bytes but unlike its first 55, so bytes past
        // 56 are ignored.
        QCOMPARE(withLong, Run(Cipher(first56), plain, CBlowFish::ECB, true));
        QVERIFY(withLong != Run(Cipher(first55), plain, CBlowFish::ECB, true));
    }

    void hexDigits_data()
    {
        QTest::addColumn<QByteArray>("digits");
        QTest::addColumn<int>("value");
        // HexToByte reads up to two uppercase digits and stops at the first other character,
        // keeping the value read so far. For example, "3a" gives 3 and "A\0" gives 10, not 160.
        QTest::newRow("3 then lowercase a stops") << QByteArray("3a") << 3;
        QTest::newRow("A0") << QByteArray("A0") << 160;
        QTest::newRow("FF") << QByteArray("FF") << 255;
        QTest::newRow("09") << QByteArray("09") << 9;
        QTest::newRow("NUL first") << QByteArray("\0"
                                                 "5",
                                                 2)
                                   << 0;
        QTest::newRow("A then NUL") << QByteArray("A\0", 2) << 10;
        QTest::newRow("G stops at once") << QByteArray("G1") << 0;
    }
    void hexDigits()
    {
        QFETCH(QByteArray, digits);
        QFETCH(int, value);
        // The byte is preset to 0x77, so a row that reads no digit shows that the byte is still
        // overwritten with 0.
        std::uint8_t byte = 0x77;
        CBlowFish::HexToByte(digits.constData(), byte);
        QCOMPARE(int(byte), value);
    }

    void hexConversionsRoundTrip()
    {
        // The three x's show that ByteToHex writes two digits and a terminating NUL; otherwise the
        // byte array would read on past them.
        char two[3] = {'x', 'x', 'x'};
        CBlowFish::ByteToHex(0xAB, two);
        QCOMPARE(QByteArray(two), QByteArray("AB"));
        CBlowFish::ByteToHex(0x05, two);
        QCOMPARE(QByteArray(two), QByteArray("05"));

        Bytes all(256);
        for (int i = 0; i < 256; ++i)
            all[std::size_t(i)] = std::uint8_t(i);
        // 513 characters hold the 512 digits and the NUL that BytesToHex writes after them.
        std::vector<char> text(513, 'x');
        CBlowFish::BytesToHex(all.data(), text.data(), 256);
        QCOMPARE(QByteArray(text.data()),
                 QByteArray(reinterpret_cast<const char*>(all.data()), 256).toHex().toUpper());
        Bytes back(256);
        CBlowFish::HexToBytes(text.data(), back.data(), 256);
        QCOMPARE(back, all);
    }

    // A short text is never read past its end: the missing digits count as '0'.
    void hexToBytesPadsShortText()
    {
        // Presetting 0xEE shows that all four output bytes are written, including those past the
        // end of the text.
        Bytes out(4, 0xEE);
        CBlowFish::HexToBytes("12A", out.data(), 4);
        QCOMPARE(out, Bytes({0x12, 0xA0, 0x00, 0x00}));
    }

    void encryptStringLengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        // The output has 16 hex digits for each 8-byte block, with at least one block. The count
        // is taken in UTF-8 bytes: four "ä" are 8 bytes and need one block, while five are 10
        // bytes and need two.
        QTest::newRow("empty") << "" << 16;
        QTest::newRow("one") << "a" << 16;
        QTest::newRow("eight") << "12345678" << 16;
        QTest::newRow("nine") << "123456789" << 32;
        QTest::newRow("two-byte letters count as bytes") << QString::fromUtf8("ääää") << 16;
        QTest::newRow("nine bytes of UTF-8") << QString::fromUtf8("äääää") << 32;
    }
    void encryptStringLengths()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        const QString hex = StoreCipher().EncryptString(text);
        QCOMPARE(hex.size(), digits);
        // The stored form holds only uppercase hex digits.
        QVERIFY2(QRegularExpression("^[0-9A-F]+$").match(hex).hasMatch(), qPrintable(hex));
    }

    // The stored text is the ECB cipher text of the zero-padded bytes: what any other copy of the store
    // writes for the same key.
    void encryptStringIsEcbOfPaddedBytes()
    {
        const CBlowFish blowfish = Cipher(FromText("abcdefghijklmnopqrstuvwxyz"));
        // "BLOWFISH" fills one block exactly, so its stored text matches the published text-key
        // vector.
        QCOMPARE(blowfish.EncryptString("BLOWFISH"), QString("324ED0FEF413A203"));
        const Bytes padded = Run(blowfish, FromText("BLOWFISH!"), CBlowFish::ECB, true);
        // Nine bytes are padded with seven zeros to 16, giving 32 hex digits.
        QCOMPARE(blowfish.EncryptString("BLOWFISH!"), QString::fromLatin1(ToHex(padded, 16)));
        QCOMPARE(blowfish.DecryptString("324ED0FEF413A203"), QString("BLOWFISH"));
    }

    void stringsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("abc") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("one character") << "x";
        // A text filling its block leaves no zero byte inside it, yet it must still come back
        // intact.
        QTest::newRow("exactly one block, no zero byte") << "12345678";
        QTest::newRow("exactly two blocks") << "0123456789abcdef";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Pässwörd €ñ 日本");
        QTest::newRow("long") << QString("The quick brown fox jumps over the lazy dog. ").repeated(40);
        // Blanks at both ends must survive the round trip.
        QTest::newRow("blanks kept") << "  padded  ";
    }
    void stringsRoundTrip()
    {
        QFETCH(QString, text);
        const CBlowFish blowfish = StoreCipher();
        QCOMPARE(blowfish.DecryptString(blowfish.EncryptString(text)), text);
        // Another object with the same key reads it too.
        QCOMPARE(StoreCipher().DecryptString(blowfish.EncryptString(text)), text);
    }

    void randomTextsRoundTrip()
    {
        const CBlowFish blowfish = StoreCipher();
        // A fixed seed makes every run produce the same 200 texts.
        QRandomGenerator random(20261212);
        for (int i = 0; i < 200; ++i)
        {
            QString text;
            const int length = random.bounded(0, 70);
            for (int c = 0; c < length; ++c)
                text += QChar(char16_t(random.bounded(1, 0xD7FF)));
            QCOMPARE(blowfish.DecryptString(blowfish.EncryptString(text)), text);
        }
    }

    void anotherKeyDoesNotReadIt()
    {
        const QString hex = StoreCipher().EncryptString("secret");
        // A different key must not give back the original text.
        QVERIFY(Cipher(FromText("otherkey")).DecryptString(hex) != QString("secret"));
    }

    // Damaged stored texts decrypt to whatever they make, without failing or reading past their end.
    void damagedTextsDecryptWithoutFailing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("odd length") << "ABC";
        QTest::newRow("one digit") << "A";
        QTest::newRow("lowercase") << "deadbeefdeadbeef";
        QTest::newRow("not hex") << "hello world";
        QTest::newRow("one block and a half") << "0123456789ABCDEF01234567";
    }
    void damagedTextsDecryptWithoutFailing()
    {
        QFETCH(QString, text);
        const CBlowFish blowfish = StoreCipher();
        const QString first = blowfish.DecryptString(text);
        // Decrypting the same damaged text twice gives the same result.
        QCOMPARE(blowfish.DecryptString(text), first);
        // The missing digits of an odd or short text count as '0'.
        QString padded = text;
        // The digits one complete stored text would have. For example, "ABC" gives (1 + 7) / 8 *
        // 16 = 16, and the 24-digit row gives 32.
        const int wanted = int(std::max<qsizetype>(16, (text.size() / 2 + 7) / 8 * 16));
        // Only uppercase-hex texts are padded and compared; the lowercase and non-hex rows are
        // skipped.
        if (QRegularExpression("^[0-9A-F]*$").match(text).hasMatch())
            QCOMPARE(blowfish.DecryptString(padded.leftJustified(wanted, '0')), first);
    }

    // Bytes that are not UTF-8 come from an older store that kept 8-bit text.
    void eightBitTextReadsAsLatin1()
    {
        const CBlowFish blowfish = StoreCipher();
        // The lone 0xE9 byte is not valid UTF-8.
        const Bytes latin1 = FromText("caf\xE9");
        const Bytes encrypted = Run(blowfish, latin1, CBlowFish::ECB, true);
        // The decrypted bytes are read as Latin-1, so 0xE9 comes back as "é".
        QCOMPARE(blowfish.DecryptString(QString::fromLatin1(ToHex(encrypted, 8))), QString::fromUtf8("café"));
    }
};

QTEST_GUILESS_MAIN(TestBlowfish)
#include "tst_blowfish.moc"

// Runs the fuzz target without libFuzzer (a compiler other than clang): each file named on the command
// line, then mutations of them, for the number of seconds given by FUZZ_SECONDS (default 60).
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    // Files that cannot be opened are skipped without a message.
    QList<QByteArray> corpus;
    for (int i = 1; i < argc; ++i)
    {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (file.open(QIODevice::ReadOnly))
            corpus.append(file.readAll());
    }
    // When no file could be read, one small card is the only seed, so the loop still has something
    // to mutate.
    if (corpus.isEmpty())
        corpus.append(QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Sam\r\nORG:Acme\r\nEND:VCARD\r\n"));
    for (const QByteArray& input : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));

    const char* seconds = std::getenv("FUZZ_SECONDS");
    // A value that atoll cannot read gives 0 seconds: the seeds still run, but the mutation loop
    // does not.
    const qint64 limit = (seconds ? std::atoll(seconds) : 60) * 1000;
    // The generator is seeded from the clock, so consecutive runs try different mutations.
    QRandomGenerator random(quint32(std::time(nullptr)));
    // These are fragments of vCard syntax, line folding and encodings, inserted whole so that
    // mutations reach the reader's parsing paths and not only random bytes.
    static const char* const pieces[] = {"\r\n",
                                         "\n ",
                                         "=\r\n",
                                         ";",
                                         ":",
                                         "\\",
                                         "\"",
                                         "=0D",
                                         "BEGIN:VCARD",
                                         "END:VCARD",
                                         "CHARSET=SHIFT_JIS",
                                         "ENCODING=QUOTED-PRINTABLE",
                                         "item1.",
                                         "TYPE=WORK,FAX",
                                         "\xEF\xBB\xBF",
                                         "\xFF\xFE"};
    QElapsedTimer timer;
    timer.start();
    long runs = 0;
    while (timer.elapsed() < limit)
    {
        // A copy is mutated, so the corpus always holds the original seeds.
        QByteArray input = corpus[random.bounded(int(corpus.size()))];
        // This gives between 1 and 16 edits, since bounded(16) yields 0 to 15.
        const int edits = 1 + random.bounded(16);
        for (int e = 0; e < edits; ++e)
        {
            const int at = input.isEmpty() ? 0 : random.bounded(int(input.size()));
            switch (random.bounded(4))
            {
            case 0:
                if (!input.isEmpty())
                    input[at] = char(random.bounded(256));
                break;
            case 1:
                // Removes 0 to 31 bytes; QByteArray clips a count that runs past the end.
                input.remove(at, random.bounded(32));
                break;
            case 2:
                input.insert(at, pieces[random.bounded(int(std::size(pieces)))]);
                break;
            default:
                // Duplicates up to 63 bytes of the input itself. A start equal to the size yields
                // an empty slice.
                input.insert(at, input.mid(random.bounded(int(input.size()) + 1), random.bounded(64)));
                break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        ++runs;
    }
    std::printf("%ld inputs, no failure\n", runs);
    return 0;
}

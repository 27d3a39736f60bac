/*
 * Wraps libzip for writing and reading zip archives. TAbZipper is used in the order OpenArchive,
 * AddFiles, CloseArchive; each added file becomes a function source whose Callback opens and reads
 * the file only during zip_close, which is where the progress handlers run and where they can
 * abort. DiscardArchive drops an unwritten archive. TAbUnZipper opens an archive read-only with
 * consistency checks, lists each entry's name and size, and either reads the start of an entry or
 * extracts entries into new files, checking their sizes and reporting progress through the same
 * ProgressReporter.
 */
#include "platform/zip/Zip.h"

#include "platform/sys/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <zip.h>

namespace
{
// Turns a libzip error code, such as the one zip_open returns, into text; the error struct is
// initialised and finalised around the lookup.
QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The first name that two entries of the archive share; empty when there is none, or it cannot be read.
QString RepeatedEntryName(const QString& fileName)
{
    // Reopens the archive read-only and walks its entry names through a set, stopping at the first
    // repeat; entries whose name cannot be read are skipped.
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return QString();
    QSet<QString> seen;
    QString repeated;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && repeated.isEmpty(); ++i)
    {
        const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw);
        if (seen.contains(name))
            repeated = name;
        else
            seen.insert(name);
    }
    zip_discard(archive);
    return repeated;
}

// Progress figures go out only when they change, so a sink that repaints does so at most a hundred times
// per entry.
class ProgressReporter
{
public:
    // References to the two handlers are kept, not copies, so the handlers must outlive the
    // reporter.
    ProgressReporter(QObject* sender, const TAbArchiveProgressEvent& archive,
                     const TAbArchiveItemProgressEvent& item)
        : m_sender(sender), m_archive(archive), m_item(item)
    {
    }

    void Start(qint64 total)
    {
        m_total = total;
        m_done = 0;
        m_lastOverall = -1;
        m_abort = false;
    }
    // Each item begins with a report of 0, so the item handler sees 0 before any bytes are read.
    void BeginItem(const TAbArchiveItem& item)
    {
        m_current = item;
        m_lastItem = -1;
        Report(0);
    }
    // `read` bytes of the current item are through.
    void Report(qint64 read)
    {
        // A handler may set the abort flag through its last argument; callers check Aborted after
        // every report.
        const int itemFigure = Percent(read, m_current.UncompressedSize);
        const int overallFigure = Percent(m_done + read, m_total);
        if (itemFigure != m_lastItem && m_item)
            m_item(m_sender, m_current, itemFigure, m_abort);
        if (overallFigure != m_lastOverall && m_archive)
            m_archive(m_sender, overallFigure, m_abort);
        m_lastItem = itemFigure;
        m_lastOverall = overallFigure;
    }
    // Adds the item's bytes to the running total that later overall figures start from.
    void EndItem(qint64 read) { m_done += read; }
    bool Aborted() const { return m_abort; }

private:
    // Worked case: 512 of 2048 bytes gives 25. A part larger than the whole counts as 100, and so
    // does an empty whole, so a zero-byte file reports 100 at once.
    static int Percent(qint64 part, qint64 whole)
    {
        return whole <= 0 ? 100 : int(qMin(part, whole) * 100 / whole);
    }

    QObject* m_sender;
    const TAbArchiveProgressEvent& m_archive;
    const TAbArchiveItemProgressEvent& m_item;
    TAbArchiveItem m_current;
    qint64 m_total = 0;
    qint64 m_done = 0;
    int m_lastOverall = -1;
    int m_lastItem = -1;
    bool m_abort = false;
};
} // namespace

// ---------------------------------------------------------------------------------------------------
// Zipper

struct TAbZipper::Private
{
    struct Input
    {
        QString path;
        QString name;
        qint64 size;
        qint64 mtime;
    };
    zip_t* archive = nullptr;
    QString target;
    QList<Input> inputs;
    std::unique_ptr<ProgressReporter> reporter;

    // One input file read by the archive as it is written.
    struct Source
    {
        // Holds an index rather than a reference into inputs, because appending to a QList can
        // move its elements.
        Private* d;
        int index;
        QFile file;
        qint64 read = 0;
        zip_error_t error;
    };
    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command);
};

zip_int64_t TAbZipper::Private::Callback(void* state, void* data, zip_uint64_t length,
                                         zip_source_cmd_t command)
{
    auto* source = static_cast<Source*>(state);
    const Input& input = source->d->inputs.at(source->index);
    switch (command)
    {
    // The input file is opened only now, while zip_close writes the archive, not when AddFiles
    // added it.
    case ZIP_SOURCE_OPEN:
        source->file.setFileName(input.path);
        if (!source->file.open(QIODevice::ReadOnly))
        {
            zip_error_set(&source->error, ZIP_ER_OPEN, 0);
            return -1;
        }
        source->read = 0;
        source->d->reporter->BeginItem({input.name, input.size});
        // The comma expression records a cancel error and then returns -1 to libzip.
        return source->d->reporter->Aborted() ? (zip_error_set(&source->error, ZIP_ER_CANCELLED, 0), -1) : 0;
    case ZIP_SOURCE_READ:
    {
        const qint64 n = source->file.read(static_cast<char*>(data), qint64(length));
        if (n < 0)
        {
            zip_error_set(&source->error, ZIP_ER_READ, 0);
            return -1;
        }
        // Progress is reported with the running byte count of this item, not with the size of the
        // last read.
        source->read += n;
        source->d->reporter->Report(source->read);
        if (source->d->reporter->Aborted())
        {
            zip_error_set(&source->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        source->file.close();
        source->d->reporter->EndItem(source->read);
        return 0;
    // Size and modification time come from the values taken in AddFiles, not from the file as it
    // is now.
    case ZIP_SOURCE_STAT:
    {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(input.size);
        st->mtime = time_t(input.mtime);
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    // The source owns its state: libzip's FREE call is where it is deleted.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

TAbZipper::TAbZipper(QObject* owner) : QObject(owner), d(std::make_unique<Private>()) {}

TAbZipper::~TAbZipper()
{
    DiscardArchive();
}

void TAbZipper::OpenArchive(const QString& fileName)
{
    DiscardArchive();
    int code = 0;
    // Truncating: the archive is built afresh and replaces the old file only once it is written whole.
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw Exception(
            QStringLiteral("Unable to create the archive %1: %2").arg(fileName, ZipErrorText(code)));
    d->archive = archive;
    d->target = fileName;
    d->inputs.clear();
}

// The second argument is ignored. Matches are sorted case-insensitively so the entries go in a
// steady order; anything that is not a plain file is skipped.
void TAbZipper::AddFiles(const QString& mask, int)
{
    if (!d->archive)
        throw Exception(QStringLiteral("No archive is open."));
    const QString folder = ExtractFilePath(mask);
    QStringList names = FindFilesNoCase(folder, ExtractFileName(mask));
    names.sort(Qt::CaseInsensitive);
    for (const QString& path : names)
    {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        const QString name = info.fileName();
        // A name already added, for example by an earlier call, is skipped; names are compared
        // case-sensitively.
        bool present = false;
        for (const Private::Input& input : d->inputs)
            present = present || input.name == name;
        if (present)
            continue;
        const int index = int(d->inputs.size());
        d->inputs.append({path, name, info.size(), info.lastModified().toSecsSinceEpoch()});
        // Until zip_source_function succeeds this state is freed here; after that the FREE command
        // frees it.
        auto* state = new Private::Source{d.get(), index, {}, 0, {}};
        zip_error_init(&state->error);
        zip_source_t* source = zip_source_function(d->archive, &Private::Callback, state);
        if (!source)
        {
            zip_error_fini(&state->error);
            delete state;
            d->inputs.removeLast();
            throw Exception(QStringLiteral("Unable to add %1 to the archive: %2")
                                .arg(name, QString::fromUtf8(zip_strerror(d->archive))));
        }
        const zip_int64_t entry =
            zip_file_add(d->archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (entry < 0)
        {
            // Freeing the source runs the FREE command, which deletes its state; removing the
            // input keeps the indices of inputs in step with those of the sources.
            zip_source_free(source);
            d->inputs.removeLast();
            throw Exception(QStringLiteral("Unable to add %1 to the archive: %2")
                                .arg(name, QString::fromUtf8(zip_strerror(d->archive))));
        }
        // Deflate at level 6 for each entry added.
        zip_set_file_compression(d->archive, zip_uint64_t(entry), ZIP_CM_DEFLATE, 6);
    }
}

void TAbZipper::CloseArchive()
{
    if (!d->archive)
        return;
    if (d->inputs.isEmpty())
    {
        // An empty archive would make the zip library delete the old file instead of writing one.
        DiscardArchive();
        throw Exception(QStringLiteral("There are no files to put into the archive."));
    }
    // The sum of the input sizes is the whole that the overall percentage is reckoned against.
    qint64 total = 0;
    for (const Private::Input& input : d->inputs)
        total += input.size;
    // The reporter must exist before zip_close, since every source callback reaches it through d.
    d->reporter = std::make_unique<ProgressReporter>(this, OnArchiveProgress, OnArchiveItemProgress);
    d->reporter->Start(total);
    const bool written = zip_close(d->archive) == 0;
    const bool aborted = d->reporter->Aborted();
    if (written)
    {
        // A successful zip_close has already freed the archive, so the pointer is only cleared,
        // not discarded.
        d->archive = nullptr;
        d->reporter.reset();
        return;
    }
    // The error text is taken before DiscardArchive frees the archive; a cancel raised by a
    // handler becomes EAbUserAbort instead of a message.
    const QString reason = QString::fromUtf8(zip_strerror(d->archive));
    DiscardArchive();
    if (aborted)
        throw EAbUserAbort();
    throw Exception(QStringLiteral("Unable to write the archive %1: %2").arg(d->target, reason));
}

// Drops the archive without writing it; a second call finds nothing left to do.
void TAbZipper::DiscardArchive()
{
    if (d->archive)
        zip_discard(d->archive);
    d->archive = nullptr;
    d->inputs.clear();
    d->reporter.reset();
}

// ---------------------------------------------------------------------------------------------------
// Unzipper

struct TAbUnZipper::Private
{
    zip_t* archive = nullptr;
    QString fileName;
    QList<TAbArchiveItem> items;
};

TAbUnZipper::TAbUnZipper(QObject* owner) : QObject(owner), d(std::make_unique<Private>()) {}

TAbUnZipper::~TAbUnZipper()
{
    CloseArchive();
}

void TAbUnZipper::OpenArchive(const QString& fileName)
{
    CloseArchive();
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening it.
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
    {
        // The zip library's "File already exists" means that two entries have one name.
        const QString repeated = code == ZIP_ER_EXISTS ? RepeatedEntryName(fileName) : QString();
        if (!repeated.isEmpty())
            throw Exception(QStringLiteral("Unable to read the archive %1: it holds the entry %2 twice.")
                                .arg(fileName, repeated));
        throw Exception(
            QStringLiteral("Unable to read the archive %1: %2").arg(fileName, ZipErrorText(code)));
    }
    d->archive = archive;
    d->fileName = fileName;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry with no stat or no name fails the whole open, and the archive is closed before
        // the exception leaves.
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
        {
            const QString reason = QString::fromUtf8(zip_strerror(archive));
            CloseArchive();
            throw Exception(QStringLiteral("Unable to read the archive %1: %2").arg(fileName, reason));
        }
        // Sizes that are unknown or too large for qint64 become -1, which Extract rejects.
        const qint64 size =
            (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(INT64_MAX) ? qint64(st.size) : -1;
        d->items.append({QString::fromUtf8(st.name), size});
    }
}

void TAbUnZipper::CloseArchive()
{
    if (d->archive)
        zip_discard(d->archive);
    d->archive = nullptr;
    d->items.clear();
}

int TAbUnZipper::Count() const
{
    return int(d->items.size());
}

TAbArchiveItem TAbUnZipper::Item(int index) const
{
    return d->items.at(index);
}

// Reads up to length bytes from the start of the entry, looping because zip_fread may return
// fewer; a 100-byte entry asked for 512 gives 100 bytes. The unique_ptr closes the entry even when
// an exception is thrown.
QByteArray TAbUnZipper::ReadHead(int index, qint64 length)
{
    if (!d->archive)
        throw Exception(QStringLiteral("No archive is open."));
    const TAbArchiveItem& item = d->items.at(index);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(d->archive, zip_uint64_t(index), 0),
                                                         &zip_fclose);
    if (!in)
        throw Exception(QStringLiteral("Unable to read %1 from the archive: %2")
                            .arg(item.FileName, QString::fromUtf8(zip_strerror(d->archive))));
    QByteArray head(length, Qt::Uninitialized);
    qint64 read = 0;
    while (read < length)
    {
        const zip_int64_t n = zip_fread(in.get(), head.data() + read, zip_uint64_t(length - read));
        if (n < 0)
            throw Exception(QStringLiteral("Unable to read %1 from the archive: %2")
                                .arg(item.FileName, QString::fromUtf8(zip_file_strerror(in.get()))));
        if (n == 0)
            break;
        read += n;
    }
    head.truncate(read);
    return head;
}

void TAbUnZipper::Extract(const QList<TExtraction>& extractions, qint64 sizeLimit)
{
    if (!d->archive)
        throw Exception(QStringLiteral("No archive is open."));
    // An extraction's own limit applies when it is set, but never above the overall one: 1 MB with
    // 10 MB gives 1 MB, and -1 gives 10 MB.
    const auto limitOf = [sizeLimit](const TExtraction& extraction)
    { return extraction.sizeLimit < 0 ? sizeLimit : qMin(extraction.sizeLimit, sizeLimit); };
    qint64 total = 0;
    // Every entry is checked before any file is written, so one entry that is too large stops the
    // whole extraction before it starts.
    for (const TExtraction& extraction : extractions)
    {
        const TAbArchiveItem& item = d->items.at(extraction.index);
        if (item.UncompressedSize < 0 || item.UncompressedSize > limitOf(extraction))
            throw Exception(QStringLiteral("The archive entry %1 is larger than a table file may be.")
                                .arg(item.FileName));
        total += item.UncompressedSize;
    }
    ProgressReporter reporter(this, OnArchiveProgress, OnArchiveItemProgress);
    reporter.Start(total);
    constexpr qint64 chunk = 1 << 20;
    QByteArray buffer(chunk, Qt::Uninitialized);
    for (const TExtraction& extraction : extractions)
    {
        const TAbArchiveItem& item = d->items.at(extraction.index);
        // fail always throws, so each step after an `if (...) fail(...)` runs only when that check
        // passed.
        const auto fail = [&](const QString& reason) {
            throw Exception(
                QStringLiteral("Unable to extract %1 from the archive: %2").arg(item.FileName, reason));
        };
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(
            zip_fopen_index(d->archive, zip_uint64_t(extraction.index), 0), &zip_fclose);
        if (!in)
            fail(QString::fromUtf8(zip_strerror(d->archive)));
        // A nonzero result is taken as an errno value and reported through strerror.
        if (const int error = SimulatedWriteError(true))
            fail(QString::fromLocal8Bit(std::strerror(error)));
        QFile out(extraction.target);
        // Unbuffered: a write the disk takes only in part is written on until the disk gives its reason,
        // which a buffered flush would not report.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            fail(out.errorString());
        reporter.BeginItem(item);
        if (reporter.Aborted())
            throw EAbUserAbort();
        qint64 written = 0;
        for (;;)
        {
            // One byte more than declared is asked for, so an entry that inflates beyond its size shows.
            const qint64 want = qMin(chunk, item.UncompressedSize - written + 1);
            // Worked case: for a 100-byte entry the first request is 101 bytes; getting all 101
            // takes written past 100, and the check below fails.
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(want));
            if (n < 0)
                fail(QString::fromUtf8(zip_file_strerror(in.get())));
            if (n == 0)
                break;
            written += n;
            if (written > item.UncompressedSize)
                fail(QStringLiteral("the entry holds more data than it declares."));
            if (!WriteWhole(out, QByteArrayView(buffer.constData(), n)))
                fail(out.errorString());
            reporter.Report(written);
            if (reporter.Aborted())
                throw EAbUserAbort();
        }
        // An entry that stops before its declared size is an error too.
        if (written != item.UncompressedSize)
            fail(QStringLiteral("the entry is shorter than it declares."));
        // Flushing before closing catches a write error that would otherwise go unreported.
        if (!out.flush())
            fail(out.errorString());
        out.close();
        reporter.EndItem(written);
    }
}

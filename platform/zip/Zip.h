#pragma once
// Zip archives for backup and restore: a zipper that writes a whole new archive and an unzipper that
// lists an archive's entries and extracts chosen ones. Both report the progress of the whole archive and
// of the current entry, 0 to 100, through two events whose abort flag stops the work.
#include "platform/sys/Exception.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

struct TAbArchiveItem
{
    QString FileName;            // as stored in the archive, folders included
    qint64 UncompressedSize = 0; // as the archive declares it
};

// The abort flag starts false; setting it stops the work at the next progress report.
using TAbArchiveProgressEvent = std::function<void(QObject* sender, int progress, bool& abort)>;
using TAbArchiveItemProgressEvent =
    std::function<void(QObject* sender, const TAbArchiveItem& item, int progress, bool& abort)>;

// The work was stopped through an abort flag.
class EAbUserAbort : public Exception
{
public:
    EAbUserAbort() : Exception(QStringLiteral("The operation was cancelled.")) {}
};

class TAbZipper : public QObject
{
    Q_OBJECT

public:
    explicit TAbZipper(QObject* owner = nullptr);
    ~TAbZipper() override;

    // Starts a new archive that takes the place of `fileName` when it is closed. An existing file of that
    // name is replaced whole, never added to, and stays as it was until the new archive is complete.
    void OpenArchive(const QString& fileName);
    // Takes in the regular files of a folder whose names match the mask's wildcard ("<folder>/*.DB"),
    // without regard to letter case, each stored under its bare name. They are read when the archive is
    // closed.
    void AddFiles(const QString& mask, int searchAttributes = 0);
    // Writes the archive to a temporary file in the target's folder, then renames it into place. On a
    // failure or an abort nothing is left behind and the exception (EAbUserAbort for an abort) follows.
    void CloseArchive();
    // Drops an open archive without writing anything.
    void DiscardArchive();

    TAbArchiveProgressEvent OnArchiveProgress;
    TAbArchiveItemProgressEvent OnArchiveItemProgress;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

class TAbUnZipper : public QObject
{
    Q_OBJECT

public:
    explicit TAbUnZipper(QObject* owner = nullptr);
    ~TAbUnZipper() override;

    // Opens an existing archive for reading; raises when it is missing or not a whole zip archive.
    void OpenArchive(const QString& fileName);
    void CloseArchive();

    int Count() const;
    TAbArchiveItem Item(int index) const;

    // The first `length` bytes of an entry's data (fewer when it is shorter). Only as much of the entry is
    // unpacked as that takes.
    QByteArray ReadHead(int index, qint64 length);

    struct TExtraction
    {
        int index;             // the entry
        QString target;        // the file to create; it must not exist yet
        qint64 sizeLimit = -1; // the most this entry may unpack to; -1: only the limit Extract is given
    };
    // Extracts the entries into new files. An entry that declares more than its limit or `sizeLimit` is
    // refused before anything is written; one whose data is damaged or longer than it declares raises as
    // soon as it shows, so no file grows beyond its limit. An abort raises EAbUserAbort. Files written
    // before a failure stay: the caller extracts into a folder of its own.
    void Extract(const QList<TExtraction>& extractions, qint64 sizeLimit);

    TAbArchiveProgressEvent OnArchiveProgress;
    TAbArchiveItemProgressEvent OnArchiveItemProgress;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

#pragma once
// A reader of vCard files (versions 2.1, 3.0 and 4.0), as address books, phones and web mail export them.
//
// It is lenient the way contact files need: folded lines are joined, quoted-printable values with their
// character set are decoded, a byte-order mark is skipped, group prefixes (item1.TEL) are kept apart
// from the property's name, and a line it cannot read is passed over. A card that is not closed by its
// END line before the next card or the end of the file is dropped whole; the others are kept.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TVCardProperty
{
    QString group; // "item1" of "item1.TEL"; empty without one
    QString name;  // upper case: "TEL", "N", "X-ABLABEL"
    // Upper-case TYPE values, from TYPE=WORK,FAX as much as from the bare WORK;FAX of version 2.1; a
    // PREF parameter (PREF=1 in 4.0) is among them as "PREF".
    QStringList types;
    // The value with its transfer encoding and character set decoded, its backslash escapes still in.
    QString value;

    bool HasType(const QString& type) const { return types.contains(type); }
    // The value as one text: escapes resolved ("\n" a line break, "\," a comma).
    QString Text() const;
    // The value's parts (N, ORG, ADR): split at each unescaped ';', escapes resolved in each part.
    QStringList Components() const;
};

struct TVCard
{
    QList<TVCardProperty> properties;

    // The first property of that (upper-case) name; null when the card has none.
    const TVCardProperty* Find(const QString& name) const;
    QList<const TVCardProperty*> All(const QString& name) const;
};

// Every card of the file's bytes, in file order.
QList<TVCard> ReadVCards(const QByteArray& data);

// Resolves a vCard text value's backslash escapes.
QString UnescapeVCardText(QStringView text);

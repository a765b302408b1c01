#pragma once

#include "building/BuildingRegister.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Two laptops' versions of one register made one, key by key and field by field, against the
// version both started from.

// A field the two sides changed to different values. The field is named by its column title
// ("Vlasnik ključa", "Stan br.", an entrance's name, "Napomena"), or "ID ključa" for a key
// deleted on one side and changed on the other; such a key's value is "obrisan" or the whole
// key as KeyValueText gives it.
struct RegisterConflict
{
    QString keyId;
    QString field;
    QString localValue;
    QString localAuthor;
    QString remoteValue;
    QString remoteAuthor;
    QDateTime at;

    bool operator==(const RegisterConflict&) const = default;
};

inline const QString WholeKeyField = QStringLiteral("ID ključa");
inline const QString DeletedKeyValue = QStringLiteral("obrisan");

struct RegisterMergeResult
{
    BuildingRegister reg;
    QList<RegisterConflict> conflicts; // their authors and date still empty
};

// Entrance columns of both sides are kept (the local ones in their order, then the remote's new
// ones); keys in local order, then the remote's new keys in its order. A field changed on one
// side only takes that change; changed alike on both, it is one change; changed to two values,
// the local value stays and a conflict is listed. A key added on both sides counts as changed
// from nothing.
RegisterMergeResult MergeRegisters(const BuildingRegister& base, const BuildingRegister& local,
                                   const BuildingRegister& remote);

// The whole key as one text: owner, apartment, "ENTRANCE=A|N" for each entrance that stores it,
// note, as one CSV line of the register's form.
QString KeyValueText(const BuildingRegister& reg, const RegisterKey& key);

// Sets the field of the key to the value a conflict lists; a key's whole value adds, replaces or
// (DeletedKeyValue) removes it. Returns why not, or an empty text.
QString SetFieldValue(BuildingRegister& reg, const QString& keyId, const QString& field,
                      const QString& value);

// The conflicts kept beside the registers, one file per register: key, field, both values and
// authors, the date of the merge; UTF-8 with a byte-order mark, ";" and CRLF.
QByteArray RegisterConflictsBytes(const QList<RegisterConflict>& conflicts);
// No value, with the reason, when the text is not such a file.
std::optional<QList<RegisterConflict>> ParseRegisterConflicts(const QByteArray& bytes,
                                                              QString* reason = nullptr);

#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The building register: one list of keys for every entrance of a building, each entrance a
// device known by its identification. Kept as a CSV table: "ID ključa", "Vlasnik ključa",
// "Stan br.", a column per entrance named by its identification, then "Napomena".

// Where a key stands at one entrance: its cell "A", "N" or empty.
enum class EntranceState : std::uint8_t
{
    NotStored,
    Active,
    Inactive
};

struct RegisterKey
{
    QString keyId; // dashed, upper case
    QString owner; // at most MaxOwnerLength characters, all storable in Windows-1250
    int apartment = 0;
    QList<EntranceState> states; // one per entrance of the register, in its order
    QString note;

    EntranceState stateAt(int entrance) const { return states.value(entrance); }
    bool operator==(const RegisterKey&) const = default;
};

struct BuildingRegister
{
    QStringList entrances;   // identifications, in column order
    QList<RegisterKey> keys; // in row order

    // The entrance of exactly this identification, or -1.
    int entranceIndex(const QString& name) const { return entrances.indexOf(name); }
    // The row of the key, its letter case ignored, or -1.
    int keyIndex(const QString& keyId) const;
    // Keys stored at the entrance, active or not.
    int keyCount(int entrance) const;

    bool operator==(const BuildingRegister&) const = default;
};

// A key is lost when its note begins with "Izgubljen".
bool IsLost(const RegisterKey& key);
// "Izgubljen dd.MM.yyyy."
QString LostNote(QDate date);
// What a lost key's note says after "Izgubljen", up to a "; " that begins the note it had
// before: "04.01.2027.".
QString LostSince(const RegisterKey& key);

// "<ID> nije ispravan ID ključa": a text that is no key identifier, or one whose check byte is
// wrong.
QString KeyIdFaultText(const QString& text);

// Why a device identification cannot name an entrance (empty, over 31 characters, a character
// above U+00FF), or no value when it can.
std::optional<QString> EntranceNameFault(const QString& name);

struct BuildingRegisterReadResult
{
    BuildingRegister reg;
    QString error; // "red N, kolona M: ..." or the file's fault; empty when read

    bool ok() const { return error.isEmpty(); }
};

// Reads a register file; a key list, a malformed key, a key twice, an apartment outside 0–250,
// an owner the device cannot store, a bad entrance name or cell, an entrance over the device's
// capacity are refused.
BuildingRegisterReadResult ReadBuildingRegister(const QString& path);
BuildingRegisterReadResult ParseBuildingRegister(const QByteArray& bytes);

// The title of the register's last column.
inline const QString RegisterNoteTitle = QStringLiteral("Napomena");

// An entrance's cell as the register file holds it: "A" active, "N" inactive, empty not stored;
// and back, of either letter case (none for another text).
QString EntranceCellText(EntranceState state);
std::optional<EntranceState> EntranceStateOfCell(QStringView cell);

// The register as a CSV file: UTF-8 with a byte-order mark, ";", CRLF, "Napomena" last.
QByteArray BuildingRegisterBytes(const BuildingRegister& reg);
// Writes it through WriteOutputFile; on failure false with the system's reason in reason.
bool WriteBuildingRegister(const QString& path, const BuildingRegister& reg,
                           QString* reason = nullptr);

// Keeps the file at path, which a new register is about to replace, in the folder (made when
// missing) as "Registar_pre_<name>_<yyyy-MM-dd_HH-mm-ss>.csv", <name> the file's name without
// its extension, as a new file (beside a taken name under "_2", "_3" …, as the upload
// snapshots are). Returns the copy's path, or an empty path with the reason.
QString KeepReplacedRegister(const QString& path, const QString& folder, const QDateTime& at,
                             QString* reason);

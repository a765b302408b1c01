#pragma once

#include <QString>

#include <optional>

// One row of the key table, fields in grid and file order.
struct KeyRecord
{
    QString KeyID;            // dashed key identifier, at most 18 characters
    QString Owner;            // owner name, at most 31 characters
    std::optional<int> Group; // apartment number; no value when a key-list file gave none
    QString Status;           // "Aktivan" for an active key, empty for an inactive one

    bool operator==(const KeyRecord&) const = default;
};
// Its members may be moved in memory as bytes, so that lists of records grow by reallocation.
Q_DECLARE_TYPEINFO(KeyRecord, Q_RELOCATABLE_TYPE);

inline const QString ActiveStatus = QStringLiteral("Aktivan");

// Apartment numbers the device stores: one byte of an owner record, 0 to 250.
constexpr int MinApartment = 0;
constexpr int MaxApartment = 250;

inline bool ApartmentInRange(int apartment)
{
    return apartment >= MinApartment && apartment <= MaxApartment;
}

// Rows the device's key memory holds: 64 key blocks of 8 slots.
constexpr int KeyTableCapacity = 512;

inline bool isActive(const KeyRecord& record)
{
    return record.Status == ActiveStatus;
}

// The device marks an inactive key in its first serial digit (character 4 of the dashed text),
// which it stores as "8" and gives back as "0". So a key whose first serial digit really is 8
// comes back from the device inactive, its digit shown as 0.
constexpr int InactiveMarkPosition = 3;
inline const QChar InactiveMark = QLatin1Char('8');
inline const QChar UnmarkedDigit = QLatin1Char('0');

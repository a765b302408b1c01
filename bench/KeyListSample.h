#pragma once

#include "keys/KeyRecord.h"
#include "keys/iButton.h"

#include <QList>
#include <QString>

// A key table of the given size with valid identifiers, owner names with escapes and, unless
// plain is asked for, Serbian letters (plain files are readable as UTF-8 by other tools too).
inline QList<KeyRecord> SampleKeyList(int count, bool plain)
{
    static const char* const first[] = {"Petar", "Ana", "Marko", "Jelena", "Nikola", "Milica"};
    static const char* const last[] = {"Petrović", "Šćekić", "Đorđević", "Žunić", "Čolić"};
    static const char* const plainLast[] = {"Petrovic", "Scekic", "Djordjevic", "Zunic", "Colic"};
    QList<KeyRecord> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const RomCode rom = RomWithCheckByte(0x01, std::uint64_t(i));
        QString owner = QString::fromUtf8(first[i % 6]) + u' ' +
                        QString::fromUtf8(plain ? plainLast[i % 5] : last[i % 5]);
        if (i % 7 == 0)
            owner += QStringLiteral(" & \"sin\"");
        rows.append(KeyRecord{KeyIdFromRom(rom), owner, i % 251, i % 3 ? ActiveStatus : QString()});
    }
    return rows;
}

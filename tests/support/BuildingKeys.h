#pragma once

#include <QString>

// Residents' keys of the building tests, with correct check bytes.
inline const QString Petar = QStringLiteral("AF-000000598E15-01");
inline const QString Djurdja = QStringLiteral("4E-000012345678-01");
inline const QString Cedomir = QStringLiteral("0A-000000000001-01");
inline const QString Extra = QStringLiteral("F2-00000000000A-01");

/*
 * Holds the text of a small key register as CSV, line by line, and runs git to its end in a given
 * folder.
 */
#pragma once

#include "support/BuildingKeys.h"
#include "support/CliRun.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The register two operators share in the sharing tests, and git run as a process in a folder.

inline const QByteArray Bom = "\xEF\xBB\xBF";
inline const QString Header =
    QStringLiteral("ID ključa;Vlasnik ključa;Stan br.;Ulaz A;Ulaz B;Napomena\r\n");
inline const QString Register = QStringLiteral("Zgrada/Bulevar 12.csv");

// `rest` brings the separators of its own columns: "Petar;1;A;A;" after the key gives six fields
// as in Header, the note empty.
inline QString row(const QString& key, const QString& rest)
{
    return key + u';' + rest + QStringLiteral("\r\n");
}

inline const QString PetarRow = row(Petar, "Petar;1;A;A;");
inline const QString DjurdjaRow = row(Djurdja, "Đurđa;2;A;;");

inline CliRun git(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start("git", arguments);
    process.waitForFinished(60000);
    // A git that crashed gives -1, since its exit code then means nothing.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

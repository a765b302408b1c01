#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

// A CSV file opened and saved again by LibreOffice Calc, as a manager's spreadsheet does it:
// ";" between fields, '"' around texts, UTF-8. Each conversion has a profile of its own, so that
// tests running at once do not wait on one another's. No value, with the reason, when soffice
// failed; IsLibreOfficeInstalled() tells whether there is one to ask.
inline QString LibreOfficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

inline bool IsLibreOfficeInstalled()
{
    return !LibreOfficeProgram().isEmpty();
}

inline std::optional<QByteArray> ThroughLibreOffice(const QByteArray& csv, QString* reason)
{
    const QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("tabela.csv"));
    const QString output = dir.filePath(QStringLiteral("out"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size()) {
        *reason = file.errorString();
        return std::nullopt;
    }
    file.close();
    const QString options = QStringLiteral("59,34,76,1");
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start(LibreOfficeProgram(),
                  {QStringLiteral("-env:UserInstallation=") +
                       QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                   QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:") + options,
                   QStringLiteral("--convert-to"),
                   QStringLiteral("csv:Text - txt - csv (StarCalc):") + options,
                   QStringLiteral("--outdir"), output, input});
    if (!soffice.waitForFinished(120000) || soffice.exitCode() != 0) {
        soffice.kill();
        *reason = QStringLiteral("soffice: ") + QString::fromUtf8(soffice.readAll());
        return std::nullopt;
    }
    QFile converted(QDir(output).filePath(QStringLiteral("tabela.csv")));
    if (!converted.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("soffice wrote nothing: ") + QString::fromUtf8(soffice.readAll());
        return std::nullopt;
    }
    return converted.readAll();
}

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

// CSV files opened and saved again by LibreOffice Calc, as a manager's spreadsheet does it: ";"
// between fields, '"' around texts, UTF-8. Each conversion has a profile of its own, so that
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

inline std::optional<QList<QByteArray>> ThroughLibreOffice(const QList<QByteArray>& files,
                                                           QString* reason)
{
    const QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out"));
    const QString options = QStringLiteral("59,34,76,1");
    QStringList arguments = {
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
        QStringLiteral("--headless"),
        QStringLiteral("--infilter=CSV:") + options,
        QStringLiteral("--convert-to"),
        QStringLiteral("csv:Text - txt - csv (StarCalc):") + options,
        QStringLiteral("--outdir"),
        output};
    const auto name = [](qsizetype i) { return QStringLiteral("tabela%1.csv").arg(i); };
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile file(dir.filePath(name(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(files[i]) != files[i].size()) {
            *reason = file.errorString();
            return std::nullopt;
        }
        arguments << file.fileName();
    }
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start(LibreOfficeProgram(), arguments);
    if (!soffice.waitForFinished(120000) || soffice.exitCode() != 0) {
        soffice.kill();
        *reason = QStringLiteral("soffice: ") + QString::fromUtf8(soffice.readAll());
        return std::nullopt;
    }
    QList<QByteArray> converted;
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile file(QDir(output).filePath(name(i)));
        if (!file.open(QIODevice::ReadOnly)) {
            *reason = QStringLiteral("soffice wrote no %1: ").arg(name(i)) +
                      QString::fromUtf8(soffice.readAll());
            return std::nullopt;
        }
        converted.append(file.readAll());
    }
    return converted;
}

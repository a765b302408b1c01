#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

// The command-line tool run as a process, the way scripts run it (ZELVO_CLI is its path).

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;

    QStringList outLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
    QStringList errLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
    QStringList traceLines(const QString& prefix) const
    {
        return errLines().filter(QRegularExpression(QStringLiteral("^") + prefix + u' '));
    }
};

// Runs the tool with `input` on its standard input; childSetup runs in the child before the
// tool starts. A tool that crashes gives exit code -1.
inline CliRun RunCli(const QStringList& arguments, const QByteArray& input = {},
                     const std::function<void()>& childSetup = {})
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(QStringLiteral(ZELVO_CLI), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

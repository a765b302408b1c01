#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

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

// What the tool wrote, as the bytes it wrote.
struct CliBytes
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool with `input` on its standard input, in the environment changed by `settings`
// (an empty value removes a variable); childSetup runs in the child before the tool starts. A
// tool that crashes gives exit code -1.
inline CliBytes RunCliForBytes(const QStringList& arguments, const QByteArray& input = {},
                               const QList<std::pair<QString, QString>>& settings = {},
                               const std::function<void()>& childSetup = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : settings) {
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    process.setProcessEnvironment(environment);
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(QStringLiteral(ZELVO_CLI), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// The same, its output read as UTF-8.
inline CliRun RunCli(const QStringList& arguments, const QByteArray& input = {},
                     const std::function<void()>& childSetup = {})
{
    const CliBytes run = RunCliForBytes(arguments, input, {}, childSetup);
    return {run.exitCode, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

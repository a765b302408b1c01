#include "cli/ConsoleFeedback.h"

#include "device/Access.h"

#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

namespace {

void printTo(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// One line without its line end; no value at the end of input.
std::optional<QString> readInputLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

void printOut(const QString& line)
{
    printTo(stdout, line);
}

void printErr(const QString& line)
{
    printTo(stderr, line);
}

ConsoleFeedback::ConsoleFeedback(bool passwordFromStdin) : passwordAvailable_(passwordFromStdin) {}

void ConsoleFeedback::show(Box kind, const QString& text)
{
    printErr(kindName(kind) + QStringLiteral(": ") + displayText(text));
    if (text == MasterKeyRequiredText)
        printErr(QStringLiteral("zelvo40dx-cli: uređaj traži MASTER ključ na čitaču; prislonite "
                                "ga i ponovo pokrenite komandu"));
}

bool ConsoleFeedback::confirm(Box kind, const QString& text)
{
    show(kind, text);
    return false;
}

std::optional<int> ConsoleFeedback::choose(Box kind, const QString& text, const QStringList&)
{
    show(kind, text);
    return std::nullopt;
}

// A script has no one to alert; the messages before a beep say what happened.
void ConsoleFeedback::beep() {}

// The one line is taken without its line end; at the end of input the prompt is cancelled. A
// prompt after a wrong password is cancelled silently: the warning has said why.
std::optional<QString> ConsoleFeedback::askPassword()
{
    const bool first = !std::exchange(passwordAsked_, true);
    const std::optional<QString> line =
        std::exchange(passwordAvailable_, false) ? readInputLine() : std::nullopt;
    if (!line && first)
        printErr(QStringLiteral("zelvo40dx-cli: uređaj traži lozinku; unesite je na "
                                "standardnom ulazu uz --password-stdin"));
    return line;
}

std::optional<QString> ConsoleFeedback::nextSecretLine()
{
    if (std::exchange(passwordAvailable_, false) && !readInputLine())
        return std::nullopt;
    return readInputLine();
}

// The modeless prompt needs a window; a command that would offer it has failed already.
void ConsoleFeedback::offerPasswordPrompt() {}

QString ConsoleFeedback::openFileName(const QString&, const QString&, const QString&)
{
    return {};
}

QString ConsoleFeedback::saveFileName(const QString&, const QString&, const QString&,
                                      const QString&)
{
    return {};
}

void ConsoleFeedback::processEvents() {}

void ConsoleFeedback::pause(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

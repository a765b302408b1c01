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

// A script has no one to alert; the messages before a beep say what happened.
void ConsoleFeedback::beep() {}

// The one line is taken without its line end; at the end of input the prompt is cancelled. A
// prompt after a wrong password is cancelled silently: the warning has said why.
std::optional<QString> ConsoleFeedback::askPassword()
{
    const bool first = !std::exchange(passwordAsked_, true);
    std::string line;
    const bool given = std::exchange(passwordAvailable_, false) && std::getline(std::cin, line);
    if (!given) {
        if (first)
            printErr(QStringLiteral("zelvo40dx-cli: uređaj traži lozinku; unesite je na "
                                    "standardnom ulazu uz --password-stdin"));
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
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

#include "cli/ConsoleFeedback.h"

#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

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
}

bool ConsoleFeedback::confirm(Box kind, const QString& text)
{
    show(kind, text);
    return false;
}

// A script has no one to alert; the messages before a beep say what happened.
void ConsoleFeedback::beep() {}

// The one line is taken without its line end; at the end of input the prompt is cancelled.
std::optional<QString> ConsoleFeedback::askPassword()
{
    if (!passwordAvailable_)
        return std::nullopt;
    passwordAvailable_ = false;
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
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

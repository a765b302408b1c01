#include "cli/ConsoleFeedback.h"

#include "device/Access.h"
#include "device/ConnectSequence.h"

#include <QStringDecoder>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include <langinfo.h>

namespace {

// Standard output is written in pieces of this size.
constexpr std::size_t OutputBufferSize = 64 * 1024;

// Set up on the first line written: the buffer of standard output.
std::FILE* output()
{
    static std::FILE* const stream = [] {
        std::setvbuf(stdout, nullptr, _IOFBF, OutputBufferSize);
        return stdout;
    }();
    return stream;
}

void writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = TerminalCharset::current().encode(line) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// One line without its line end; no value at the end of input.
std::optional<QString> readInputLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return TerminalCharset::current().decode(QByteArrayView(line.data(), qsizetype(line.size())));
}

// Letters whose Latin form without diacritics is not their decomposition's first letter.
QStringView plainLetters(QChar c)
{
    switch (c.unicode()) {
    case u'đ':
        return u"dj";
    case u'Đ':
        return u"Dj";
    case u'„':
    case u'“':
    case u'”':
        return u"\"";
    case u'‘':
    case u'’':
        return u"'";
    case u'–':
    case u'—':
        return u"-";
    case u'…':
        return u"...";
    default:
        return {};
    }
}

} // namespace

TerminalCharset::TerminalCharset(const char* codeset)
{
    const QByteArray name(codeset ? codeset : "");
    // The C and POSIX locales name ASCII, which UTF-8 holds whole.
    if (name.isEmpty() || name.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
        name.compare("UTF8", Qt::CaseInsensitive) == 0 || name == "ANSI_X3.4-1968" ||
        name == "ASCII" || name == "US-ASCII")
        return;
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return;
    utf8_ = false;
    name_ = name;
    charOfByte_.resize(256, QChar::ReplacementCharacter);
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString decoded =
            b < 0x80 ? QString(QChar(b)) : decoder.decode(QByteArrayView(&byte, 1));
        if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter) {
            charOfByte_[b] = decoded[0];
            byteOfChar_.insert(decoded[0].unicode(), byte);
        }
    }
}

const TerminalCharset& TerminalCharset::current()
{
    static const TerminalCharset charset(nl_langinfo(CODESET));
    return charset;
}

const TerminalCharset& TerminalCharset::ofFileNames()
{
    static const QByteArray handed = qgetenv(FileNameCharsetVariable);
    if (handed.isEmpty())
        return current();
    static const TerminalCharset charset(handed.constData());
    return charset;
}

void TerminalCharset::appendUnheld(QByteArray& out, QChar c) const
{
    QString plain = plainLetters(c).toString();
    if (plain.isEmpty()) {
        // č is c and a háček, é is e and an acute accent: the letter without its mark.
        const QString parts = c.decomposition();
        if (!parts.isEmpty() && byteOfChar_.contains(parts[0].unicode()))
            plain = parts[0];
    }
    if (plain.isEmpty()) {
        out += '?';
        return;
    }
    for (const QChar p : plain)
        out += byteOfChar_.value(p.unicode(), '?');
}

QByteArray TerminalCharset::encode(QStringView text) const
{
    if (utf8_)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else if (const auto found = byteOfChar_.constFind(c.unicode());
                   found != byteOfChar_.cend()) {
            out += *found;
        } else {
            appendUnheld(out, c);
            // A pair of surrogates is one character.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return out;
}

QString TerminalCharset::decode(QByteArrayView bytes) const
{
    if (utf8_)
        return QString::fromUtf8(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = charOfByte_[static_cast<unsigned char>(bytes[i])];
    return text;
}

void printOut(const QString& line)
{
    writeLine(output(), line);
}

void printErr(const QString& line)
{
    std::fflush(output());
    writeLine(stderr, line);
    std::fflush(stderr);
}

void writeOut(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), output());
}

bool flushOut(QString* reason)
{
    std::FILE* stream = output();
    errno = 0;
    if (std::fflush(stream) == 0 && !std::ferror(stream))
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    std::clearerr(stream);
    return false;
}

void printFailure(const QString& subject, const QString& reason)
{
    printErr(ToolName + QStringLiteral(": ") +
             (subject.isEmpty() ? QString() : subject + QStringLiteral(": ")) + reason);
}

void printWarning(const QString& text)
{
    printErr(ToolName + QStringLiteral(": upozorenje: ") + text);
}

void printUsageError(const QString& reason)
{
    printErr(ToolName + QStringLiteral(": ") + reason +
             QStringLiteral(" (pogledajte zelvo40dx-cli --help)"));
}

QString OneLine(const QString& boxText)
{
    QString line;
    for (const QString& part : displayText(boxText).split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!line.isEmpty())
            line += u' ';
        line += trimmed;
    }
    return line;
}

ConsoleFeedback::ConsoleFeedback(bool passwordFromStdin, QString subject)
    : passwordAvailable_(passwordFromStdin), subject_(std::move(subject))
{
}

void ConsoleFeedback::show(Box kind, const QString& text)
{
    QString line = OneLine(text);
    if (text == MasterKeyRequiredText)
        line += QStringLiteral(" (prislonite ga i ponovo pokrenite komandu)");
    // The connect goes on after the note on a missing identification.
    if (text == MissingIdentificationText)
        printWarning(subject_.isEmpty() ? line : subject_ + QStringLiteral(": ") + line);
    // An information box tells what was done; every other box, why the command failed.
    else
        printFailure(kind == Box::Information ? QString() : subject_, line);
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
// prompt after a wrong password is cancelled silently: the failure has said why.
std::optional<QString> ConsoleFeedback::askPassword()
{
    const bool first = !std::exchange(passwordAsked_, true);
    const std::optional<QString> line =
        std::exchange(passwordAvailable_, false) ? readInputLine() : std::nullopt;
    if (!line && first)
        printWarning(QStringLiteral("uređaj traži lozinku; unesite je na standardnom ulazu uz "
                                    "--password-stdin"));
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

void ConsoleFeedback::fileError(const QString& path, const QString& reason)
{
    printFailure(path == u"-" ? StandardOutputName : path, OneLine(reason));
}

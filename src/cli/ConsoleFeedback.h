#pragma once

#include "common/Feedback.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

// Lines of the tool's output in the terminal's character set (TerminalCharset): the command's
// results on standard output, failures, warnings and the frame trace on standard error.
// Standard output is one buffered stream, written out when it fills and at the end; standard
// error is written at once, after what standard output holds, so that a terminal shows both in
// the order they were made.
void printOut(const QString& line);
void printErr(const QString& line);
// Bytes as they stand, such as a file written to standard output ("-").
void writeOut(QByteArrayView bytes);
// Writes out what standard output holds; false, with the system's reason, when it could not.
bool flushOut(QString* reason = nullptr);

// The name of the tool, which begins every line it writes on standard error.
inline const QString ToolName = QStringLiteral("zelvo40dx-cli");
// Names for "-" in the lines of standard error.
inline const QString StandardInputName = QStringLiteral("standardni ulaz");
inline const QString StandardOutputName = QStringLiteral("standardni izlaz");

// One failure, one line on standard error: "zelvo40dx-cli: <subject>: <reason>", the subject a
// file, a device or an entrance; without a subject "zelvo40dx-cli: <reason>".
void printFailure(const QString& subject, const QString& reason);
// "zelvo40dx-cli: upozorenje: <text>": something the command goes on after.
void printWarning(const QString& text);
// "zelvo40dx-cli: <reason> (pogledajte zelvo40dx-cli --help)".
void printUsageError(const QString& reason);

// A box text on one line: its lines one after the other, a blank between them (box texts break
// their lines within sentences).
QString OneLine(const QString& boxText);

// The character set of the terminal, from the locale (LC_CTYPE): UTF-8 for a UTF-8 locale and
// for the plain C and POSIX locales, which name ASCII; otherwise the locale's own single-byte
// character set, in which a letter that it lacks is written without its diacritics (č as c,
// đ as dj) and any other character it lacks as "?". File names are taken in the same character
// set (FileNameCharsetVariable).
class TerminalCharset
{
public:
    static const TerminalCharset& current();
    // That of file names: the terminal's, unless the tool that started this one as its worker
    // (which speaks UTF-8 with it) named the one of its own terminal.
    static const TerminalCharset& ofFileNames();
    // The locale's own name of the character set; empty for UTF-8.
    const QByteArray& name() const { return name_; }

    bool isUtf8() const { return utf8_; }
    QByteArray encode(QStringView text) const;
    QString decode(QByteArrayView bytes) const;

private:
    explicit TerminalCharset(const char* codeset);
    void appendUnheld(QByteArray& out, QChar c) const;

    bool utf8_ = true;
    QByteArray name_;
    QString charOfByte_; // the characters of the bytes 0 to 255; U+FFFD for a byte of none
    QHash<char16_t, char> byteOfChar_;
};

// The variable in which the tool hands its workers the character set of file names.
inline constexpr char FileNameCharsetVariable[] = "ZELVO_CLI_FILE_NAMES";

// The feedback port of the command-line tool. Every box becomes one line on standard error
// (OneLine): an information box says what was done, after the tool's name alone; every other
// box is a failure of the subject given (the device the command works on). Nobody is
// there to answer: confirmations answer No, choices and file dialogs cancel. The password
// prompt is answered once with one line of standard input when the caller allows it, and
// cancelled otherwise; a prompt that gets no password at all adds a warning that says how to
// give one, as the master key failure says how to get past it.
class ConsoleFeedback : public Feedback
{
public:
    explicit ConsoleFeedback(bool passwordFromStdin = false, QString subject = {});

    // The next line of standard input after the password's line (which is passed over when the
    // device did not ask for it); no value at the end of input.
    std::optional<QString> nextSecretLine();

    void show(Box kind, const QString& text) override;
    bool confirm(Box kind, const QString& text) override;
    std::optional<int> choose(Box kind, const QString& text, const QStringList& choices) override;
    void beep() override;
    std::optional<QString> askPassword() override;
    void offerPasswordPrompt() override;
    QString openFileName(const QString& title, const QString& filter,
                         const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& folder,
                         const QString& proposedName) override;
    void processEvents() override;
    void pause(int milliseconds) override;
    void fileError(const QString& path, const QString& reason) override;

private:
    bool passwordAvailable_;
    bool passwordAsked_ = false;
    QString subject_;
};

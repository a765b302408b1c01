#include "cli/KeyListCommands.h"

#include "cli/ConsoleFeedback.h"
#include "common/FileOutput.h"
#include "common/RegularFile.h"
#include "keys/KeyEntry.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListExport.h"
#include "keys/KeyRegister.h"
#include "keys/iButton.h"

#include <QFile>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString LoadFailedText = QStringLiteral("Nemoguće je učitati listu ključeva!");

// A key list as read, and whether it came as a CSV table.
struct KeyListInput
{
    KeyListReadResult file;
    bool csv = false;
};

// The name under which an input or output is named on standard error.
QString shownName(const QString& path, const QString& standardName)
{
    return path == u"-" ? standardName : path;
}

// Qt names files in UTF-8. A name in another character set of the locale is opened by its own
// bytes and reached through the descriptor; the descriptor stays open until the tool ends.
QString reachablePath(const QString& name)
{
    const TerminalCharset& charset = TerminalCharset::current();
    if (charset.isUtf8())
        return name;
    const QByteArray bytes = charset.encode(name);
    if (bytes == QFile::encodeName(name))
        return name;
    const int descriptor = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC);
    return descriptor < 0 ? name : QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}

bool isPipe(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

// A key-list file begins with its XML declaration or its first element, after the byte-order
// mark and blanks that some editors leave.
bool looksLikeKeyListFile(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const auto first = std::find_if(bytes.begin(), bytes.end(), [](char c) {
        return c != ' ' && c != '\t' && c != '\r' && c != '\n';
    });
    return first != bytes.end() && *first == '<';
}

// Standard input or a pipe, read to its end up to the files' size cap, and told by its content.
KeyListInput readStream(QFile& stream)
{
    QByteArray bytes;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 count = 0;
    while ((count = stream.read(piece.data(), piece.size())) > 0) {
        bytes.append(piece.constData(), count);
        if (bytes.size() > MaxKeyListSize) {
            KeyListInput refused;
            refused.file.error = KeyListError::CannotRead;
            refused.file.detail = LargerThanText(MaxKeyListSize);
            return refused;
        }
    }
    if (count < 0) {
        KeyListInput refused;
        refused.file.error = KeyListError::CannotRead;
        refused.file.detail = stream.errorString();
        return refused;
    }
    if (looksLikeKeyListFile(bytes))
        return {ParseKeyList(bytes), false};
    return {KeyListCsvReader::parse(bytes), true};
}

KeyListInput readInput(const QString& name)
{
    QFile stream;
    if (name == u"-") {
        stream.open(STDIN_FILENO, QIODevice::ReadOnly);
        return readStream(stream);
    }
    const QString path = reachablePath(name);
    if (isPipe(path)) {
        stream.setFileName(path);
        if (stream.open(QIODevice::ReadOnly))
            return readStream(stream);
    }
    const bool csv = IsCsvPath(name);
    return {csv ? KeyListCsvReader::read(path) : ReadKeyList(path), csv};
}

// The key list as the import reads it; on a refusal its one line is written and there is no
// value.
std::optional<KeyListInput> loadInput(const QString& path)
{
    KeyListInput input = readInput(path);
    if (input.file.ok())
        return input;
    QString reason = LoadFailedText;
    if (!input.file.detail.isEmpty())
        reason += QStringLiteral(" (%1)").arg(input.file.detail);
    printFailure(shownName(path, StandardInputName), reason);
    return std::nullopt;
}

// Names on standard error each row that the device cannot store as it stands, with its line or
// place; true when there is none.
bool allRowsStorable(const QString& path, const KeyListReadResult& file)
{
    bool storable = true;
    for (qsizetype row = 0; row < file.rows.size(); ++row) {
        const QString fault = RowFault(file.rows[row]);
        if (!fault.isEmpty()) {
            printFailure(shownName(path, StandardInputName),
                         file.placeOfRow(row) + QStringLiteral(": ") + fault);
            storable = false;
        }
    }
    return storable;
}

// The general form of a row's line, for every row and every character set.
QString listLine(const KeyRecord& row)
{
    const QString group = row.Group ? QString::number(*row.Group) : QString();
    return QStringList{printableText(row.KeyID), printableText(row.Owner), group,
                       printableText(row.Status)}
        .join(u'\t');
}

// Most texts are printable ASCII, which every character set the tool writes holds as it is.
bool appendPlainText(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    for (const QChar c : text)
        out += char(c.unicode());
    return true;
}

// The row's line, the same as listLine's, appended without copies of its texts when they are
// plain.
void appendListLine(QByteArray& out, const KeyRecord& row)
{
    const qsizetype start = out.size();
    const bool plain = appendPlainText(out, row.KeyID) && (out += '\t', true) &&
                       appendPlainText(out, row.Owner) && (out += '\t', true);
    if (!plain) {
        out.truncate(start);
        out += TerminalCharset::current().encode(listLine(row));
        out += '\n';
        return;
    }
    if (row.Group)
        out += QByteArray::number(*row.Group);
    out += '\t';
    if (!appendPlainText(out, row.Status)) {
        out.truncate(start);
        out += TerminalCharset::current().encode(listLine(row));
    }
    out += '\n';
}

// Tests compare the rows checked by the general checks and written through the general path, line
// by line, with the usual ones.
bool generalPathAsked()
{
    return qEnvironmentVariableIntValue("ZELVO_LIST_GENERAL_PATH") == 1;
}

bool writeOutput(const QString& path, const QByteArray& bytes, QString& reason)
{
    if (path != u"-")
        return WriteOutputFile(path, bytes, &reason);
    writeOut(bytes);
    return flushOut(&reason);
}

} // namespace

int RunCheckId(const QStringList& keyIds)
{
    bool allValid = true;
    for (const QString& keyId : keyIds) {
        const bool valid = KeyIdIsValid(keyId);
        allValid = allValid && valid;
        printOut(keyId + u'\t' + (valid ? QStringLiteral("valid") : QStringLiteral("invalid")));
    }
    return allValid ? 0 : 1;
}

std::optional<QList<KeyRecord>> LoadKeyList(Feedback&, const QString& path)
{
    std::optional<KeyListInput> input = loadInput(path);
    if (!input)
        return std::nullopt;
    return std::move(input->file.rows);
}

std::optional<QList<KeyRecord>> LoadStorableKeyList(Feedback&, const QString& path)
{
    std::optional<KeyListInput> input = loadInput(path);
    if (!input || !allRowsStorable(path, input->file))
        return std::nullopt;
    return std::move(input->file.rows);
}

int RunList(const QString& path)
{
    const std::optional<KeyListInput> input = loadInput(path);
    if (!input)
        return 1;
    const bool general = generalPathAsked();
    bool storable = true;
    QByteArray out;
    const QList<KeyRecord>& rows = input->file.rows;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QString fault = general ? GeneralRowFault(rows[row]) : RowFault(rows[row]);
        if (!fault.isEmpty()) {
            // The rows before it come first where both streams reach one terminal.
            writeOut(std::exchange(out, {}));
            printFailure(shownName(path, StandardInputName),
                         input->file.placeOfRow(row) + QStringLiteral(": ") + fault);
            storable = false;
        } else if (general) {
            printOut(listLine(rows[row]));
        } else {
            appendListLine(out, rows[row]);
            if (out.size() >= 64 * 1024) {
                writeOut(out);
                out.clear();
            }
        }
    }
    writeOut(out);
    return storable ? 0 : 1;
}

bool SaveOutput(Feedback& feedback, const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (writeOutput(path, bytes, reason))
        return true;
    feedback.fileError(path, reason);
    return false;
}

bool SaveKeyListOutput(Feedback& feedback, const QString& path, const QList<KeyRecord>& rows,
                       const QString& format)
{
    const bool csv = format.isEmpty() ? IsCsvPath(path) : format == u"csv";
    return SaveOutput(feedback, path, csv ? KeyListCsvWriter::bytes(rows) : KeyListBytes(rows));
}

int RunConvert(const QString& inPath, const QString& outPath, const QString& format)
{
    ConsoleFeedback feedback;
    const std::optional<KeyListInput> input = loadInput(inPath);
    if (!input || !allRowsStorable(inPath, input->file))
        return 1;
    const QString written = !format.isEmpty() || outPath != u"-" ? format
                            : input->csv                         ? QStringLiteral("csv")
                                                                 : QStringLiteral("zvk");
    return SaveKeyListOutput(feedback, outPath, input->file.rows, written) ? 0 : 1;
}

int RunRegister(const QString& inPath, const QString& outPath, const QString& identification)
{
    ConsoleFeedback feedback;
    const std::optional<QList<KeyRecord>> rows = LoadKeyList(feedback, inPath);
    if (!rows)
        return 1;
    return SaveKeyRegister(feedback, KeyRegister(*rows, identification, QDate::currentDate()),
                           outPath);
}

int SaveKeyRegister(Feedback& feedback, const KeyRegister& keyRegister, const QString& outPath)
{
    QString reason;
    const std::optional<QByteArray> pdf = keyRegister.pdfBytes(&reason);
    if (!pdf) {
        feedback.fileError(outPath, reason);
        return 1;
    }
    return SaveOutput(feedback, outPath, *pdf) ? 0 : 1;
}

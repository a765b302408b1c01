#include "cli/KeyListCommands.h"

#include "cli/ConsoleFeedback.h"
#include "common/FileOutput.h"
#include "common/RegularFile.h"
#include "common/SystemName.h"
#include "keys/KeyEntry.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListExport.h"
#include "keys/KeyListFile.h"
#include "keys/KeyRegister.h"
#include "keys/iButton.h"

#include <QFile>

#include <utility>
#include <vector>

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

// The bytes of a key list as read, and whether they are a CSV table; or why they could not be
// read.
struct InputBytes
{
    QByteArray bytes;
    bool csv = false;
    QString refusal;
};

// The name under which an input or output is named on standard error.
QString shownName(const QString& path, const QString& standardName)
{
    return path == u"-" ? standardName : path;
}

bool isPipe(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(SystemName(path).constData(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

// Standard input or a pipe, read to its end up to the files' size cap, and told by its content.
InputBytes readStream(QFile& stream)
{
    InputBytes input;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 count = 0;
    while ((count = stream.read(piece.data(), piece.size())) > 0) {
        input.bytes.append(piece.constData(), count);
        if (input.bytes.size() > MaxKeyListSize)
            return {{}, false, LargerThanText(MaxKeyListSize)};
    }
    if (count < 0)
        return {{}, false, stream.errorString()};
    input.csv = !StartsAsKeyListFile(input.bytes);
    return input;
}

InputBytes readInput(const QString& name)
{
    QFile stream;
    if (name == u"-") {
        stream.open(STDIN_FILENO, QIODevice::ReadOnly);
        return readStream(stream);
    }
    if (const int fd =
            isPipe(name) ? ::open(SystemName(name).constData(), O_RDONLY | O_CLOEXEC) : -1;
        fd >= 0) {
        if (stream.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return readStream(stream);
        ::close(fd);
    }
    InputBytes input;
    input.csv = IsCsvPath(name);
    if (!ReadRegularFile(name, MaxKeyListSize, input.bytes, &input.refusal))
        return {{}, false, input.refusal};
    return input;
}

// A key list that cannot be loaded: its one line on standard error.
void printLoadFailure(const QString& path, const KeyListReadResult& file)
{
    QString reason = LoadFailedText;
    if (!file.detail.isEmpty())
        reason += QStringLiteral(" (%1)").arg(file.detail);
    printFailure(shownName(path, StandardInputName), reason);
}

KeyListReadResult cannotRead(const QString& reason)
{
    KeyListReadResult file;
    file.error = KeyListError::CannotRead;
    file.detail = reason;
    return file;
}

// The key list as the import reads it, and whether it came as a CSV table; on a refusal its
// one line is written and there is no value.
std::optional<KeyListInput> loadInput(const QString& path)
{
    const InputBytes input = readInput(path);
    KeyListReadResult file = !input.refusal.isEmpty() ? cannotRead(input.refusal)
                             : input.csv              ? KeyListCsvReader::parse(input.bytes)
                                                      : ParseKeyList(input.bytes);
    if (file.ok())
        return KeyListInput{std::move(file), input.csv};
    printLoadFailure(path, file);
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
    // A row without a group gives an empty field, so the line still has its four tab-separated
    // fields; group 0 prints as "0".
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

// The lines of list: the rows' lines in the terminal's character set, and the rows refused, each
// after the lines before it. They are written once the whole list is read, and only when it
// could be.
class ListLines
{
public:
    explicit ListLines(const QString& path) : name(shownName(path, StandardInputName)) {}

    void add(const KeyRecord& row, const QString& place)
    {
        const QString fault = general ? GeneralRowFault(row) : RowFault(row);
        if (!fault.isEmpty())
            faults.push_back({out.size(), place + QStringLiteral(": ") + fault});
        else if (general)
            out += TerminalCharset::current().encode(listLine(row)) + '\n';
        else
            appendListLine(out, row);
    }

    // Writes the lines; true when no row was refused.
    bool write() const
    {
        qsizetype written = 0;
        for (const auto& [at, fault] : faults) {
            writeOut(QByteArrayView(out).sliced(written, at - written));
            printFailure(name, fault);
            written = at;
        }
        writeOut(QByteArrayView(out).sliced(written));
        return faults.empty();
    }

private:
    const QString name;
    const bool general = generalPathAsked();
    QByteArray out;
    std::vector<std::pair<qsizetype, QString>> faults; // where in out each stands, and why
};

} // namespace

bool ReadCommandLineInput(const QString& name, QByteArray& bytes, QString& reason)
{
    InputBytes input = readInput(name);
    reason = input.refusal;
    bytes = std::move(input.bytes);
    return reason.isEmpty();
}

QString InputName(const QString& name)
{
    return shownName(name, StandardInputName);
}

int RunCheckId(const QStringList& keyIds)
{
    // One invalid identifier makes the status 1, but the rest are still checked and printed.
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
    const InputBytes input = readInput(path);
    ListLines lines(path);
    KeyListReadResult file;
    if (!input.refusal.isEmpty()) {
        file = cannotRead(input.refusal);
    } else if (input.csv) {
        // A table's rows are not kept: each becomes its line as it is read.
        file = KeyListCsvReader::parseEach(input.bytes, [&](KeyRecord&& row, int line) {
            lines.add(row, QStringLiteral("red %1").arg(line));
        });
    } else {
        file = ParseKeyList(input.bytes);
        for (qsizetype row = 0; row < file.rows.size(); ++row)
            lines.add(file.rows[row], file.placeOfRow(row));
    }
    if (!file.ok()) {
        printLoadFailure(path, file);
        return 1;
    }
    return lines.write() ? 0 : 1;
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
    // What list refuses is not printed either, so that no page shows a key no device takes.
    const std::optional<QList<KeyRecord>> rows = LoadStorableKeyList(feedback, inPath);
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

/*
 * Merges two CSV copies of a journal: each side is parsed into a header and its records, the
 * records are written back as text, repeated texts are dropped, and what remains is sorted by
 * time. The local side is added first, and the order of lines with equal times rests on that. A
 * side that cannot be parsed ends the merge with an error naming the side and with no bytes.
 */
#include "building/JournalMerge.h"

#include "keys/KeyListCsv.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

struct Journal
{
    QStringList header;
    QList<QStringList> lines;
};

std::optional<Journal> parseJournal(const QByteArray& bytes, QString& error)
{
    std::optional<QList<QStringList>> records = CsvFileRecords(bytes, &error);
    if (!records)
        return std::nullopt;
    Journal journal;
    // An empty file is a valid journal without header or lines; takeFirst must not run on an empty
    // list.
    if (!records->isEmpty())
        journal.header = records->takeFirst();
    journal.lines = std::move(*records);
    return journal;
}

struct TimedLine
{
    qint64 at;
    QString text;
};

// Each line with the time it begins with, or the time of the line before it.
void appendTimed(QList<TimedLine>& all, QSet<QString>& seen, const QList<QStringList>& lines)
{
    qint64 previous = all.isEmpty() ? 0 : all.last().at;
    for (const QStringList& fields : lines) {
        QString text = CsvLine(fields);
        if (seen.contains(text))
            continue;
        seen.insert(text);
        const QDateTime at = QDateTime::fromString(fields.value(0), Qt::ISODate);
        previous = at.isValid() ? at.toMSecsSinceEpoch() : previous;
        all.append({previous, std::move(text)});
    }
}

} // namespace

JournalMergeResult MergeJournals(const QByteArray& local, const QByteArray& remote)
{
    QString error;
    const std::optional<Journal> ours = parseJournal(local, error);
    if (!ours)
        return {{}, QStringLiteral("ovde: ") + error};
    const std::optional<Journal> theirs = parseJournal(remote, error);
    if (!theirs)
        return {{}, QStringLiteral("druga strana: ") + error};
    QList<TimedLine> all;
    QSet<QString> seen;
    appendTimed(all, seen, ours->lines);
    appendTimed(all, seen, theirs->lines);
    // The sort must be stable: local lines at 10:00 and 10:05 and a remote one at 10:00 come out
    // as local 10:00, remote 10:00, local 10:05.
    std::stable_sort(all.begin(), all.end(),
                     [](const TimedLine& a, const TimedLine& b) { return a.at < b.at; });
    const QStringList& header =
        theirs->header.size() > ours->header.size() ? theirs->header : ours->header;
    QString text = header.isEmpty() ? QString() : CsvLine(header);
    for (const TimedLine& line : all)
        text += line.text;
    return {CsvFileBytes(text), {}};
}

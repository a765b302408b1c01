#pragma once

#include <QByteArray>
#include <QString>

// Two laptops' copies of a journal ("Dnevnik upisa.csv", "Dnevnik promena.csv") made one. Both
// are only ever appended to, so what either holds belongs in the result.

struct JournalMergeResult
{
    QByteArray bytes; // the merged journal, UTF-8 with a byte-order mark, CRLF
    QString error;    // why a side is no journal; empty when merged

    bool ok() const { return error.isEmpty(); }
};

// Every line of both, each once, in the order of the time each begins with (lines of one moment
// keep the local side's order first); the header with more columns of the two. A line whose
// time cannot be read stays after the line it followed.
JournalMergeResult MergeJournals(const QByteArray& local, const QByteArray& remote);

#pragma once

#include <QByteArray>
#include <QString>

// Saving files. On POSIX systems FileOutput_unix.cpp does it with the system's own calls (new
// files made exclusively, replaced by a rename, written into in place when they are devices or
// pipes); another system adds a file of its own.

// Writes bytes as the whole contents of the file at path; every file the program saves goes
// through here. A regular file, or a path where nothing stands yet, gets a new file that takes
// the old one's place only once it has been written whole, so a failed write keeps the old
// file; a link to a file replaces the file it leads to. Anything else that stands there (a
// device such as /dev/null, a pipe, /dev/stdout) is written into directly, as cp does, and
// stays what it is. On failure returns false with the system's reason in reason.
//
// The new file is written beside the old one under SaveTemporaryName first. A save that is
// killed halfway leaves it behind; the next save into that folder removes those of processes
// that are gone.
bool WriteOutputFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// "<path>.zelvo-save-<pid>", where the process pid writes the new contents of path.
QString SaveTemporaryName(const QString& path, qint64 pid);

// Writes bytes into a new regular file at path or, when anything stands there already (a file,
// a link, a pipe), at the first free name with "_2", "_3" … before the extension. What stands
// at a taken name is never opened, so nothing is overwritten and no link is followed. Returns
// the path written, or an empty path with the system's reason in reason (a file begun is
// removed again).
QString WriteNewFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Appends one whole line (ending in a line break) to the regular file at path, made when
// missing; an empty file first gets firstLines. A file that does not end in a line break gets
// one before the line. The line goes out in one write; when that is cut short (a full disk, a
// file size limit), the file is cut back to its previous length and false is returned with the
// system's reason. An empty line writes nothing but firstLines: it finds out whether the file
// takes lines.
bool AppendWholeLine(const QString& path, const QByteArray& firstLines, const QByteArray& line,
                     QString* reason = nullptr);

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
// a link, a pipe), at the first free name with "_2", "_3" … before the extension. The file is
// written whole under SaveTemporaryName first and then takes the free name by a rename that
// refuses a taken one, so what stands at a taken name is never opened, nothing is overwritten,
// no link is followed, and a process killed halfway leaves no short file under the name (its
// temporary file goes as those of WriteOutputFile go). Returns the path written, or an empty
// path with the system's reason in reason.
QString WriteNewFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Appends whole lines (each ending in a line break) to the regular file at path, made when
// missing; an empty file first gets firstLines. A file that does not end in a line break gets
// one before the lines. The file is never written into: under a lock of its folder, which every
// append into that folder takes, from any process, the old contents and the new lines are
// written as a new file that replaces it (WriteOutputFile's way), so that a reader, and a
// process killed at any moment, only ever see whole lines, and a full disk or a size limit
// leaves the file as it was (false, with the system's reason). An empty line adds nothing but
// firstLines: it finds out whether the file takes lines. A link, a pipe, a device or a folder at
// path is refused.
bool AppendWholeLine(const QString& path, const QByteArray& firstLines, const QByteArray& line,
                     QString* reason = nullptr);

#pragma once

#include "keys/KeyRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Feedback;
class KeyRegister;

// The commands that need no device. Each returns the tool's exit status.

// One line per identifier: the identifier, a tab, "valid" or "invalid". 0 when all are valid.
int RunCheckId(const QStringList& keyIds);
// Key lists are read from a file named on the command line: a key-list file, or a CSV table when
// its name ends in ".csv"; from standard input when the name is "-", and from a pipe, either
// one up to the files' size cap and known by its content (a key-list file when it begins with
// "<", a CSV table otherwise). A name in the locale's character set is opened by its bytes.
// An output named "-" is standard output.

// One line per row in file order: KeyID, Owner, Group, Status, separated by tabs. A row that the
// device cannot store as it stands (RowFault) is named on standard error instead, with its line
// or place, and makes the status 1.
int RunList(const QString& path);
// Reads a key list and writes its rows as the program saves them, in the format given ("zvk",
// "csv"), else in that of the output's extension, or for standard output that of the input. A
// list holding a row that the device cannot store as it stands writes nothing: each such row is
// named on standard error and the status is 1.
int RunConvert(const QString& inPath, const QString& outPath, const QString& format);
// Writes the printed key register of a key list as a PDF file, dated today. A list holding a
// row that list refuses writes nothing: each such row is named on standard error as list names
// it, and the status is 1. Needs the GUI application (its fonts), though no window is shown.
int RunRegister(const QString& inPath, const QString& outPath, const QString& identification);
// Writes the register as a PDF file; returns the exit status.
int SaveKeyRegister(Feedback& feedback, const KeyRegister& keyRegister, const QString& outPath);

// Writes the bytes to the output (a file, or standard output for "-"); a failure is shown with
// the output's name and the system's reason, and the result is false.
bool SaveOutput(Feedback& feedback, const QString& path, const QByteArray& bytes);
// Writes the rows to the output in the format given ("zvk", "csv"), else in that of its
// extension (standard output: a key-list file).
bool SaveKeyListOutput(Feedback& feedback, const QString& path, const QList<KeyRecord>& rows,
                       const QString& format = {});

// The bytes of an input named on the command line, read as the key lists are: standard input
// for "-", a pipe, or a regular file, up to the key lists' size cap; false with the reason.
bool ReadCommandLineInput(const QString& name, QByteArray& bytes, QString& reason);
// The name of an input as failures name it ("standardni ulaz" for "-").
QString InputName(const QString& name);

// The rows of a key list as the import reads them; on a refusal the failure is named on
// standard error with the reader's reason and there is no value.
std::optional<QList<KeyRecord>> LoadKeyList(Feedback& feedback, const QString& path);
// The same for a list that is compared with the device as an upload would store it: a row that
// the device cannot store as it stands is named on standard error, and there is no value.
std::optional<QList<KeyRecord>> LoadStorableKeyList(Feedback& feedback, const QString& path);

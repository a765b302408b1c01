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
// One line per row in file order: KeyID, Owner, Group, Status, separated by tabs. A row that the
// device cannot store as it stands (RowFault) is named on standard error instead, with its line
// or place, and makes the status 1.
int RunList(const QString& path);
// Reads a key list and writes its rows as the program saves them; each path is a key-list file,
// or a CSV table when it ends in ".csv". A list holding a row that the device cannot store as it
// stands writes nothing: each such row is named on standard error and the status is 1.
int RunConvert(const QString& inPath, const QString& outPath);
// Writes the printed key register of a key list as a PDF file, dated today. A list holding a
// row that list refuses writes nothing: each such row is named on standard error as list names
// it, and the status is 1. Needs the GUI application (its fonts), though no window is shown.
int RunRegister(const QString& inPath, const QString& outPath, const QString& identification);
// Writes the register as a PDF file; returns the exit status.
int SaveKeyRegister(Feedback& feedback, const KeyRegister& keyRegister, const QString& outPath);

// The rows of a key-list file as the import reads them; on a refusal the import's load error
// (and the reader's reason) is shown and there is no value.
std::optional<QList<KeyRecord>> LoadKeyList(Feedback& feedback, const QString& path);
// The same for a list that is compared with the device as an upload would store it: a row that
// the device cannot store as it stands is named on standard error, and there is no value.
std::optional<QList<KeyRecord>> LoadStorableKeyList(Feedback& feedback, const QString& path);

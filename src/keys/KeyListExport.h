#pragma once

#include "keys/KeyRecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class Feedback;

// The text with every character that cannot stand in a file name replaced by "_".
QString FileNameSafeText(const QString& text);

// The file name proposed for a saved key list: "ListaKljuceva_<identification>_dd-mm-yyyy.zvk",
// the identification made safe for a file name.
QString DefaultKeyListName(const QString& identification, QDate date);

// Writes the bytes as the file at the path (WriteOutputFile); when it cannot be written, the error
// box shows the path and the system's reason and the result is false.
bool SaveOutputFile(Feedback& feedback, const QString& path, const QByteArray& bytes);

// Writes the rows as a key-list file, or as a CSV table when the path ends in ".csv", through
// SaveOutputFile.
bool SaveKeyListFile(Feedback& feedback, const QString& path, const QList<KeyRecord>& rows);

// Saves the key table to a key-list file that the operator chooses in the save dialog, opened in
// the key-list folder. Beeps and stops without a dialog when there are no rows or the folder is
// missing; shows the system's reason when the file cannot be written. True when a file was
// written.
bool ExportKeyList(Feedback& feedback, const QList<KeyRecord>& rows, const QString& identification,
                   const QString& folder, QDate today);

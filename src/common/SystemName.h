#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// The bytes by which the system names files. Qt names them in UTF-8, and so does the program,
// unless it is told another character set once at its start: the command-line tool, under a
// locale of another character set, takes its file names in that one, so that a name reaches
// open() and rename() in the bytes it was typed in. Every call of the system that the program
// makes on a file name goes through SystemName.

QByteArray SystemName(const QString& path);
// A name as the system gives it (a folder's entry), as text.
QString NameFromSystem(QByteArrayView name);
// A name that Qt read from the system (QStandardPaths), which decodes it as UTF-8, as text.
QString NameFromQt(const QString& name);

// The character set of file names from now on: its encoder and decoder, which must turn each
// name back into the one it came from. Set before any file is named.
using NameEncoder = QByteArray (*)(QStringView);
using NameDecoder = QString (*)(QByteArrayView);
void SetSystemNameCharset(NameEncoder encode, NameDecoder decode);

// What stands at path, a link followed, as the system names it.
bool IsRegularFile(const QString& path);
bool IsFolder(const QString& path);
bool PathExists(const QString& path);
// Makes the folder at path and the folders it lies in where missing, as mkdir -p does; true
// when it stands.
bool MakeFolders(const QString& path);
// The names of the regular files in folder (links to one too) that end in suffix, in any case,
// hidden ones (".name") left out; by name, case aside.
QStringList FileNamesIn(const QString& folder, QStringView suffix);

#pragma once

#include "keys/KeyListFile.h"

#include <QList>
#include <QString>

class Feedback;
class KeyTable;

// What one import of rows from the import table into the key table did.
struct ImportResult
{
    int candidates = 0; // rows offered for import
    int imported = 0;   // rows appended to the key table
    int duplicates = 0; // rows whose key the key table already held, ignoring letter case
    int refused = 0;    // rows the device cannot store as they stand (RowFault)
    int noRoom = 0;     // rows left out because the key table was full
    // For every row of the import table before the import, its row afterwards; -1 once imported.
    QList<int> newRows;

    // Everything offered went into the key table, so the import dialog can close.
    bool complete() const { return duplicates == 0 && refused == 0 && noRoom == 0; }
};

// Copies the candidate rows of the import table, in its present order, into the key table and
// removes them from the import table. A row that RowFault finds fault with (a malformed
// identifier or one with a wrong check byte, an apartment outside 0-250, an owner with
// characters the code page lacks) is counted as refused and stays. A row whose key the key
// table already holds (ignoring
// letter case, also a key imported a moment earlier) is counted as a duplicate and stays, and
// the key table's current row moves to the row found. Once the key table holds
// KeyTableCapacity rows, the remaining rows stay as well. A row without an apartment number is
// imported with 0; with `makeActive` every imported row is active. Both tables change in one
// bulk change each; the import table's first row becomes current.
ImportResult ImportRows(KeyTable& importTable, const QList<int>& candidateRows, KeyTable& keyTable,
                        bool makeActive);
// The same with every row of the import table a candidate.
ImportResult ImportRows(KeyTable& importTable, KeyTable& keyTable, bool makeActive);

// The summary boxes of "Uvezi SVE" and "Uvezi OZNAČENE".
QString ImportAllSummary(const ImportResult& result);
QString ImportSelectedSummary(const ImportResult& result);

// Reads a key-list file, or a CSV table when the path ends in ".csv", for the load; a file that
// cannot be read or is not a key list gets the load error box (for a CSV table that can be read
// but is no key table, with the line and what is wrong with it), and the result says why.
KeyListReadResult LoadKeyListFile(Feedback& feedback, const QString& path);

// The load command up to the import dialog: beeps and stops when the key-list folder is
// missing; otherwise empties the import table and clears its sort order, asks for a file in the
// folder and reads it into the import table in file order. A file that cannot be read or is
// not a key list gets the load error box. The import table keeps the characters of the file
// that the code page lacks, so that the rows holding them can be shown and refused. True when
// the dialog is to be shown.
bool LoadImportTable(Feedback& feedback, const QString& keyListFolder, KeyTable& importTable);

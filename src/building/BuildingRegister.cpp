/*
 * Reads, checks and writes a building's register, a CSV table with one row a key and one column an
 * entrance. Bytes go through a RegisterReader, which checks the header first, then each row
 * against it, and at the end the number of keys at each entrance; the first fault stops the
 * reading and no partial register is returned. Writing goes the other way and uses the same column
 * titles and cell letters, so both directions must change together. The rest handles the lost-key
 * mark kept in a key's note, entrance names, and a copy of a register about to be replaced.
 */
#include "building/BuildingRegister.h"

#include "common/Counted.h"
#include "common/Feedback.h"
#include "common/FileOutput.h"
#include "common/RegularFile.h"
#include "common/SystemName.h"
#include "device/KeyMemory.h"
#include "keys/KeyEntry.h"
#include "keys/KeyListCsv.h"
#include "keys/KeyListExport.h"
#include "keys/KeyListFile.h"
#include "keys/KeyTable.h"
#include "keys/iButton.h"

#include <QFileInfo>
#include <QHash>

namespace {

// Written by LostNote() and looked for by IsLost() and LostSince(); with another text here, notes
// already stored in registers would no longer count as lost.
const QString LostPrefix = QStringLiteral("Izgubljen");

// The identification travels as one byte a character, at most 31 of them.
constexpr int MaxEntranceNameLength = 31;

// The register's own columns before the entrances: the key grid's first three titles.
constexpr int EntranceColumnsStart = 3;

// Takes the column counted from 1, so callers holding an index from 0 add one.
QString fault(int line, int column, const QString& what)
{
    return QStringLiteral("red %1, kolona %2: %3").arg(line).arg(column).arg(what);
}

// Good for one read() only: the header flag, the rows and the first fault pile up in the members
// from record to record.
class RegisterReader
{
public:
    BuildingRegisterReadResult read(const QByteArray& bytes)
    {
        BuildingRegisterReadResult result;
        if (bytes.isEmpty()) {
            result.error = QStringLiteral("datoteka je prazna");
            return result;
        }
        // A key-list file is XML, where a register's first title stands.
        if (StartsAsKeyListFile(bytes)) {
            result.error =
                QStringLiteral("Datoteka je lista ključeva (.zvk), a ne registar zgrade.");
            return result;
        }
        // The first record is taken as the header and the later ones as rows. Returning false at a
        // fault ends the walk, so the members keep that fault and not a later one.
        const QString textFault =
            ForEachCsvRecord(bytes, [this](int line, const std::vector<QStringView>& fields) {
                error = header ? readRow(line, fields) : readHeader(line, fields);
                header = true;
                return error.isEmpty();
            });
        // A header or row fault goes before one of the CSV text, and the capacity is counted only
        // once the whole table has been read without a fault.
        if (error.isEmpty())
            error = textFault;
        if (error.isEmpty() && !header)
            error = QStringLiteral("datoteka nema zaglavlje");
        if (error.isEmpty())
            error = capacityFault();
        // The register is handed over only without a fault; otherwise the result carries the error
        // and an empty register.
        if (error.isEmpty())
            result.reg = std::move(reg);
        result.error = error;
        return result;
    }

private:
    QString readHeader(int line, const std::vector<QStringView>& fields)
    {
        const KeyTable::ColumnTitles& titles = KeyTable::columnTitles();
        // A status column anywhere in the header marks a key list, which is refused by name rather
        // than with a puzzling missing-column fault.
        for (const QStringView field : fields) {
            if (field.trimmed().compare(titles[KeyTable::StatusColumn], Qt::CaseInsensitive) == 0)
                return QStringLiteral("Datoteka je lista ključeva, a ne registar zgrade.");
        }
        // Catches a key list without a header, whose first field is already a key ID.
        if (KeyIdToRom(fields.front().trimmed().toString()))
            return QStringLiteral("Datoteka je lista ključeva, a ne registar zgrade.");
        for (int column = 0; column < EntranceColumnsStart; ++column) {
            const QStringView name = column < int(fields.size()) ? fields[column] : QStringView();
            if (name.trimmed().compare(titles[column], Qt::CaseInsensitive) != 0)
                return fault(line, column + 1,
                             QStringLiteral("zaglavlje nema kolonu „%1“").arg(titles[column]));
        }
        // headerFields counts the note column, columnCount stops before it. With three fixed
        // columns, two entrances and a note, headerFields is 6, while columnCount and noteColumn
        // are both 5, so the entrances are columns 3 and 4.
        headerFields = int(fields.size());
        columnCount = headerFields;
        if (columnCount > EntranceColumnsStart &&
            fields.back().trimmed().compare(RegisterNoteTitle, Qt::CaseInsensitive) == 0)
            noteColumn = --columnCount;
        for (int column = EntranceColumnsStart; column < columnCount; ++column) {
            // Kept as written, outer blanks included, and compared exactly, so names that differ
            // only in case are two entrances.
            const QString name = fields[column].toString();
            if (const std::optional<QString> why = EntranceNameFault(name))
                return fault(line, column + 1, *why);
            if (reg.entrances.contains(name))
                return fault(line, column + 1, QStringLiteral("ulaz „%1“ se ponavlja").arg(name));
            reg.entrances.append(name);
        }
        if (reg.entrances.isEmpty())
            return fault(line, EntranceColumnsStart + 1,
                         QStringLiteral("zaglavlje nema nijednu kolonu ulaza"));
        return {};
    }

    QString readRow(int line, const std::vector<QStringView>& fields)
    {
        // Checked before the row is added, so a table of exactly MaxKeyListRows rows still passes.
        if (reg.keys.size() >= MaxKeyListRows)
            return QStringLiteral("red %1: tabela ima više od %2 redova")
                .arg(line)
                .arg(MaxKeyListRows);
        // A row cut short is not read by guessing which fields it lost, nor one run on past
        // the header by guessing what its fields are; empty fields after the last are nothing.
        const auto runsOn = [&] {
            // The smaller of the two counts keeps the start within the row when it has fewer
            // fields than the header.
            return std::any_of(fields.begin() + std::min<qsizetype>(headerFields, fields.size()),
                               fields.end(), [](QStringView f) { return !f.trimmed().isEmpty(); });
        };
        // With a 6-field header, a row of 5 is refused, a row of 8 passes if its last two fields
        // are blank, and is refused if either holds text.
        if (int(fields.size()) < headerFields || runsOn())
            return QStringLiteral("red %1: %2, zaglavlje ima %3")
                .arg(line)
                .arg(Counted(qint64(fields.size()), CountedNoun::Field))
                .arg(headerFields);
        // Gives an empty text for a column outside the row, including the -1 that noteColumn holds
        // when the header has no note.
        const auto field = [&](int column) {
            return column >= 0 && column < int(fields.size()) ? fields[column] : QStringView();
        };
        RegisterKey key;
        // Upper case makes the duplicate check below find the same ID typed in small letters.
        key.keyId = field(0).trimmed().toString().toUpper();
        // Serbian Cyrillic comes in Serbian Latin, as from key lists.
        key.owner = cutText(SerbianLatin(field(1).toString()), int(field(1).size()) * 2);
        QString why = readApartment(field(2).trimmed(), key.apartment);
        if (!why.isEmpty())
            return fault(line, 3, why);
        // What a key list's row is refused for, in the same words.
        if (const QString rowFault = RowFault({key.keyId, key.owner, key.apartment, ActiveStatus});
            !rowFault.isEmpty())
            return QStringLiteral("red %1: %2").arg(line).arg(rowFault);
        // value() gives 0 for an ID not met yet, so only a stored line number counts as a
        // duplicate.
        if (const int first = firstLines.value(key.keyId); first > 0)
            return fault(line, 1,
                         QStringLiteral("ključ %1 je već u redu %2").arg(key.keyId).arg(first));
        // Measured after the change to Latin, which can lengthen the name.
        if (key.owner.size() > MaxOwnerLength)
            return fault(
                line, 2,
                QStringLiteral("vlasnik je duži od %1")
                    .arg(Counted(MaxOwnerLength, CountedNoun::Character, CountCase::Genitive)));
        // Adds one state for each entrance in header order, so a position in key.states is the
        // same position in reg.entrances.
        for (int entrance = 0; entrance < reg.entrances.size(); ++entrance) {
            const int column = EntranceColumnsStart + entrance;
            const QStringView cell = field(column).trimmed();
            const std::optional<EntranceState> state = EntranceStateOfCell(cell);
            if (!state)
                return fault(line, column + 1,
                             QStringLiteral("„%1“ nije A, N ni prazno polje (ulaz „%2“)")
                                 .arg(cell, reg.entrances[entrance]));
            key.states.append(*state);
        }
        // Not trimmed, unlike the other cells: IsLost() looks at the very start of the note.
        key.note = field(noteColumn).toString();
        // Must come before the append, which moves the key and its ID away.
        firstLines.insert(key.keyId, line);
        reg.keys.append(std::move(key));
        return {};
    }

    // A number at all; its range is the row check's.
    static QString readApartment(QStringView text, int& apartment)
    {
        bool number = true;
        // An empty cell becomes apartment 0 without a fault here, since toInt() is not called and
        // `number` stays true.
        apartment = text.isEmpty() ? 0 : text.toInt(&number);
        if (!number)
            return QStringLiteral("stan „%1“ nije broj od %2 do %3")
                .arg(text)
                .arg(MinApartment)
                .arg(MaxApartment);
        return {};
    }

    QString capacityFault() const
    {
        // The limit holds for each entrance by itself, so the register may list more keys than one
        // device takes, as long as no entrance stores too many.
        for (int entrance = 0; entrance < reg.entrances.size(); ++entrance) {
            const int count = reg.keyCount(entrance);
            if (count > KeyTableCapacity)
                return QStringLiteral("%1: %2; uređaj prima najviše %3")
                    .arg(reg.entrances[entrance], Counted(count, CountedNoun::Key))
                    .arg(KeyTableCapacity);
        }
        return {};
    }

    BuildingRegister reg;
    bool header = false;
    int headerFields = 0;
    int columnCount = 0;
    // -1 while the header has no note column; such registers are read with empty notes.
    int noteColumn = -1;
    QHash<QString, int> firstLines;
    QString error;
};

} // namespace

QString EntranceCellText(EntranceState state)
{
    switch (state) {
    case EntranceState::Active:
        return QStringLiteral("A");
    case EntranceState::Inactive:
        return QStringLiteral("N");
    case EntranceState::NotStored:
        break;
    }
    return {};
}

// Reverses EntranceCellText() and takes small letters too. An empty cell is a valid state, while
// no value means an unknown text. Blanks are not trimmed here, so the caller does that.
std::optional<EntranceState> EntranceStateOfCell(QStringView cell)
{
    if (cell.isEmpty())
        return EntranceState::NotStored;
    if (cell.compare(u"A", Qt::CaseInsensitive) == 0)
        return EntranceState::Active;
    if (cell.compare(u"N", Qt::CaseInsensitive) == 0)
        return EntranceState::Inactive;
    return std::nullopt;
}

// Walks the rows from the top, ignoring case, and gives -1 when the ID is not there.
int BuildingRegister::keyIndex(const QString& keyId) const
{
    for (int row = 0; row < keys.size(); ++row) {
        if (keys[row].keyId.compare(keyId, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

// Inactive keys count as well, since they too are stored at the entrance.
int BuildingRegister::keyCount(int entrance) const
{
    return int(std::count_if(keys.begin(), keys.end(), [entrance](const RegisterKey& key) {
        return key.stateAt(entrance) != EntranceState::NotStored;
    }));
}

bool IsLost(const RegisterKey& key)
{
    return key.note.startsWith(LostPrefix);
}

QString LostNote(QDate date)
{
    return QStringLiteral("%1 %2").arg(LostPrefix, date.toString(QStringLiteral("dd.MM.yyyy.")));
}

// Takes the text between the prefix and the first semicolon: "Izgubljen dd.MM.yyyy.; nova kopija"
// gives "dd.MM.yyyy.". Empty for a key not lost, and also for a lost one whose note has nothing
// after the prefix.
QString LostSince(const RegisterKey& key)
{
    return IsLost(key) ? key.note.mid(LostPrefix.size()).section(u';', 0, 0).trimmed() : QString();
}

QString KeyIdFaultText(const QString& text)
{
    return QStringLiteral("%1 nije ispravan ID ključa").arg(printableText(text));
}

std::optional<QString> EntranceNameFault(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("prazan naziv ulaza");
    // A name of 31 characters passes, one of 32 does not.
    if (name.size() > MaxEntranceNameLength)
        return QStringLiteral("naziv ulaza „%1“ je duži od %2")
            .arg(name, Counted(MaxEntranceNameLength, CountedNoun::Character, CountCase::Genitive));
    for (const QChar c : name) {
        // Only characters up to U+00FF fit in one byte: é (U+00E9) passes, while č (U+010D) and š
        // (U+0161) are refused.
        if (c.unicode() > 0xFF)
            return QStringLiteral("naziv ulaza „%1“ ima znak „%2“ koji uređaj ne može da sačuva")
                .arg(name, c);
    }
    return std::nullopt;
}

BuildingRegisterReadResult ParseBuildingRegister(const QByteArray& bytes)
{
    return RegisterReader().read(bytes);
}

// A file that cannot be read, or not within MaxKeyListSize, gives an empty register with the
// reason as its error.
BuildingRegisterReadResult ReadBuildingRegister(const QString& path)
{
    QByteArray bytes;
    QString reason;
    if (!ReadRegularFile(path, MaxKeyListSize, bytes, &reason))
        return {{}, reason};
    return ParseBuildingRegister(bytes);
}

QByteArray BuildingRegisterBytes(const BuildingRegister& reg)
{
    const KeyTable::ColumnTitles& titles = KeyTable::columnTitles();
    QStringList header = {titles[KeyTable::KeyIdColumn], titles[KeyTable::OwnerColumn],
                          titles[KeyTable::GroupColumn]};
    // The note column is written even when no key has a note. Each row below gets the same number
    // of fields as this header, which readRow() insists on.
    header << reg.entrances << RegisterNoteTitle;
    QString text = CsvLine(header);
    for (const RegisterKey& key : reg.keys) {
        QStringList fields = {key.keyId, key.owner, QString::number(key.apartment)};
        for (int entrance = 0; entrance < reg.entrances.size(); ++entrance)
            fields << EntranceCellText(key.stateAt(entrance));
        fields << key.note;
        text += CsvLine(fields);
    }
    return CsvFileBytes(text);
}

bool WriteBuildingRegister(const QString& path, const BuildingRegister& reg, QString* reason)
{
    return WriteOutputFile(path, BuildingRegisterBytes(reg), reason);
}

// Copies the register's bytes as they are, without parsing, so even one that would not read as a
// register is kept. An empty result means no copy was made.
QString KeepReplacedRegister(const QString& path, const QString& folder, const QDateTime& at,
                             QString* reason)
{
    QByteArray bytes;
    // Read before the folder is made, so a register that cannot be read leaves no new folder
    // behind.
    if (!ReadRegularFile(path, MaxKeyListSize, bytes, reason))
        return {};
    if (!MakeFolders(folder)) {
        if (reason)
            *reason = QStringLiteral("direktorijum %1 nije napravljen").arg(folder);
        return {};
    }
    // completeBaseName() drops only the last suffix, so Zgrada.csv gives a name starting
    // Registar_pre_Zgrada_ and ending in the time to the second.
    const QString name = QStringLiteral("Registar_pre_%1_%2.csv")
                             .arg(FileNameSafeText(QFileInfo(path).completeBaseName()),
                                  at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    return WriteNewFile(folder + u'/' + name, bytes, reason);
}

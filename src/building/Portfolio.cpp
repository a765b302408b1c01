/*
 * Sets each register file against the last uploads found through the shared journal and the backup
 * folder, and turns the findings into display lines. PortfolioOverview reads the journal once,
 * then gathers for each register its conflicts, its read error and an overview of each entrance;
 * the text functions only format those structures. FindInPortfolio walks the same files separately
 * to search their keys. No state is kept here between calls, and a register that cannot be read
 * does not stop the others.
 */
#include "building/Portfolio.h"

#include "building/BuildingRegister.h"
#include "building/EntranceTable.h"
#include "building/RegisterEdits.h"
#include "building/Sharing.h"
#include "common/SystemName.h"
#include "device/UploadBackup.h"
#include "keys/KeyFilter.h"

#include <QFileInfo>

namespace {

QStringList registerPaths(const QString& dataFolder)
{
    const QString folder = dataFolder + u'/' + RegistersFolderName;
    QStringList paths;
    for (const QString& name : FileNamesIn(folder, u".csv"))
        paths.append(folder + u'/' + name);
    return paths;
}

// Collects the journal facts first (last upload, interruption) and compares tables only when the
// uploaded rows are available. The journal is matched by the entrance's name, so the name in the
// register is the link between the two.
EntranceOverview overviewOf(const BuildingRegister& reg, int entrance,
                            const QList<UploadJournalEntry>& journal, const QString& backupFolder)
{
    EntranceOverview overview;
    overview.name = reg.entrances[entrance];
    if (const std::optional<UploadJournalEntry> verified =
            NewestJournalEntry(journal, overview.name, {JournalResult::Written})) {
        overview.lastAt = verified->at;
        overview.lastOperator = verified->operatorName;
    }
    // An attempt cut off, or a later one that failed, by anyone.
    const LastUpload last = LastVerifiedUpload(backupFolder, journal, overview.name);
    // An attempt cut off in the journal takes precedence over the interruption LastVerifiedUpload
    // reports, so its operator is the one named when both are present.
    if (const std::optional<UploadJournalEntry> cutOff =
            InterruptedAttempt(journal, overview.name)) {
        overview.interrupted = true;
        overview.interruptedBy = cutOff->operatorName;
    } else if (last.interrupted) {
        overview.interrupted = true;
        overview.interruptedBy = last.operatorName;
    }
    // Without rows there is nothing to compare: the kind keeps its default NeverWritten and the
    // counts stay at zero. The detail is left empty after an interruption, because the
    // interruption is then what gets shown.
    if (!last.rows) {
        overview.detail = last.interrupted ? QString() : last.detail;
        return overview;
    }
    const EntranceComparison comparison = CompareEntrance(reg, entrance, *last.rows);
    overview.counts = comparison.counts();
    overview.lostActive = comparison.lostStillActive;
    // Lost keys still active outrank everything else: an entrance with three keys to add and one
    // such key is LostActive, not Waiting. The counts are filled in either way.
    if (!overview.lostActive.isEmpty())
        overview.kind = EntranceOverview::Kind::LostActive;
    else
        overview.kind =
            comparison.inLine() ? EntranceOverview::Kind::InLine : EntranceOverview::Kind::Waiting;
    return overview;
}

} // namespace

// A register that could not be read has no entrances to ask, so its error must count by itself.
// With no error, conflicts or entrances the answer is false, as any_of is false on an empty list.
bool BuildingOverview::waits() const
{
    return !error.isEmpty() || !conflicts.isEmpty() ||
           std::any_of(entrances.begin(), entrances.end(),
                       [](const EntranceOverview& entrance) { return entrance.waits(); });
}

QList<BuildingOverview> PortfolioOverview(const QString& dataFolder)
{
    const QString backupFolder = dataFolder + u'/' + BackupFolderName;
    // A journal that cannot be read is treated as an empty one, so the buildings are still listed.
    const QList<UploadJournalEntry> journal =
        ReadUploadJournal(backupFolder + u'/' + UploadJournalName)
            .value_or(QList<UploadJournalEntry>());
    QList<BuildingOverview> buildings;
    for (const QString& path : registerPaths(dataFolder)) {
        BuildingOverview building;
        building.name = QFileInfo(path).completeBaseName();
        building.path = path;
        // Taken by path before the register is read, so conflicts are reported even for a register
        // whose reading fails.
        building.conflicts = OpenConflicts(path);
        const BuildingRegisterReadResult read = ReadBuildingRegister(path);
        building.error = read.error;
        // The ok() test in the loop condition leaves a failed register without entrances, while
        // the building itself is still appended with its error.
        for (int entrance = 0; read.ok() && entrance < read.reg.entrances.size(); ++entrance)
            building.entrances.append(overviewOf(read.reg, entrance, journal, backupFolder));
        buildings.append(std::move(building));
    }
    return buildings;
}

QString LastUploadText(const QDateTime& at, const QString& operatorName)
{
    const QString when =
        QStringLiteral("poslednji upis ") + at.toString(QStringLiteral("dd.MM.yyyy. HH:mm"));
    return operatorName.isEmpty() ? when : when + QStringLiteral(", ") + operatorName;
}

QString InterruptedText(const EntranceOverview& entrance)
{
    if (!entrance.interrupted)
        return {};
    return entrance.interruptedBy.isEmpty()
               ? QStringLiteral("prekinuto")
               : QStringLiteral("prekinuto, ") + entrance.interruptedBy;
}

QString EntranceStateText(const EntranceOverview& entrance)
{
    // What the device holds is not known after an attempt that did not finish.
    if (entrance.kind == EntranceOverview::Kind::NeverWritten && entrance.interrupted)
        return InterruptedText(entrance);
    switch (entrance.kind) {
    case EntranceOverview::Kind::InLine:
        return QStringLiteral("usklađen");
    case EntranceOverview::Kind::Waiting:
        return QStringLiteral("čeka: novih %1, obrisanih %2, izmenjenih %3")
            .arg(entrance.counts.added)
            .arg(entrance.counts.deleted)
            .arg(entrance.counts.changed);
    case EntranceOverview::Kind::NeverWritten:
        // NeverWritten covers two cases: no verified upload at all, and one whose table could not
        // be read, which the detail tells apart.
        return entrance.detail.isEmpty()
                   ? QStringLiteral("nikad upisan")
                   : QStringLiteral("nije proveren (%1)").arg(entrance.detail);
    case EntranceOverview::Kind::LostActive:
        return QStringLiteral("izgubljen ključ još aktivan: %1")
            .arg(entrance.lostActive.join(QStringLiteral(", ")));
    }
    return {};
}

QString EntranceOverviewLine(const BuildingOverview& building, const EntranceOverview& entrance)
{
    const QString state = EntranceStateText(entrance);
    QStringList details;
    if (entrance.lastAt.isValid())
        details.append(LastUploadText(entrance.lastAt, entrance.lastOperator));
    // For NeverWritten the state text already says that the attempt was interrupted, so repeating
    // it in the brackets would show it twice. An entrance in line whose later attempt failed reads
    // "usklađen (poslednji upis …; prekinuto)".
    if (entrance.interrupted && entrance.kind != EntranceOverview::Kind::NeverWritten)
        details.append(InterruptedText(entrance));
    // The three values go in with one arg call, which replaces all places in a single pass;
    // chained calls would also replace a "%2" that happened to stand in a building's name.
    QString line = QStringLiteral("%1 / %2: %3").arg(building.name, entrance.name, state);
    if (!details.isEmpty())
        line += QStringLiteral(" (%1)").arg(details.join(QStringLiteral("; ")));
    return line;
}

QString ConflictLine(const RegisterConflict& conflict)
{
    // An empty value gets a word without quotation marks, so a cleared field stays distinguishable
    // from one that holds text.
    const auto value = [](const QString& text) {
        return text.isEmpty() ? QStringLiteral("(prazno)") : QStringLiteral("„%1“").arg(text);
    };
    const auto author = [](const QString& name) {
        return name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name);
    };
    // One arg call for all six places, since the values are free text and may themselves contain a
    // percent sign and a digit.
    return QStringLiteral("sukob: %1, %2: ovde %3%4, druga strana %5%6")
        .arg(conflict.keyId, conflict.field, value(conflict.localValue),
             author(conflict.localAuthor), value(conflict.remoteValue),
             author(conflict.remoteAuthor));
}

// Matches come in the order of the files and, within a file, of the register's keys. A register
// that cannot be read is skipped; its path and error go to errors, which may be null when the
// caller does not want them.
QList<PortfolioMatch> FindInPortfolio(const QString& dataFolder, const QString& text,
                                      QStringList* errors)
{
    QList<PortfolioMatch> matches;
    for (const QString& path : registerPaths(dataFolder)) {
        const BuildingRegisterReadResult read = ReadBuildingRegister(path);
        const QString building = QFileInfo(path).completeBaseName();
        if (!read.ok()) {
            if (errors)
                errors->append(QStringLiteral("%1: %2").arg(path, read.error));
            continue;
        }
        for (const RegisterKey& key : read.reg.keys) {
            if (!SearchTextMatches(key.owner, text) && !SearchTextMatches(key.keyId, text))
                continue;
            QStringList cells;
            for (int entrance = 0; entrance < read.reg.entrances.size(); ++entrance) {
                const EntranceState state = key.stateAt(entrance);
                // Entrances that do not store the key are left out, so a key active at the first,
                // inactive at the second and absent from the third gives two cells, one "A" and
                // one "N".
                if (state != EntranceState::NotStored)
                    cells.append(QStringLiteral("%1: %2").arg(read.reg.entrances[entrance],
                                                              state == EntranceState::Active
                                                                  ? QStringLiteral("A")
                                                                  : QStringLiteral("N")));
            }
            QStringList fields = {building, key.keyId, key.owner,
                                  QStringLiteral("stan %1").arg(key.apartment),
                                  cells.isEmpty() ? QStringLiteral("ni na jednom ulazu")
                                                  : cells.join(QStringLiteral(", "))};
            // The note comes last and only when there is one, so a match has five or six fields;
            // check the size before reading the sixth.
            if (!key.note.isEmpty())
                fields.append(key.note);
            matches.append({building, fields});
        }
    }
    return matches;
}

/*
 * Shares the data folder between laptops through a git repository inside it and a remote called
 * the office. Starting either makes a new history or joins the office's; after that sync commits
 * changes found in the files, fetches, merges and pushes. A merge is normally computed by
 * planMerge as one fast-import stream and then taken as a fast-forward, while gitMerge lets git
 * merge and call the program back through MergeFile; both reach the same MergeFileBytes. Register
 * conflicts are kept in files beside the registers, and sync sends nothing while some are open.
 * Work on the repository in sync runs under RepositoryLock, which is let go while the network is
 * waited for.
 */
#include "building/Sharing.h"

#include "building/BuildingRegister.h"
#include "building/JournalMerge.h"
#include "common/FileOutput.h"
#include "common/GitProcess.h"
#include "common/RegularFile.h"
#include "device/UploadBackup.h"
#include "keys/KeyFilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString Origin = QStringLiteral("origin");
const QString DefaultBranch = QStringLiteral("main");
const QString LastSyncFile = QStringLiteral("/.git/zelvo-last-sync");
const QString MergedRef = QStringLiteral("refs/zelvo/merge"); // a merge made before it is taken
// The tree of nothing, the side a history that began apart starts from.
const QString EmptyTree = QStringLiteral("4b825dc642cb6eb9a060e54bf8d69288fbee4904");
const QString OutsideChangeMessage = QStringLiteral("izmena van programa");
constexpr int PushAttempts = 4; // the first and three after the remote moved
// 64 MiB, or 67108864 bytes: the limit readAll sets for the versions git hands to MergeFile and
// for the conflicts files.
constexpr qint64 MaxMergedFileSize = 64 * 1024 * 1024;

// Where git is asked to take the files of a merge; the rest of the folder is this laptop's.
const QString Attributes = QStringLiteral(
    "# Merged by zelvo40dx-cli share merge-file; the command is in each laptop's .git/config.\n"
    "* -text\n"
    "Zgrada/*.csv merge=zelvo-registar\n"
    "Rezervne[[:space:]]kopije/Dnevnik[[:space:]]upisa.csv merge=zelvo-dnevnik\n"
    "Rezervne[[:space:]]kopije/Dnevnik[[:space:]]promena.csv merge=zelvo-dnevnik\n"
    "Rezervne[[:space:]]kopije/*.zvk merge=zelvo-snimak\n");
// A pattern with a leading slash holds from the top of the folder, the last one at any depth. Open
// conflicts are on the list, so each laptop resolves its own and they are never sent along by "add
// -A".
const QString Ignored = QStringLiteral("# Kept on this laptop only.\n"
                                       "/Liste kljuceva/\n"
                                       "/Zgrada/.sukobi/\n"
                                       "*.zelvo-save-*\n");
// The names must match the merge= words in Attributes; git falls back to its own text merge for a
// driver it finds no command for. In Attributes the spaces of file names are written [[:space:]],
// since a plain space would end the pattern.
const QStringList Drivers = {QStringLiteral("zelvo-registar"), QStringLiteral("zelvo-dnevnik"),
                             QStringLiteral("zelvo-snimak")};

// A word for the shell git runs a driver's command with.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    // Inside single quotes the shell has no escape, so a quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// Git replaces %O, %A, %B and %P with the common version, this side's, the other side's and the
// path in the repository, in the order MergeFile takes them. The result is expected in the %A
// file, which MergeFile overwrites.
QString driverCommand()
{
    return shellQuoted(MergeToolPath()) + QStringLiteral(" share merge-file %O %A %B %P");
}

// "ana@zelvo40dx.invalid" for "Ana"; the address only satisfies git, nothing is sent to it.
QString emailOf(const QString& operatorName)
{
    QString local;
    // A run of other characters becomes a single dot, and none is put first. Folded text "ana  m."
    // gives "ana.m." here, and the loop below takes the last dot off.
    for (const QChar c : FoldedForSearch(operatorName)) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            local += c;
        else if (!local.isEmpty() && !local.endsWith(u'.'))
            local += u'.';
    }
    while (local.endsWith(u'.'))
        local.chop(1);
    // A name with no ASCII letter or digit after folding leaves nothing, and the address still
    // needs a part before the "@".
    return (local.isEmpty() ? QStringLiteral("operater") : local) +
           QStringLiteral("@zelvo40dx.invalid");
}

bool writeText(const QString& path, const QString& text, QString& reason)
{
    // WriteOutputFile is given a path whose folder may not exist yet; if the folder cannot be
    // made, the write itself reports the reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteOutputFile(path, text.toUtf8(), &reason);
}

// Writes the file only when it holds something else.
bool writeChanged(const QString& path, const QString& text, QString& reason)
{
    QFile file(path);
    // A missing or unreadable file counts as different and is written.
    if (file.open(QIODevice::ReadOnly) && file.readAll() == text.toUtf8())
        return true;
    return writeText(path, text, reason);
}

// A null array means the read failed and the reason, if asked for, says why.
QByteArray readAll(const QString& path, QString* reason)
{
    QByteArray bytes;
    if (!ReadRegularFile(path, MaxMergedFileSize, bytes, reason))
        return {};
    return bytes;
}

// Whether a git process works in the repository now: its folder is the working copy or inside.
std::optional<qint64> gitRunningIn(const QString& folder)
{
    // The links under /proc lead to resolved paths, so the folder is resolved too before the
    // comparison.
    const QString top = QFileInfo(folder).canonicalFilePath();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || id == QCoreApplication::applicationPid())
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        // The start of the name is enough, so helpers such as git-remote-https count as well. A
        // process that ended since the listing cannot be opened and is passed over.
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("git"))
            continue;
        const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
        // The slash keeps a neighbour apart: a process in /data/zgrada2 is not inside
        // /data/zgrada.
        if (cwd == top || cwd.startsWith(top + u'/'))
            return id;
    }
    return std::nullopt;
}

// Locks a git left behind when it was killed: removed only when no git works in the repository.
std::optional<QString> recoverStaleLocks(const QString& folder, QStringList& lines)
{
    // Returns a reason only when a git is still at work; no value means there was nothing to
    // remove or it was removed and noted in `lines`. Sync calls it before starting its fetch,
    // since that git would be found here as well.
    QStringList locks;
    // The index, HEAD, the configuration and the references; the objects hold none.
    const QString git = folder + QStringLiteral("/.git");
    for (const QString& name : QDir(git).entryList({QStringLiteral("*.lock")}, QDir::Files))
        locks.append(git + u'/' + name);
    QDirIterator refs(git + QStringLiteral("/refs"), {QStringLiteral("*.lock")}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (refs.hasNext())
        locks.append(refs.next());
    // zelvo.lock is not one of git's and is neither removed nor counted as left behind.
    locks.removeIf(
        [](const QString& path) { return path.endsWith(QStringLiteral("/zelvo.lock")); });
    if (locks.isEmpty())
        return std::nullopt;
    // Checked before any removal: a lock of a running git guards a file it is about to replace.
    if (const std::optional<qint64> pid = gitRunningIn(folder))
        return QStringLiteral("u spremištu radi git (proces %1); pokušajte kad završi").arg(*pid);
    for (const QString& lock : locks) {
        QFile::remove(lock);
        lines.append(QStringLiteral("Uklonjena brava koju je ostavio prekinut git: %1")
                         .arg(QDir(folder).relativeFilePath(lock)));
    }
    return std::nullopt;
}

// The last suffix alone is cut, so a register "Cara 1.A.csv" keeps the name "Cara 1.A".
QString registerNameOf(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace

// The merge drivers need the command-line program. When another program of the set is running, the
// tool is looked for in the same folder under its fixed name.
QString MergeToolPath()
{
    const QFileInfo self(QCoreApplication::applicationFilePath());
    if (self.fileName() == u"zelvo40dx-cli")
        return self.absoluteFilePath();
    return self.absolutePath() + QStringLiteral("/zelvo40dx-cli");
}

// The parent of the registers folder. Empty when the file does not lie directly in a folder of
// that name, so such a register belongs to no shared folder.
QString DataFolderOfRegister(const QString& registerPath)
{
    const QFileInfo file(registerPath);
    const QDir folder = file.absoluteDir();
    if (folder.dirName() != RegistersFolderName)
        return {};
    return QFileInfo(folder.absolutePath()).absolutePath();
}

// Same file name in the conflicts folder beside the register, so openConflictCount and state can
// go back from a conflicts file to its register by name alone.
QString ConflictsPath(const QString& registerPath)
{
    const QFileInfo file(registerPath);
    return file.absolutePath() + u'/' + ConflictsFolderName + u'/' + file.fileName();
}

// The conflicts of one register not yet resolved; no file means none, which is how resolve leaves
// it after the last one.
QList<RegisterConflict> OpenConflicts(const QString& registerPath)
{
    const QString path = ConflictsPath(registerPath);
    if (!QFileInfo::exists(path))
        return {};
    return ParseRegisterConflicts(readAll(path, nullptr)).value_or(QList<RegisterConflict>());
}

SharedFolder::SharedFolder(const QString& dataFolder)
    : folder_(QFileInfo(dataFolder).absoluteFilePath())
{
}

// Demands a folder: a .git that is a plain file, as git makes for linked work trees, does not
// count.
bool SharedFolder::isShared() const
{
    return QFileInfo(folder_ + QStringLiteral("/.git")).isDir();
}

QString SharedFolder::branch() const
{
    // Read as git keeps it, without a git of its own: "ref: refs/heads/main".
    QFile head(folder_ + QStringLiteral("/.git/HEAD"));
    const QByteArray text =
        head.open(QIODevice::ReadOnly) ? head.readAll().trimmed() : QByteArray();
    const QByteArray prefix = "ref: refs/heads/";
    // A HEAD that holds a bare commit, or cannot be read, has no branch name, so the default one
    // is used.
    return text.startsWith(prefix) ? QString::fromUtf8(text.mid(prefix.size())) : DefaultBranch;
}

// Empty when done, otherwise the reason. Called by configure and again at the start of each sync,
// because the command holds the full path of the program and that path can change.
QString SharedFolder::updateMergeDrivers() const
{
    const QString command = driverCommand();
    // The configuration file is read first, so that a sync runs no git for it while the path
    // stays the same.
    QFile config(folder_ + QStringLiteral("/.git/config"));
    const QString written =
        config.open(QIODevice::ReadOnly) ? QString::fromUtf8(config.readAll()) : QString();
    // The three drivers share one command, so a current configuration holds it exactly three
    // times. After the program moved the count is 0 and the settings are written anew.
    if (written.count(QStringLiteral("driver = ") + command) != Drivers.size()) {
        for (const QString& driver : Drivers) {
            const GitResult set =
                RunGit(folder_, {"config", "--local", QStringLiteral("merge.%1.driver").arg(driver),
                                 command});
            if (!set.ok())
                return set.reason();
            // The name is what git shows to people; a failure to set it does not stop anything.
            RunGit(folder_, {"config", "--local", QStringLiteral("merge.%1.name").arg(driver),
                             QStringLiteral("zelvo40dx-cli share merge-file")});
        }
    }
    // The attributes are also this laptop's own, so that a merge follows them before the
    // repository's .gitattributes is checked out.
    QString reason;
    // Written only where they differ, so a usual sync leaves both files untouched.
    if (!writeChanged(folder_ + QStringLiteral("/.git/info/attributes"), Attributes, reason) ||
        !writeChanged(folder_ + QStringLiteral("/.git/info/exclude"), Ignored, reason))
        return reason;
    return {};
}

// The settings are --local, so they hold for this repository and leave the user's own git
// configuration alone. An empty remote leaves the remotes as they are.
QString SharedFolder::configure(const QString& operatorName, const QString& remote) const
{
    const QList<QStringList> settings = {
        {"config", "--local", "user.name", operatorName},
        {"config", "--local", "user.email", emailOf(operatorName)},
        {"config", "--local", "core.quotepath", "false"},
    };
    for (const QStringList& arguments : settings) {
        if (const GitResult set = RunGit(folder_, arguments); !set.ok())
            return set.reason();
    }
    if (!remote.isEmpty()) {
        // The old remote is removed first because git refuses to add a name that exists. With no
        // old one the removal fails, which is why its result is not looked at.
        RunGit(folder_, {"remote", "remove", Origin});
        if (const GitResult add = RunGit(folder_, {"remote", "add", Origin, remote}); !add.ok())
            return add.reason();
    }
    return updateMergeDrivers();
}

// The reason not to start here, or empty. It also creates the folder, so that git has a place to
// run in.
QString SharedFolder::refusalToStart() const
{
    if (isShared())
        return QStringLiteral("%1 je već deljen (git spremište)").arg(folder_);
    if (!QDir().mkpath(folder_))
        return QStringLiteral("%1 nije napravljen").arg(folder_);
    return {};
}

// The order matters: the repository first, then the operator and drivers that commits need, then
// the two files that go into the first commit. A folder shared without a remote stops after that
// commit, and this counts as success.
ShareResult SharedFolder::init(const QString& remote, const QString& operatorName)
{
    if (const QString why = refusalToStart(); !why.isEmpty())
        return {ShareOutcome::Unreachable, {}, why};
    if (const GitResult made =
            RunGit(folder_, {"init", "--quiet", "--initial-branch", DefaultBranch});
        !made.ok())
        return {ShareOutcome::Unreachable, {}, made.reason()};
    if (const QString why = configure(operatorName, remote); !why.isEmpty())
        return {ShareOutcome::Unreachable, {}, why};
    QString reason;
    // These copies are committed and so reach the other laptops; the ones updateMergeDrivers
    // writes under .git stay here.
    if (!writeText(folder_ + QStringLiteral("/.gitattributes"), Attributes, reason) ||
        !writeText(folder_ + QStringLiteral("/.gitignore"), Ignored, reason))
        return {ShareOutcome::Unreachable, {}, reason};
    // Ignored is already on disk by now, so the local-only files stay out of the first commit.
    RunGit(folder_, {"add", "-A"});
    if (const GitResult commit =
            RunGit(folder_, {"commit", "--quiet", "-m",
                             QStringLiteral("Početak deljenja: %1").arg(operatorName)});
        !commit.ok())
        return {ShareOutcome::Unreachable, {}, commit.reason()};
    ShareResult result;
    result.lines.append(
        QStringLiteral("Deljenje je uključeno u %1 (operater %2).").arg(folder_, operatorName));
    if (remote.isEmpty())
        return result;
    const GitResult push = RunGit(folder_, {"push", "--quiet", "--set-upstream", Origin,
                                            QStringLiteral("HEAD:refs/heads/") + DefaultBranch});
    // Sharing stays switched on although the push failed: the commit is there, and a later sync
    // sends it.
    if (!push.ok())
        return {ShareOutcome::Unreachable, result.lines,
                QStringLiteral("kancelarija %1 nije dostupna: %2; izmene čekaju sledeću "
                               "sinhronizaciju")
                    .arg(remote, push.reason())};
    markSynced();
    result.lines.append(QStringLiteral("Poslato u kancelariju: %1").arg(remote));
    return result;
}

// Built from init and fetch, since git clone refuses a folder that already holds files, and here
// such files are to be kept and merged with the office's.
ShareResult SharedFolder::clone(const QString& url, const QString& operatorName)
{
    if (const QString why = refusalToStart(); !why.isEmpty())
        return {ShareOutcome::Unreachable, {}, why};
    // Where the office cannot be reached, the folder is left as it was.
    const auto undo = [this](const QString& why) {
        // Removing .git takes back the configuration, the fetched objects and any commit made
        // here; the files outside it are not touched.
        QDir(folder_ + QStringLiteral("/.git")).removeRecursively();
        return ShareResult{ShareOutcome::Unreachable, {}, why};
    };
    if (const GitResult made =
            RunGit(folder_, {"init", "--quiet", "--initial-branch", DefaultBranch});
        !made.ok())
        return undo(made.reason());
    if (const QString why = configure(operatorName, url); !why.isEmpty())
        return undo(why);
    if (const GitResult fetch = RunGit(folder_, {"fetch", "--quiet", Origin}); !fetch.ok())
        return undo(QStringLiteral("kancelarija %1 nije dostupna: %2").arg(url, fetch.reason()));
    QString remoteBranch = DefaultBranch;
    const GitResult head = RunGit(folder_, {"ls-remote", "--symref", Origin, "HEAD"});
    // The answer starts with a line like "ref: refs/heads/main", a tab and "HEAD". The part before
    // the tab without its first 16 characters, "ref: refs/heads/", is "main". Without such an
    // answer the default branch is tried.
    if (head.ok() && head.text().startsWith(QStringLiteral("ref: refs/heads/")))
        remoteBranch = head.text().section(u'\t', 0, 0).mid(16);
    // A fetch from an empty repository succeeds and brings no branch, so the branch itself is
    // asked for.
    if (!RunGit(folder_, {"rev-parse", "--verify", "--quiet", Origin + u'/' + remoteBranch}).ok())
        return undo(QStringLiteral("kancelarija %1 nema nijednu izmenu; napravite je sa share init")
                        .arg(url));
    // Points HEAD at the office's branch name before the first commit, so that a commit of the
    // files found here starts that branch.
    RunGit(folder_, {"symbolic-ref", "HEAD", QStringLiteral("refs/heads/") + remoteBranch});
    ShareResult result;
    RunGit(folder_, {"add", "-A"});
    // "diff --cached --quiet" fails when something is staged, and before the first commit anything
    // staged is a difference. Not ok therefore means the folder had files of its own.
    const bool ownFiles = !RunGit(folder_, {"diff", "--cached", "--quiet"}).ok();
    if (ownFiles) {
        RunGit(folder_,
               {"commit", "--quiet", "-m",
                QStringLiteral("Datoteke koje su već bile na računaru: %1").arg(operatorName)});
        // The two histories share no commit, so divergence gives EmptyTree as the base and a file
        // on both sides is merged as new on both.
        result = mergeRemote(remoteBranch, divergence(Origin + u'/' + remoteBranch));
        result.lines.prepend(QStringLiteral("Datoteke koje su već bile ovde su sačuvane i spojene "
                                            "sa kancelarijskim."));
    } else if (const GitResult reset =
                   RunGit(folder_, {"reset", "--quiet", "--hard", Origin + u'/' + remoteBranch});
               !reset.ok()) {
        // Nothing of this laptop's was committed on this way, so giving up can still remove the
        // whole repository.
        return undo(reset.reason());
    }
    RunGit(folder_, {"branch", "--quiet", "--set-upstream-to", Origin + u'/' + remoteBranch});
    // A refused merge leaves the error in the result while the repository stays, with this
    // laptop's files committed; the time of the last sync is then not set.
    if (result.error.isEmpty())
        markSynced();
    result.lines.append(QStringLiteral("Preuzeto iz kancelarije %1 u %2 (operater %3).")
                            .arg(url, folder_, operatorName));
    return result;
}

// Counts the commits that either side has alone and finds the three trees planMerge compares, all
// in one git call. `theirs` is a remote-tracking name such as "origin/main", so the answer is as
// fresh as the last fetch.
SharedFolder::Divergence SharedFolder::divergence(const QString& theirs) const
{
    // Each commit on either side with its tree, the tip of each side first, and the commits
    // where they parted (the boundary; one: the merge base).
    const GitResult walk =
        RunGit(folder_, {"rev-list", "--topo-order", "--left-right", "--boundary",
                         "--no-commit-header", "--format=%m %T", "HEAD..." + theirs});
    Divergence sides;
    if (!walk.ok()) { // nothing fetched yet, before the first push
        // With no office branch to compare with, all commits of HEAD wait to be sent, and behind
        // stays 0 so no merge is tried.
        sides.ahead = RunGit(folder_, {"rev-list", "--count", "HEAD"}).text().toInt();
        return sides;
    }
    int boundaries = 0;
    QString boundary;
    for (const QByteArray& line : walk.out.split('\n')) {
        // A line is a mark, a space and a tree: "<" for this side, ">" for the other, "-" for a
        // boundary. For the lines "< T1", "< T2", "> T3", "- T0" the result is ahead 2 with T1,
        // behind 1 with T3, and base T0.
        const QString tree = QString::fromLatin1(line.mid(2));
        // The count is raised by the test itself, and the tree is taken when it was 0 before,
        // which is the side's newest commit.
        if (line.startsWith('<') && sides.ahead++ == 0)
            sides.oursTree = tree;
        else if (line.startsWith('>') && sides.behind++ == 0)
            sides.theirsTree = tree;
        else if (line.startsWith('-') && boundaries++ == 0)
            boundary = tree;
    }
    // Histories that began apart part at nothing.
    sides.baseTree = boundaries == 0 ? EmptyTree : boundaries == 1 ? boundary : QString();
    return sides;
}

// Merges the remote's branch as fetched; the merge drivers merge registers and journals, what
// they keep aside is committed after it. A refused merge is undone.
ShareResult SharedFolder::mergeRemote(const QString& remoteBranch, const Divergence& sides)
{
    const QString theirs = Origin + u'/' + remoteBranch;
    const ShareResult taken{
        ShareOutcome::Done, {QStringLiteral("Preuzete izmene iz kancelarije.")}, {}};
    // Nothing here that the office lacks: the branch just moves forward, with no commit of its
    // own. --ff-only makes git refuse rather than merge if that were not so.
    if (sides.ahead == 0) {
        if (const GitResult forward = RunGit(folder_, {"merge", "--quiet", "--ff-only", theirs});
            !forward.ok())
            return {ShareOutcome::Unreachable, {}, forward.reason()};
        return taken;
    }
    Divergence merging = sides;
    if (merging.baseTree.isEmpty()) { // histories that parted at several places: git's choice
        const GitResult base = RunGit(folder_, {"merge-base", "HEAD", theirs});
        // "^{tree}" turns the commit into its tree, the form planMerge hands to diff-tree. If no
        // base comes back the text is empty, planMerge gives no plan, and git's own merge is used.
        merging.baseTree =
            RunGit(folder_, {"rev-parse", "--verify", "--quiet", base.text() + "^{tree}"}).text();
    }
    const std::optional<MergePlan> plan = planMerge(merging, theirs);
    if (!plan)
        return gitMerge(theirs); // a file of its own both sides changed: git's merge decides
    QStringList refusals;
    // Null bytes mark a file that could not be merged. The refusals of all files are gathered, so
    // the user sees them together, and nothing has been fed to git yet.
    for (const auto& [path, file] : plan->merged) {
        if (file.bytes.isNull())
            refusals.append(file.error);
    }
    if (!refusals.isEmpty())
        return {ShareOutcome::Conflicts,
                {},
                QStringLiteral("spajanje je odbijeno, ništa nije poslato: ") +
                    refusals.join(QStringLiteral("; "))};
    // The merge is made as a commit first, apart from the working copy, and then taken as a
    // fast-forward: a sync killed at any moment leaves the files as they were or as merged.
    const GitResult made =
        RunGit(folder_, {"fast-import", "--quiet", "--force"}, GitTimeoutMs, {}, plan->stream);
    if (!made.ok())
        return {ShareOutcome::Unreachable, {}, made.reason()};
    // The new commit has HEAD as its first parent, so a fast-forward is possible as long as HEAD
    // has not moved since the plan, which is why sync holds the lock over both.
    if (const GitResult forward = RunGit(folder_, {"merge", "--quiet", "--ff-only", MergedRef});
        !forward.ok())
        return {
            ShareOutcome::Unreachable,
            {},
            QStringLiteral("spojene izmene nisu preuzete u datoteke: %1").arg(forward.reason())};
    ShareResult result{ShareOutcome::Done, {QStringLiteral("Spojene izmene iz kancelarije.")}, {}};
    // Bytes together with an error mean the file was merged but its conflicts could not be written
    // down; the merge stands and the error becomes a line of the answer.
    for (const auto& [path, file] : plan->merged) {
        if (!file.error.isEmpty())
            result.lines.append(file.error);
    }
    return result;
}

// The fallback where planMerge gives no plan. Git calls the drivers, and so MergeFile, for the
// files named in Attributes and merges others as text; if anything stays unmerged, the whole merge
// is taken back.
ShareResult SharedFolder::gitMerge(const QString& theirs) const
{
    QProcessEnvironment hints;
    // Tells MergeFile, which runs in a process of its own below git, which revision is the other
    // side, so that conflicts can name its author.
    hints.insert(QStringLiteral("ZELVO_MERGE_THEIRS"), theirs);
    const GitResult merge =
        RunGit(folder_,
               {"merge", "--quiet", "--no-edit", "--allow-unrelated-histories", "-X", "no-renames",
                "-m", QStringLiteral("Spojene izmene iz kancelarije"), theirs},
               GitTimeoutMs, hints);
    if (merge.ok())
        return {ShareOutcome::Done, {QStringLiteral("Spojene izmene iz kancelarije.")}, {}};
    // Asked before the abort, which clears the list of unmerged files. An empty list means the
    // merge failed for another reason, and git's own message is shown.
    const QString unmerged = RunGit(folder_, {"diff", "--name-only", "--diff-filter=U"}).text();
    RunGit(folder_, {"merge", "--abort"});
    return {ShareOutcome::Conflicts,
            {},
            QStringLiteral("spajanje je odbijeno, ništa nije poslato: %1")
                .arg(unmerged.isEmpty()
                         ? merge.reason()
                         : QStringLiteral("%1: nije spojeno")
                               .arg(unmerged.split(u'\n').join(QStringLiteral(", "))))};
}

namespace {

// One file's change on one side since the sides parted, as `git diff-tree --raw -z` gives it.
struct FileChange
{
    // The mode after the change; planMerge passes it on, so a file taken from the office keeps its
    // mode.
    QString mode;
    QString before; // the blob where the sides parted, the null blob where there was none
    QString blob;
    bool deleted = false;
};

using TreeChanges = QHash<QString, FileChange>;

// The changes of `git diff-tree --stdin -z --raw` over lines of two trees, by the second tree:
// each tree's changes follow a line "TREE TREE" of their own (none where nothing changed).
QHash<QString, TreeChanges> changesByTree(const QByteArray& raw)
{
    QHash<QString, TreeChanges> changes;
    TreeChanges* side = nullptr;
    qsizetype at = 0;
    while (at < raw.size()) {
        // A change record starts with a colon; anything else is a heading "TREE TREE" ended by a
        // line feed, while the records end in NUL. The second tree of the heading chooses the side
        // that the following records go to.
        if (raw[at] != ':') {
            const qsizetype end = raw.indexOf('\n', at);
            if (end < 0)
                break;
            const QByteArray trees = raw.mid(at, end - at);
            // The pointer leads into the hash and is set anew at each heading, so an insertion for
            // the next side cannot leave it in use.
            side = &changes[QString::fromLatin1(trees.mid(trees.indexOf(' ') + 1))];
            at = end + 1;
            continue;
        }
        // ":100644 100644 OLD NEW M" NUL path NUL
        const qsizetype statusEnd = raw.indexOf('\0', at);
        // A record is two NUL-ended parts, the status and the path, so a path may hold spaces and
        // is not quoted. The status splits into five words: both modes, both blobs and a letter,
        // with the new mode at index 1 and the blobs at 2 and 3.
        const qsizetype pathEnd = statusEnd < 0 ? -1 : raw.indexOf('\0', statusEnd + 1);
        const QList<QByteArray> status = raw.mid(at, statusEnd - at).split(' ');
        if (pathEnd < 0 || status.size() < 5 || !side)
            break;
        side->insert(QString::fromUtf8(raw.mid(statusEnd + 1, pathEnd - statusEnd - 1)),
                     {QString::fromLatin1(status[1]), QString::fromLatin1(status[2]),
                      QString::fromLatin1(status[3]), status[4].startsWith('D')});
        at = pathEnd + 1;
    }
    return changes;
}

// Compares the number of zeros with the length, so it does not depend on how long the repository's
// object names are.
bool isNullObject(const QString& id)
{
    return id.count(u'0') == id.size();
}

// "Ana <ana@zelvo40dx.invalid> 1767225600 +0100", the operator as the repository's
// configuration names them (as the program writes it: plain values under [user]); git's own
// answer where it is written otherwise.
QString committerOf(const QString& folder)
{
    QFile config(folder + QStringLiteral("/.git/config"));
    QString name;
    QString email;
    bool user = false;
    if (config.open(QIODevice::ReadOnly)) {
        // The name and email lines count only inside [user]; the same words stand in other
        // sections, such as a driver's name.
        for (const QString& line : QString::fromUtf8(config.readAll()).split(u'\n')) {
            const QString text = line.trimmed();
            if (text.startsWith(u'['))
                user = text == u"[user]";
            else if (user && text.startsWith(QStringLiteral("name = ")))
                name = text.mid(7);
            else if (user && text.startsWith(QStringLiteral("email = ")))
                email = text.mid(8);
        }
    }
    // Lets through only values that mean the same in the configuration file and in a commit
    // header: quotes, backslashes and comment signs would need git's own parsing, and angle
    // brackets enclose the address.
    static const QRegularExpression plain(QStringLiteral("^[^\"\\\\<>;#]+$"));
    if (!plain.match(name).hasMatch() || !plain.match(email).hasMatch())
        return RunGit(folder, {"var", "GIT_COMMITTER_IDENT"}).text();
    const QDateTime now = QDateTime::currentDateTime();
    // The offset in minutes, split into hours and minutes with the sign set apart: 60 gives +0100,
    // and -210 gives -0330.
    const int offset = now.offsetFromUtc() / 60;
    return QStringLiteral("%1 <%2> %3 %4%5%6")
        .arg(name, email)
        .arg(now.toSecsSinceEpoch())
        .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
        .arg(std::abs(offset) % 60, 2, 10, QChar(u'0'));
}

// fast-import reads exactly as many bytes as announced, so the content needs no escaping; the line
// feed after it is optional in the format and keeps commands apart.
QByteArray dataCommand(const QByteArray& bytes)
{
    return "data " + QByteArray::number(bytes.size()) + '\n' + bytes + '\n';
}

} // namespace

// The merge as a stream for git fast-import: a commit on this laptop's and the office's, its
// tree this laptop's with the office's changes of files only it changed and the program's merge
// of the files both changed. None where both changed a file the program does not merge, or one
// side deleted a file the other changed.
std::optional<SharedFolder::MergePlan> SharedFolder::planMerge(const Divergence& sides,
                                                               const QString& theirs) const
{
    // Both sides' changes since they parted, through one git.
    if (sides.baseTree.isEmpty())
        return std::nullopt;
    // Two lines, "BASE OURS" and "BASE THEIRS", so that one diff-tree answers for both sides; the
    // second tree of each line is the key changesByTree sorts by.
    const QByteArray trees = (sides.baseTree + u' ' + sides.oursTree + u'\n' + sides.baseTree +
                              u' ' + sides.theirsTree + u'\n')
                                 .toLatin1();
    const GitResult diff = RunGit(
        folder_, {"diff-tree", "--stdin", "-r", "-z", "--raw", "--no-renames", "--no-abbrev"},
        GitTimeoutMs, {}, trees);
    if (!diff.ok())
        return std::nullopt;
    const QHash<QString, TreeChanges> changed = changesByTree(diff.out);
    const TreeChanges here = changed.value(sides.oursTree);
    const TreeChanges there = changed.value(sides.theirsTree);
    MergePlan plan;
    QStringList both;
    QByteArray changes;
    // The commit starts from HEAD, which already has this laptop's changes, so only the office's
    // changes have to be written into the stream. A file that only this side changed needs no
    // command.
    for (auto change = there.cbegin(); change != there.cend(); ++change) {
        const QString& path = change.key();
        const auto ours = here.constFind(path);
        // Changed by the office alone: a deletion is passed on as "D", anything else as "M" with
        // the blob that the fetch already brought.
        if (ours == here.cend()) {
            changes +=
                change->deleted
                    ? "D " + path.toUtf8() + '\n'
                    : QStringLiteral("M %1 %2 %3\n").arg(change->mode, change->blob, path).toUtf8();
        } else if (ours->blob != change->blob) {
            // Reached only when the two results differ; the same new blob on both sides, or a
            // deletion on both, needs no command.
            if (!MergedByProgram(path) || ours->deleted || change->deleted)
                return std::nullopt;
            both.append(path);
        }
    }
    // The three versions of each file both changed, through one git; a file new on both sides
    // starts from nothing.
    QSet<QString> wanted;
    for (const QString& path : both)
        wanted << here[path].before << here[path].blob << there[path].blob;
    // The null blob stands for "no file" and cannot be read, so cat-file is not asked for it.
    wanted.removeIf(isNullObject);
    QByteArray request;
    for (const QString& id : wanted)
        request += id.toLatin1() + '\n';
    // With nothing to read a ready-made success takes the place of a git call.
    const GitResult read =
        request.isEmpty() ? GitResult{true, false, 0, {}, {}}
                          : RunGit(folder_, {"cat-file", "--batch"}, GitTimeoutMs, {}, request);
    if (!read.ok())
        return std::nullopt;
    // "ID blob SIZE" LF content LF, for each
    QHash<QString, QByteArray> blobs;
    for (qsizetype at = 0; at < read.out.size();) {
        const qsizetype end = read.out.indexOf('\n', at);
        const QList<QByteArray> header = read.out.mid(at, end - at).split(' ');
        // A blob git does not have is answered "ID missing", two words instead of three, and ends
        // the plan.
        if (end < 0 || header.size() != 3)
            return std::nullopt;
        const qsizetype size = header[2].toLongLong();
        blobs.insert(QString::fromLatin1(header[0]), read.out.mid(end + 1, size));
        // Skips the content and the line feed after it. With the header's end at 50 and a size of
        // 10 the content is 51 to 60, the line feed 61 and the next header at 62.
        at = end + 1 + size + 1;
    }
    // A file that did not exist is passed as empty but not null, because a null array means
    // failure elsewhere in this code.
    const auto content = [&](const QString& id) {
        return isNullObject(id) ? QByteArray("") : blobs.value(id);
    };
    for (const QString& id : wanted) {
        if (!blobs.contains(id))
            return std::nullopt;
    }
    // Names the office changed in this merge. A copy set aside must not take one of them, and they
    // may not be in the working copy yet, where freeName looks as well.
    QSet<QString> taken(there.keyBegin(), there.keyEnd());
    for (const QString& path : both) {
        // The three versions go in as common, this laptop's and the office's. Registers may have
        // their conflicts file written during this call, before the merge commit exists.
        MergedFile file =
            MergeFileBytes(folder_, path, content(here[path].before), content(here[path].blob),
                           content(there[path].blob), theirs);
        if (!file.bytes.isNull()) {
            changes += "M 100644 inline " + path.toUtf8() + '\n' + dataCommand(file.bytes);
            if (!file.aside.isNull()) {
                const QString beside = freeName(path, taken);
                // Noted at once, so that two copies set aside in the same merge cannot get the
                // same name.
                taken.insert(beside);
                changes += "M 100644 inline " + beside.toUtf8() + '\n' + dataCommand(file.aside);
            }
        }
        // Refused files are listed too, without a command in the stream; mergeRemote looks for
        // them before it uses the stream.
        plan.merged.append({path, std::move(file)});
    }
    const QString ident = committerOf(folder_);
    if (ident.isEmpty())
        return std::nullopt;
    // "from HEAD" and "merge" give the commit its two parents, this laptop's first, and the blank
    // line ends it. MergedRef may still hold an earlier merge that is no ancestor of this one,
    // which is why mergeRemote runs fast-import with --force.
    plan.stream = "commit " + MergedRef.toUtf8() + "\nauthor " + ident.toUtf8() + "\ncommitter " +
                  ident.toUtf8() + '\n' + dataCommand("Spojene izmene iz kancelarije") +
                  "from HEAD\nmerge " + QStringLiteral("refs/remotes/%1\n").arg(theirs).toUtf8() +
                  changes + '\n';
    return plan;
}

// "Upis_…_2.zvk": the first name beside the path that neither the working copy nor `taken` has.
QString SharedFolder::freeName(const QString& path, const QSet<QString>& taken) const
{
    const QFileInfo file(path);
    // Counting starts at 2, as the file under its own name is the first: "Upis_A.zvk" gives
    // "Upis_A_2.zvk", then "Upis_A_3.zvk" if that is in use.
    for (int number = 2;; ++number) {
        const QString name = QStringLiteral("%1/%2_%3.%4")
                                 .arg(file.path(), file.completeBaseName())
                                 .arg(number)
                                 .arg(file.suffix());
        if (!taken.contains(name) && !QFileInfo::exists(folder_ + u'/' + name))
            return name;
    }
}

// The time is only shown by state(), so a failed write does not fail the sync. The file lies
// inside .git and is never committed.
void SharedFolder::markSynced() const
{
    WriteOutputFile(folder_ + LastSyncFile,
                    QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8());
}

// The files a killed git left or a hand changed are taken care of first, under the program's
// own lock of the repository; then fetch, merge and push, the push tried again while the office
// moved in between.
ShareResult SharedFolder::sync()
{
    if (!isShared())
        return {ShareOutcome::Unreachable,
                {},
                QStringLiteral("%1 nije deljen; uključite deljenje sa share init ili share clone")
                    .arg(folder_)};
    ShareResult result;
    // Comes before the merge work because gitMerge relies on the drivers and attributes being
    // current.
    if (const QString why = updateMergeDrivers(); !why.isEmpty())
        return {ShareOutcome::Unreachable, {}, why};
    const QString busy =
        QStringLiteral("drugi program ovog računara radi u spremištu; pokušajte ponovo");
    const QString remoteBranch = branch();
    const QStringList fetch = {"fetch", "--quiet", Origin};
    std::optional<GitCall> fetching; // the fetch each attempt merges
    {
        // This block holds the lock for the local work and lets it go at its end, so that another
        // program of this laptop is not kept out while the fetch is waited for.
        RepositoryLock lock(folder_);
        if (!lock.locked())
            return {ShareOutcome::Unreachable, {}, busy};
        // Must come before any other git here: a lock left behind would make the abort, the add
        // and the commit fail.
        if (const std::optional<QString> running = recoverStaleLocks(folder_, result.lines))
            return {ShareOutcome::Unreachable, result.lines, *running};
        // A merge a killed sync left half done is made again after the fetch.
        if (QFileInfo::exists(folder_ + QStringLiteral("/.git/MERGE_HEAD"))) {
            RunGit(folder_, {"merge", "--abort"});
            result.lines.append(
                QStringLiteral("Prekinuto spajanje je poništeno i biće ponovljeno."));
        }
        // The office is asked while this laptop's files are looked through: a fetch touches
        // neither the files nor the branch.
        fetching.emplace(folder_, fetch);
        if (const QByteArray status = RunGit(folder_, {"status", "--porcelain", "-z"}).out;
            !status.isEmpty()) {
            // Files git does not know yet are added first; changed and removed ones go with the
            // commit itself.
            const bool unknown =
                status.startsWith("?? ") || status.contains(QByteArrayView("\0?? ", 4));
            QStringList commit = {"commit", "--quiet", "-m", OutsideChangeMessage};
            // After "add -A" everything is staged. Without unknown files --all stages the changes
            // within the commit and saves a git call.
            if (unknown)
                RunGit(folder_, {"add", "-A"});
            else
                commit.append("--all");
            if (const GitResult made = RunGit(folder_, commit); !made.ok())
                return {ShareOutcome::Unreachable, result.lines, made.reason()};
            result.lines.append(QStringLiteral("Sačuvane izmene van programa."));
        }
    }
    const QString theirs = Origin + u'/' + remoteBranch;
    // A turn merges the last fetch and pushes; it repeats only when the push was refused and the
    // office has new commits.
    for (int attempt = 0; attempt < PushAttempts; ++attempt) {
        // Without the office the sync ends here, but the local changes are committed already. The
        // number of waiting commits is counted against the office's branch as last fetched.
        if (const GitResult fetched = fetching->finish(); !fetched.ok())
            return {ShareOutcome::Unreachable, result.lines,
                    QStringLiteral("kancelarija nije dostupna: %1; %2 izmena čeka sledeću "
                                   "sinhronizaciju, ništa nije izgubljeno")
                        .arg(fetched.reason())
                        .arg(divergence(theirs).ahead)};
        int ahead = 0;
        {
            // The sides are read under the lock too: the merge is made on the HEAD they name.
            RepositoryLock lock(folder_);
            if (!lock.locked())
                return {ShareOutcome::Unreachable, result.lines, busy};
            const Divergence sides = divergence(theirs);
            ahead = sides.ahead;
            if (sides.behind > 0) {
                ShareResult merged = mergeRemote(remoteBranch, sides);
                result.lines += merged.lines;
                if (!merged.error.isEmpty())
                    return {merged.outcome, result.lines, merged.error};
                // With 2 commits here and 3 there the merge adds one, so 3 are sent. With none
                // here the fast-forward makes no commit and the count stays 0.
                if (ahead > 0)
                    ++ahead; // the merge's own commit
            }
        }
        // Counts conflicts of earlier merges as well as of this one, so a repeated sync stays
        // blocked until they are resolved. The merge itself is already taken and committed at this
        // point.
        if (const int open = openConflictCount(); open > 0)
            return {ShareOutcome::Conflicts, result.lines,
                    QStringLiteral("otvorenih sukoba: %1; razrešite ih sa share resolve, dotle se "
                                   "ništa ne šalje")
                        .arg(open)};
        const int sent = ahead;
        // Nothing of this laptop's is missing at the office, so there is no push, yet the sync was
        // complete and its time is kept.
        if (sent == 0) {
            markSynced();
            result.lines.append(QStringLiteral("Usklađeno sa kancelarijom."));
            return result;
        }
        // Runs after the lock is released, as the network may be slow. Git refuses a push that
        // would drop commits the office gained since the fetch.
        const GitResult push = RunGit(folder_, {"push", "--quiet", Origin,
                                                QStringLiteral("HEAD:refs/heads/") + remoteBranch});
        if (push.ok()) {
            markSynced();
            result.lines.append(QStringLiteral("Poslato izmena: %1.").arg(sent));
            return result;
        }
        // Refused because the other laptop pushed first: the office moved since the fetch.
        fetching.emplace(folder_, fetch);
        // If the new fetch shows nothing new, the push failed for a reason that merging again
        // would not cure, so its own message is returned.
        if (!fetching->finish().ok() || divergence(theirs).behind == 0)
            return {ShareOutcome::Unreachable, result.lines,
                    QStringLiteral("slanje nije uspelo: %1; %2 izmena čeka sledeću "
                                   "sinhronizaciju, ništa nije izgubljeno")
                        .arg(push.reason())
                        .arg(sent)};
        result.lines.append(QStringLiteral("Kancelarija je u međuvremenu dobila nove izmene; "
                                           "spajam ponovo."));
    }
    return {ShareOutcome::Unreachable, result.lines,
            QStringLiteral("kancelarija se menjala pri svakom od %1 pokušaja; pokušajte ponovo")
                .arg(PushAttempts)};
}

int SharedFolder::openConflictCount() const
{
    // Goes by the conflicts files present, so no register has to be read.
    int count = 0;
    const QDir conflicts(folder_ + u'/' + RegistersFolderName + u'/' + ConflictsFolderName);
    for (const QString& name : conflicts.entryList({QStringLiteral("*.csv")}, QDir::Files))
        count += int(OpenConflicts(folder_ + u'/' + RegistersFolderName + u'/' + name).size());
    return count;
}

// Tells how things stand without asking the office: what waits to be sent is counted against the
// last fetch, and the files are only looked at, not committed.
std::optional<ShareState> SharedFolder::state(QString* reason) const
{
    if (!isShared()) {
        if (reason)
            *reason = QStringLiteral("%1 nije deljen").arg(folder_);
        return std::nullopt;
    }
    ShareState state;
    state.remote = RunGit(folder_, {"remote", "get-url", Origin}).text();
    state.operatorName = RunGit(folder_, {"config", "user.name"}).text();
    QFile synced(folder_ + LastSyncFile);
    if (synced.open(QIODevice::ReadOnly))
        state.lastSync = QDateTime::fromString(QString::fromUtf8(synced.readAll()), Qt::ISODate);
    const QString theirs = Origin + u'/' + branch();
    // Before the first fetch or push the office's branch is unknown here, and then all commits of
    // HEAD are waiting.
    const bool fetched = RunGit(folder_, {"rev-parse", "--verify", "--quiet", theirs}).ok();
    state.commitsWaiting =
        RunGit(folder_, {"rev-list", "--count",
                         fetched ? theirs + QStringLiteral("..HEAD") : QStringLiteral("HEAD")})
            .text()
            .toInt();
    const GitResult status = RunGit(folder_, {"status", "--porcelain", "-z"});
    state.uncommitted = int(status.out.count('\0'));
    const QDir registers(folder_ + u'/' + RegistersFolderName + u'/' + ConflictsFolderName);
    // A conflicts file bears its register's file name, which is why `name` is put back under the
    // registers folder to ask for the conflicts.
    for (const QString& name : registers.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        for (const RegisterConflict& conflict :
             OpenConflicts(folder_ + u'/' + RegistersFolderName + u'/' + name))
            state.conflicts.append({name, conflict});
    }
    return state;
}

std::optional<QList<ShareLogEntry>> SharedFolder::log(const ShareLogFilter& filter,
                                                      QString* reason) const
{
    if (!isShared()) {
        if (reason)
            *reason = QStringLiteral("%1 nije deljen").arg(folder_);
        return std::nullopt;
    }
    // Newest first, a commit never before the ones it builds on (many share a second); each
    // with the files it changed.
    QStringList arguments = {"log",
                             "--no-merges",
                             "--date-order",
                             "--all-match",
                             "--fixed-strings",
                             "--name-only",
                             "--format=%x1e%aI%x1f%an%x1f%s"};
    // --fixed-strings takes the entrance's name literally in the search of messages, so a dot or
    // bracket in it has no special meaning.
    if (!filter.entrance.isEmpty())
        arguments << QStringLiteral("--grep=") + filter.entrance;
    if (!filter.keyId.isEmpty()) // the changed lines that hold the key
        arguments << "--regexp-ignore-case" << QStringLiteral("-G") + filter.keyId;
    const GitResult run = RunGit(folder_, arguments);
    if (!run.ok()) {
        if (reason)
            *reason = run.reason();
        return std::nullopt;
    }
    // A building's changes: those whose message names it (uploads, the program's own edits) and
    // those of its register's file (an edit by hand).
    const QString registerFile =
        RegistersFolderName + u'/' + filter.building + QStringLiteral(".csv");
    QList<ShareLogEntry> entries;
    // The format starts a commit with the character 0x1e and parts its date, author and subject
    // with 0x1f, so a semicolon or space in a subject does no harm. The lines after the first are
    // the names of changed files.
    for (const QString& record :
         QString::fromUtf8(run.out).split(QChar(0x1e), Qt::SkipEmptyParts)) {
        const QStringList lines = record.split(u'\n', Qt::SkipEmptyParts);
        const QStringList fields = lines.value(0).split(QChar(0x1f));
        if (fields.size() != 3)
            continue;
        // The building is looked for anywhere in the subject, while the register's path must match
        // a whole line. An empty building keeps every record that has its three fields.
        if (!filter.building.isEmpty() && !fields[2].contains(filter.building) &&
            !lines.mid(1).contains(registerFile))
            continue;
        entries.append({QDateTime::fromString(fields[0], Qt::ISODate), fields[1], fields[2]});
    }
    return entries;
}

// An empty keyId chooses all open conflicts of the register; otherwise key and field must both
// match, whatever their case. The values are set in memory first, so a refused one leaves the
// files as they were.
ShareResult SharedFolder::resolve(const QString& registerPath, const QString& keyId,
                                  const QString& field, bool takeRemote)
{
    const QString conflictsPath = ConflictsPath(registerPath);
    QList<RegisterConflict> open = OpenConflicts(registerPath);
    QList<RegisterConflict> chosen;
    // Splits the list in one pass: chosen conflicts move to `chosen`, and `open` keeps those that
    // stay unresolved.
    open.removeIf([&](const RegisterConflict& conflict) {
        const bool taken =
            keyId.isEmpty() || (conflict.keyId.compare(keyId, Qt::CaseInsensitive) == 0 &&
                                conflict.field.compare(field, Qt::CaseInsensitive) == 0);
        if (taken)
            chosen.append(conflict);
        return taken;
    });
    if (chosen.isEmpty())
        return {ShareOutcome::Unreachable,
                {},
                keyId.isEmpty() ? QStringLiteral("nema otvorenih sukoba")
                                : QStringLiteral("nema sukoba za %1, %2").arg(keyId, field)};
    BuildingRegisterReadResult read = ReadBuildingRegister(registerPath);
    if (!read.ok())
        return {ShareOutcome::Unreachable, {}, read.error};
    ShareResult result;
    for (const RegisterConflict& conflict : chosen) {
        // Both values are set, the local one too: for a field conflict the merge left it in the
        // register, but the register may have been edited since.
        const QString& value = takeRemote ? conflict.remoteValue : conflict.localValue;
        if (const QString why = SetFieldValue(read.reg, conflict.keyId, conflict.field, value);
            !why.isEmpty())
            return {ShareOutcome::Unreachable, {}, why};
        result.lines.append(QStringLiteral("%1, %2: %3")
                                .arg(conflict.keyId, conflict.field,
                                     value.isEmpty() ? QStringLiteral("(prazno)") : value));
    }
    // The bytes are parsed again before they replace the file, so that a value which breaks the
    // register's form is refused here and not at the next reading.
    const QByteArray bytes = BuildingRegisterBytes(read.reg);
    if (const BuildingRegisterReadResult check = ParseBuildingRegister(bytes); !check.ok())
        return {ShareOutcome::Unreachable, {}, check.error};
    QString reason;
    // The register is written before the conflicts file. If the second write fails, the conflicts
    // are still listed and can be resolved again to the same effect; the other way round a
    // decision could be lost.
    if (!WriteOutputFile(registerPath, bytes, &reason) ||
        !(open.isEmpty() ? QFile::remove(conflictsPath) || !QFileInfo::exists(conflictsPath)
                         : WriteOutputFile(conflictsPath, RegisterConflictsBytes(open), &reason)))
        return {ShareOutcome::Unreachable, {}, reason};
    const QString message =
        QStringLiteral("%1: razrešeno sukoba %2 (%3)")
            .arg(registerNameOf(registerPath))
            .arg(chosen.size())
            .arg(takeRemote ? QStringLiteral("uzeta vrednost druge strane")
                            : QStringLiteral("zadržana vrednost ovog računara"));
    // Keeping this laptop's value changes no file, but it is a decision of its own.
    if (const QString why = commitChange({registerPath}, message, true); !why.isEmpty())
        result.lines.append(QStringLiteral("Izmena nije sačuvana u istoriji: %1").arg(why));
    // The result counts as done even when the commit failed: the files are already written, and a
    // later sync commits them as a change from outside.
    return result;
}

QString SharedFolder::commitChange(const QStringList& paths, const QString& message,
                                   bool evenUnchanged) const
{
    return CommitInSharedFolder(folder_, paths, message, evenUnchanged);
}

namespace {

// The author of the last commit in `revision` that touched the file, so the whole file's last
// author stands for each conflict in it. Empty when the revision is not known.
QString authorOf(const QString& folder, const QString& revision, const QString& path)
{
    if (revision.isEmpty())
        return {};
    return RunGit(folder, {"log", "-1", "--format=%an", revision, "--", path}).text();
}

// The register's conflicts of this merge join those still open, the same key's field replaced.
QString keepConflicts(const QString& folder, const QString& path,
                      const QList<RegisterConflict>& conflicts, const QString& theirsRevision)
{
    // HEAD still names this laptop's side, because the files are merged before the merge commit is
    // taken.
    const QString localAuthor = authorOf(folder, QStringLiteral("HEAD"), path);
    const QString remoteAuthor = authorOf(folder, theirsRevision, path);
    const QDateTime now = QDateTime::currentDateTime();
    const QString registerPath = folder + u'/' + path;
    QList<RegisterConflict> open = OpenConflicts(registerPath);
    // Copied, not referenced, as the authors and the time are filled in here. One time serves all
    // conflicts of a merge.
    for (RegisterConflict conflict : conflicts) {
        conflict.localAuthor = localAuthor;
        conflict.remoteAuthor = remoteAuthor;
        conflict.at = now;
        // A field can have one open conflict at most; a later merge's values replace those of an
        // earlier one, which no longer match the register.
        open.removeIf([&](const RegisterConflict& other) {
            return other.keyId == conflict.keyId && other.field == conflict.field;
        });
        open.append(conflict);
    }
    const QString conflictsPath = ConflictsPath(registerPath);
    // The folder is first made when there is a conflict to keep.
    QDir().mkpath(QFileInfo(conflictsPath).absolutePath());
    QString reason;
    if (!WriteOutputFile(conflictsPath, RegisterConflictsBytes(open), &reason))
        return QStringLiteral("%1: %2").arg(conflictsPath, reason);
    return {};
}

// Refuses, with null bytes and the reason, when either side's register cannot be read, since a
// merge would otherwise take the unreadable side's keys for deleted.
MergedFile mergeRegister(const QString& folder, const QString& path, const QByteArray& base,
                         const QByteArray& ours, const QByteArray& theirs,
                         const QString& theirsRevision)
{
    const BuildingRegisterReadResult local = ParseBuildingRegister(ours);
    if (!local.ok())
        return {{}, {}, QStringLiteral("%1: ovde: %2").arg(path, local.error)};
    const BuildingRegisterReadResult remote = ParseBuildingRegister(theirs);
    if (!remote.ok())
        return {{}, {}, QStringLiteral("%1: druga strana: %2").arg(path, remote.error)};
    // A register added on both sides starts from nothing.
    const BuildingRegisterReadResult start = ParseBuildingRegister(base);
    const RegisterMergeResult merged =
        MergeRegisters(start.ok() ? start.reg : BuildingRegister(), local.reg, remote.reg);
    MergedFile result{BuildingRegisterBytes(merged.reg), {}, {}};
    // The merged register must pass the same reading as one from a file, so that a merge never
    // passes on a register the program would refuse to open.
    if (const BuildingRegisterReadResult check = ParseBuildingRegister(result.bytes); !check.ok())
        return {{}, {}, QStringLiteral("%1: spojeni registar: %2").arg(path, check.error)};
    // The error is empty when the conflicts were stored, so a register with conflicts counts as
    // merged; it is openConflictCount that then holds back the push.
    if (!merged.conflicts.isEmpty())
        result.error = keepConflicts(folder, path, merged.conflicts, theirsRevision);
    return result;
}

} // namespace

// The path is relative to the shared folder, and the file must lie directly in one of the two
// folders. The patterns in Attributes name the same files for git's own merge, so a new kind of
// file has to be added in both places.
bool MergedByProgram(const QString& path)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix().toLower();
    if (file.path() == RegistersFolderName)
        return suffix == u"csv";
    return file.path() == BackupFolderName &&
           (suffix == u"zvk" || file.fileName() == UploadJournalName ||
            file.fileName() == KeyHistoryName);
}

// Expects a path MergedByProgram accepts, as what is neither a register nor a snapshot is merged
// as a journal. Null bytes with an error mean refused; `aside` holds a version to be kept beside
// the file.
MergedFile MergeFileBytes(const QString& folder, const QString& path, const QByteArray& base,
                          const QByteArray& ours, const QByteArray& theirs,
                          const QString& theirsRevision)
{
    const QFileInfo file(path);
    if (file.path() == RegistersFolderName)
        return mergeRegister(folder, path, base, ours, theirs, theirsRevision);
    if (file.suffix().compare(u"zvk", Qt::CaseInsensitive) == 0) {
        // A snapshot is never changed, only made. The office's keeps its name, so that no
        // laptop's files change under it once sent; this laptop's, the second to arrive, goes
        // beside it.
        if (ours == theirs)
            return {ours, {}, {}};
        return {theirs, ours, {}};
    }
    // Journals are merged from the two sides alone; the common version is not used.
    const JournalMergeResult merged = MergeJournals(ours, theirs);
    if (!merged.ok())
        return {{}, {}, QStringLiteral("%1: %2").arg(path, merged.error)};
    return {merged.bytes, {}, {}};
}

// The driver's end of gitMerge, one call for each file. 0 tells git the file is merged, 1 leaves
// it unmerged, which makes gitMerge undo the whole merge. `reason` must point to a string.
int MergeFile(const QString& base, const QString& local, const QString& remote, const QString& path,
              QString* reason)
{
    QString why;
    const QByteArray baseBytes = readAll(base, &why);
    const QByteArray ours = readAll(local, &why);
    const QByteArray theirs = readAll(remote, &why);
    // The three reads share one text, so a failure of any of them is caught here, before a missing
    // version could be taken for an empty one.
    if (!why.isEmpty()) {
        *reason = QStringLiteral("%1: %2").arg(path, why);
        return 1;
    }
    if (!MergedByProgram(path)) {
        *reason = QStringLiteral("%1: program ne spaja ovakve datoteke").arg(path);
        return 1;
    }
    // Git runs the driver in the top folder of the working copy, in a merge of its own.
    QString theirsRevision = qEnvironmentVariable("ZELVO_MERGE_THEIRS");
    // The variable is set by gitMerge. In a merge started by hand git's MERGE_HEAD, if it is there
    // already, names the other side; with neither the remote author stays empty.
    if (theirsRevision.isEmpty() && QFileInfo::exists(QStringLiteral(".git/MERGE_HEAD")))
        theirsRevision = QStringLiteral("MERGE_HEAD");
    const MergedFile merged =
        MergeFileBytes(QDir::currentPath(), path, baseBytes, ours, theirs, theirsRevision);
    if (merged.bytes.isNull() && !merged.error.isEmpty()) {
        *reason = merged.error;
        return 1;
    }
    // The copy set aside is written first: the result replaces this laptop's version in `local`,
    // so a failure must show before that happens.
    if ((!merged.aside.isNull() && WriteNewFile(path, merged.aside, reason).isEmpty()) ||
        !WriteOutputFile(local, merged.bytes, reason)) {
        *reason = QStringLiteral("%1: %2").arg(path, *reason);
        return 1;
    }
    // The merged register is written, but its conflicts could not be stored. Failing here keeps
    // git from accepting a merge whose conflicts nobody would see.
    if (!merged.error.isEmpty()) {
        *reason = merged.error;
        return 1;
    }
    return 0;
}

/*
 * Ties the building register model to the main window. Signals from the register, the key table
 * and the device session end in updateCommands, which works out anew which commands apply and what
 * the file label says. A connect, a verified upload and an adopted entrance record in the model
 * which table a device was last seen to hold, and where register and device differ the operator is
 * asked before either side is changed. Rows taken from the register go into the main window's key
 * table; nothing here writes to the device. Entrances are matched to devices by identification,
 * and an index is good only for the register as it stands, so it is looked up again each time.
 */
#include "gui/main/BuildingControl.h"

#include "building/EntranceTable.h"
#include "building/RegisterEdits.h"
#include "common/Feedback.h"
#include "device/SummaryTree.h"
#include "device/UploadBackup.h"
#include "gui/building/BuildingKeyDialog.h"
#include "gui/building/BuildingWindow.h"
#include "gui/common/ScreenFit.h"
#include "gui/main/MainWindow.h"
#include "gui/main/Printing.h"
#include "gui/main/SharingControl.h"
#include "keys/KeyRegister.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace {

const QString RegisterFilter = QStringLiteral("Registar zgrade (*.csv)");
constexpr int WaitForBoxesMs = 100;

} // namespace

// The commands and the label are made before any signal is connected, because updateCommands uses
// them all without a check. The main window must already have its key table, summary tree and
// actDisconnect, which are used here. The call at the end sets the first state, as no signal has
// come yet.
BuildingControl::BuildingControl(TmainForm& window, Feedback& feedback)
    : QObject(&window), main_(window), feedback_(feedback)
{
    actBuildingOpen = newCommand("actBuildingOpen", QStringLiteral("&Otvori registar zgrade…"),
                                 &BuildingControl::actBuildingOpenExecute);
    actBuildingNew = newCommand("actBuildingNew", QStringLiteral("&Novi registar zgrade…"),
                                &BuildingControl::actBuildingNewExecute);
    actBuildingShow = newCommand("actBuildingShow", QStringLiteral("&Registar zgrade"),
                                 &BuildingControl::actBuildingShowExecute);
    actBuildingPrint = newCommand("actBuildingPrint", QStringLiteral("Š&tampaj registar zgrade…"),
                                  &BuildingControl::actBuildingPrintExecute);
    actBuildingAdoptEntrance =
        newCommand("actBuildingAdoptEntrance", QStringLiteral("&Dodaj ovaj ulaz u registar"),
                   &BuildingControl::actBuildingAdoptEntranceExecute);
    actBuildingLoadEntrance =
        newCommand("actBuildingLoadEntrance", QStringLiteral("&Učitaj tabelu ulaza iz registra"),
                   &BuildingControl::actBuildingLoadEntranceExecute);
    actBuildingLoadEntrance->setShortcut(Qt::Key_F5);
    lblBuildingFile = new QLabel(&window);
    lblBuildingFile->setObjectName(QStringLiteral("lblBuildingFile"));
    lblBuildingFile->setAccessibleName(QStringLiteral("Registar zgrade"));
    connect(&model_, &QAbstractItemModel::modelReset, this, &BuildingControl::updateCommands);
    connect(&model_, &QAbstractItemModel::headerDataChanged, this,
            &BuildingControl::updateCommands);
    connect(&model_, &BuildingRegisterModel::modifiedChanged, this,
            &BuildingControl::updateCommands);
    connect(&model_, &BuildingRegisterModel::registerChanged, this,
            &BuildingControl::registerChanged);
    // The load follows the key table, the register and the connect.
    KeyTable& table = main_.keysTable();
    // While a register entrance is connected, each of these signals compares the whole key table
    // with that entrance again, so a change signalled row by row is compared once per row.
    connect(&table, &QAbstractItemModel::modelReset, this, &BuildingControl::updateCommands);
    connect(&table, &QAbstractItemModel::layoutChanged, this, &BuildingControl::updateCommands);
    connect(&table, &QAbstractItemModel::dataChanged, this, &BuildingControl::updateCommands);
    connect(&table, &QAbstractItemModel::rowsInserted, this, &BuildingControl::updateCommands);
    connect(&table, &QAbstractItemModel::rowsRemoved, this, &BuildingControl::updateCommands);
    connect(main_.actDisconnect, &QAction::enabledChanged, this, &BuildingControl::updateCommands);
    connect(&main_.summaryTree(), &SummaryTree::nodeChanged, this, [this](int node) {
        if (node == SummaryTree::Identification)
            identificationChanged();
    });
    // SharingControl receives this object while its constructor still runs: the commands, the
    // label and the model exist by then, but sharing_ is set only when the call returns, so
    // sharing() must not be used from inside that constructor.
    sharing_ = new SharingControl(*this, feedback, window);
    // A save is a commit of the shared folder; the office learns of it by the next sync.
    connect(&model_, &BuildingRegisterModel::modifiedChanged, this, [this](bool modified) {
        // Without a path there is no saved file that a sync could pass on.
        if (!modified && !model_.path().isEmpty())
            sharing_->sync().requestSync();
    });
    updateCommands();
}

QAction* BuildingControl::newCommand(const char* name, const QString& caption,
                                     void (BuildingControl::*execute)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, execute);
    return action;
}

void BuildingControl::addMenu(QMenuBar& menuBar)
{
    QMenu* menu = menuBar.addMenu(QStringLiteral("&Zgrada"));
    menu->setObjectName(QStringLiteral("mnuBuilding"));
    menu->addAction(actBuildingOpen);
    menu->addAction(actBuildingNew);
    menu->addAction(actBuildingShow);
    menu->addAction(actBuildingPrint);
    menu->addSeparator();
    menu->addAction(actBuildingAdoptEntrance);
    menu->addAction(actBuildingLoadEntrance);
    menu->addSeparator();
    sharing_->addMenuEntries(*menu);
    // Catches a change that none of the connected signals reported. F5 has no such refresh: it
    // works or not by the state updateCommands last set, since a disabled action ignores its
    // shortcut.
    connect(menu, &QMenu::aboutToShow, this, &BuildingControl::updateCommands);
}

// The enabled state of actDisconnect stands for the connection. A device with an empty
// identification counts as not connected, since entrances are looked up by that name.
bool BuildingControl::connected() const
{
    return main_.actDisconnect->isEnabled() && !main_.deviceSession().Identification.isEmpty();
}

// The result is negative both when nothing is connected and when the connected device is not in
// the register, so callers need a single test.
int BuildingControl::connectedEntrance() const
{
    return connected() ? model_.reg().entranceIndex(main_.deviceSession().Identification) : -1;
}

void BuildingControl::updateCommands()
{
    // A register counts as open once it has an entrance; its path may still be empty, as with a
    // new register not yet saved.
    const bool open = !model_.reg().entrances.isEmpty();
    actBuildingShow->setEnabled(open);
    actBuildingPrint->setEnabled(open);
    actBuildingAdoptEntrance->setEnabled(
        open && connected() &&
        model_.reg().entranceIndex(main_.deviceSession().Identification) < 0);
    // Adopting needs a device missing from the register and loading needs one that is in it, so
    // the two commands are never enabled together.
    const int entrance = connectedEntrance();
    actBuildingLoadEntrance->setEnabled(
        entrance >= 0 &&
        !CompareEntrance(model_.reg(), entrance, main_.keysTable().records()).inLine());
    const QString name = QFileInfo(model_.path()).fileName();
    // A changed file reads "Zgrada: ulica.csv *", a new register without a path "Zgrada: novi
    // registar". Both values go into one arg call, so a percent sign and digit within a file name
    // is not taken for a placeholder.
    lblBuildingFile->setText(
        !open ? QString()
              : QStringLiteral("Zgrada: %1%2")
                    .arg(name.isEmpty() ? QStringLiteral("novi registar") : name,
                         model_.isModified() ? QStringLiteral(" *") : QString()));
}

BuildingWindow& BuildingControl::registerWindow()
{
    if (!window_) {
        window_ = new BuildingWindow(model_, history_, feedback_, &main_);
        // The load works from the register window too, where the change was made.
        window_->addAction(actBuildingLoadEntrance);
        window_->setFolder(folder_);
        // The reader is the connected device's: while the main window is not connected, the
        // session's master keys may be another device's, so the key dialog asks no reader.
        window_->setKeyDevice({main_.link(), &main_, [this] { return main_.keyIdPicture(); },
                               [this]() -> std::optional<QStringList> {
                                   // Evaluated whenever the callback runs, so a connect made after
                                   // the window was built is noticed. No value means there is no
                                   // device to go by, which differs from a connected one with an
                                   // empty list.
                                   if (!main_.actDisconnect->isEnabled())
                                       return std::nullopt;
                                   return main_.deviceSession().MasterKeys;
                               }});
    }
    return *window_;
}

void BuildingControl::openSoleRegister(const QString& folder)
{
    // Stored as well as passed on, because the window may not exist yet; registerWindow hands it
    // over when it builds one.
    folder_ = folder;
    // For /data/registri this gives /data. With a slash at the end it would give /data/registri,
    // so the folder has to come without one for its parent to be used.
    sharing_->start(QFileInfo(folder).absolutePath());
    if (window_)
        window_->setFolder(folder);
    const QStringList registers =
        QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::Readable);
    // With none or several, nothing is opened and the choice is left to the open command.
    if (registers.size() == 1)
        openRegister(folder + u'/' + registers.front());
}

bool BuildingControl::openRegister(const QString& path)
{
    // Settled before the model reads the file, as opening replaces the register being edited.
    // False therefore means either that the operator held on to the edits or that the file was
    // refused.
    if (!settleUnsavedEdits())
        return false;
    const QString refusal = model_.open(path);
    if (!refusal.isEmpty()) {
        feedback_.show(Feedback::Box::Warning,
                       QStringLiteral("Registar zgrade %1 nije otvoren:\r%2")
                           .arg(QFileInfo(path).fileName(), refusal));
        return false;
    }
    showLastUploads();
    return true;
}

void BuildingControl::showMergedRegister(const BuildingRegister& reg)
{
    // Unsaved edits are not asked about here, as the merged register already carries them.
    model_.showMerged(reg, true);
    showLastUploads();
}

void BuildingControl::showLastUploads()
{
    // This is a reference into the model's own list, held while setEntranceSeen is called in the
    // loop; that call must not add, remove or reorder entrances.
    const QStringList& entrances = model_.reg().entrances;
    for (int entrance = 0; entrance < entrances.size(); ++entrance) {
        const LastUpload last = LastVerifiedUpload(main_.BackupFolder(), entrances[entrance]);
        if (last.rows)
            model_.setEntranceSeen(entrance, *last.rows, last.at.date());
    }
}

bool BuildingControl::settleUnsavedEdits()
{
    // Only unsaved edits need the window, for its question and its save.
    return !model_.isModified() || registerWindow().settleUnsavedEdits();
}

void BuildingControl::actBuildingOpenExecute()
{
    const QString path =
        feedback_.openFileName(QStringLiteral("Otvori registar zgrade"), RegisterFilter, folder_);
    if (!path.isEmpty() && openRegister(path))
        actBuildingShowExecute();
}

void BuildingControl::actBuildingNewExecute()
{
    // Asked before anything else, so that a cancel here spares the operator the name question.
    if (!settleUnsavedEdits())
        return;
    BuildingRegister reg;
    QList<KeyRecord> table;
    if (connected()) {
        reg.entrances.append(main_.deviceSession().Identification);
        table = main_.deviceSession().ConnectedKeys;
    } else {
        bool ok = false;
        const QString name =
            QInputDialog::getText(&main_, QStringLiteral("Novi registar zgrade"),
                                  QStringLiteral("Naziv prvog ulaza (identifikacija uređaja):"),
                                  QLineEdit::Normal, {}, &ok);
        if (!ok)
            return;
        if (const std::optional<QString> fault = EntranceNameFault(name)) {
            feedback_.show(Feedback::Box::Warning, *fault);
            return;
        }
        reg.entrances.append(name);
    }
    // The reset comes first because index 0 exists only once the model holds the new register. An
    // empty device table is skipped, leaving an entrance without keys.
    model_.reset(reg);
    if (!table.isEmpty())
        model_.setEntranceTable(0, table);
    actBuildingShowExecute();
}

void BuildingControl::actBuildingShowExecute()
{
    if (model_.reg().entrances.isEmpty())
        return;
    BuildingWindow& window = registerWindow();
    if (!windowPlaced_) {
        // The first time in the middle of the screen and no larger than it (a large font can
        // leave fewer of its pixels than the start size); later where the operator left it.
        if (const QScreen* screen = main_.screen()) {
            FitToScreen(window);
            PlaceOnScreen(window, screen->availableGeometry().center());
        }
        windowPlaced_ = true;
    }
    // Clears only the minimised bit, so a maximised window comes back maximised. Raising and
    // activating are needed as well, since show does nothing for a window that is already visible
    // behind others.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void BuildingControl::actBuildingPrintExecute()
{
    const PrintedRegisterRows printed = RegisterPrintRows(model_.reg());
    // Only the last suffix is dropped: "Ulica 7.2.csv" gives the title "Ulica 7.2".
    const QString title = model_.path().isEmpty() ? QStringLiteral("Registar zgrade")
                                                  : QFileInfo(model_.path()).completeBaseName();
    PreviewKeyRegister(&main_, feedback_,
                       KeyRegister(printed.rows, title, QDate::currentDate(),
                                   KeyRegister::Column{QStringLiteral("Ulazi"), printed.opened}));
}

void BuildingControl::actBuildingAdoptEntranceExecute()
{
    if (!connected())
        return;
    const DeviceSession& session = main_.deviceSession();
    const QStringList conflicts =
        EntranceConflicts(model_.reg(), {session.Identification, session.ConnectedKeys});
    bool takeOwners = false;
    if (!conflicts.isEmpty()) {
        const std::optional<int> choice = feedback_.choose(
            Feedback::Box::Warning, EntranceConflictQuestion(session.Identification, conflicts),
            EntranceConflictChoices);
        // A dismissed question adds nothing; that is different from choosing to keep the
        // register's owners.
        if (!choice)
            return;
        // The chosen position is cast straight to the enum, so the order of
        // EntranceConflictChoices must match the enum's values.
        takeOwners = EntranceConflictChoice(*choice) == EntranceConflictChoice::Entrance;
    }
    if (!RegisterAccepted(feedback_, model_.addEntrance(session.Identification,
                                                        session.ConnectedKeys, takeOwners)))
        return;
    // Relies on addEntrance putting the new entrance last: with three before, the size is now four
    // and the index three.
    model_.setEntranceSeen(int(model_.reg().entrances.size()) - 1, session.ConnectedKeys,
                           QDate::currentDate());
    actBuildingShowExecute();
}

void BuildingControl::recogniseEntrance()
{
    // Remembered even when no register is open, so that identificationChanged later compares with
    // this device's name and not with that of an earlier one.
    connectedAs_ = main_.deviceSession().Identification;
    updateCommands();
    if (model_.reg().entrances.isEmpty())
        return;
    const DeviceSession& session = main_.deviceSession();
    const EntranceAtConnect found =
        RecogniseEntrance(model_.reg(), session.Identification, session.ConnectedKeys);
    if (found.kind == EntranceAtConnect::Kind::NotInRegister) {
        main_.showStatusText(found.text);
        return;
    }
    // Recorded before the question, because the device holds this table whatever the answer. An
    // entrance in line ends here without being asked.
    model_.setEntranceSeen(found.entrance, session.ConnectedKeys, QDate::currentDate());
    if (found.kind == EntranceAtConnect::Kind::InLine || !loadAsked(found.text, found.rows))
        return;
    main_.loadTable(found.rows);
}

// Without a warning, an empty question means yes at once and any other is put plainly. A removal
// marked as refused does not forbid the load: it adds the warning, and the operator can still say
// yes. The comparison is with the keys the device holds, not with the key table on screen.
bool BuildingControl::loadAsked(const QString& question, const QList<KeyRecord>& rows)
{
    const EntranceRemoval removal =
        CheckEntranceRemoval(model_.reg(), main_.deviceSession().ConnectedKeys, rows);
    if (!removal.refused)
        return question.isEmpty() || feedback_.confirm(Feedback::Box::Plain, question);
    const QString warning =
        QStringLiteral("Pažnja: %1 iz uređaja.").arg(EntranceRemovalText(removal));
    return feedback_.confirmDefaultNo(
        Feedback::Box::Warning,
        question.isEmpty() ? QStringLiteral("%1\r\rDa li želite da u tabelu ipak učitate listu "
                                            "ovog ulaza iz registra?")
                                 .arg(warning)
                           : QStringLiteral("%1\r\r%2").arg(question, warning));
}

void BuildingControl::actBuildingLoadEntranceExecute()
{
    const int entrance = connectedEntrance();
    if (entrance < 0)
        return;
    const QList<KeyRecord> rows =
        EntranceUploadRows(model_.reg(), entrance, main_.deviceSession().ConnectedKeys, false);
    if (!loadAsked({}, rows))
        return;
    // Done after the question, so that a no leaves everything untouched, and before the load,
    // which puts other rows into the table.
    main_.keepUnsentChanges();
    main_.loadTable(rows);
}

void BuildingControl::registerChanged(const BuildingRegister& before)
{
    // Must come first, as the choice of status text below reads the enabled state it sets. The
    // text is cleared only while it is still this class's own, so another message stays.
    updateCommands();
    const int entrance = connectedEntrance();
    if (entrance < 0)
        return;
    // Looked up by name, because positions shift: if the first of two entrances is removed, the
    // second goes from index 1 to 0. An entrance missing from the earlier register counts as
    // changed; equal rows mean the edit concerned others, and nothing is said.
    const int was = before.entranceIndex(model_.reg().entrances[entrance]);
    if (was >= 0 && EntranceRows(before, was) == EntranceRows(model_.reg(), entrance))
        return;
    // Said while there is something to load; an undo back to the table takes it back.
    if (actBuildingLoadEntrance->isEnabled())
        main_.showStatusText(RegisterChangedText);
    else if (main_.statusText() == RegisterChangedText)
        main_.showStatusText({});
}

void BuildingControl::identificationChanged()
{
    const QString now = main_.deviceSession().Identification;
    // While not connected the old name is kept; recogniseEntrance sets it at the next connect.
    if (!connected() || now == connectedAs_)
        return;
    if (const int entrance = model_.reg().entranceIndex(connectedAs_); entrance >= 0)
        model_.forgetEntranceSeen(entrance);
    connectedAs_ = now;
    updateCommands();
}

void BuildingControl::uploadVerified(const QList<KeyRecord>& rows)
{
    // The upload's own boxes come first; the register's question follows them.
    auto* wait = new QTimer(this);
    // The rows are captured by value, since the caller's list may be gone when the timer fires.
    // The timer is a child of this object, so it cannot fire after it.
    connect(wait, &QTimer::timeout, this, [this, wait, rows] {
        if (QApplication::activeModalWidget())
            return;
        // Stopped before the table is taken, as the question there runs an event loop in which a
        // repeating timer would go on firing.
        wait->deleteLater();
        wait->stop();
        takeVerifiedTable(rows);
    });
    wait->start(WaitForBoxesMs);
}

void BuildingControl::takeVerifiedTable(const QList<KeyRecord>& rows)
{
    // Does not ask whether the device is still connected: one disconnected while the boxes stood
    // open still had its upload verified.
    const int entrance = model_.reg().entranceIndex(main_.deviceSession().Identification);
    if (entrance < 0)
        return;
    // Recorded ahead of the comparison, so it holds even if the operator declines to update the
    // register.
    model_.setEntranceSeen(entrance, rows, QDate::currentDate());
    if (CompareEntrance(model_.reg(), entrance, rows).inLine())
        return;
    if (feedback_.confirm(Feedback::Box::Plain, EntranceUpdateQuestion))
        RegisterAccepted(feedback_, model_.setEntranceTable(entrance, rows));
}

#pragma once

#include "building/BuildingRegisterModel.h"
#include "gui/building/RegisterHistory.h"
#include "keys/KeyRecord.h"

#include <QObject>

class BuildingWindow;
class Feedback;
class QAction;
class QLabel;
class QMenuBar;
class SharingControl;
class TmainForm;

// The building register in the main window: the menu "Zgrada", the open register's file in the
// status bar, what a connect and a verified upload tell the register about an entrance, and
// the register's table for the connected entrance whenever the register changes it.
class BuildingControl : public QObject
{
    Q_OBJECT

public:
    BuildingControl(TmainForm& window, Feedback& feedback);

    // The menu, added where the menu bar now ends.
    void addMenu(QMenuBar& menuBar);
    QLabel* statusPanel() const { return lblBuildingFile; }

    // The folder of the registers; when it holds exactly one, that one is opened.
    void openSoleRegister(const QString& folder);
    // Opens a register file; a refusal is shown with its line and column.
    bool openRegister(const QString& path);
    // Asks about unsaved edits before the program or the register closes; true when it may.
    bool settleUnsavedEdits();

    // After a connect: an entrance of the register whose device holds another table is offered
    // the register's; a device that is not an entrance is named in the status bar.
    void recogniseEntrance();
    // After a verified upload, once its boxes are closed: the entrance is in line with what its
    // device now holds; a table the operator changed by hand may be written into the register.
    void uploadVerified(const QList<KeyRecord>& rows);

    BuildingRegisterModel& model() { return model_; }
    RegisterHistory& history() { return history_; }
    // Every building and the shared data folder: their menu entries, windows and sync.
    SharingControl& sharing() { return *sharing_; }
    // The open register as a merge wrote it, with the operator's unsaved edits carried over.
    void showMergedRegister(const BuildingRegister& reg);
    // The register's window, made when first needed, so that a start builds none.
    BuildingWindow& registerWindow();

    QAction* actBuildingOpen;
    QAction* actBuildingNew;
    QAction* actBuildingShow;
    QAction* actBuildingPrint;
    QAction* actBuildingAdoptEntrance;
    // Available while connected to an entrance whose register list is not the key table's.
    QAction* actBuildingLoadEntrance;

    inline static const QString RegisterChangedText =
        QStringLiteral("Registar je promenjen za ovaj ulaz: Zgrada → Učitaj tabelu ulaza iz "
                       "registra, zatim Upiši u uređaj.");

    void actBuildingOpenExecute();
    void actBuildingNewExecute();
    void actBuildingShowExecute();
    // The key register of every key, with the entrances each opens, in the print preview.
    void actBuildingPrintExecute();
    void actBuildingAdoptEntranceExecute();
    // The entrance's table into the key table as the connect's Yes puts it, the unsent edits
    // of the table kept first; a table that would take most keys off the device is asked.
    void actBuildingLoadEntranceExecute();

private:
    QAction* newCommand(const char* name, const QString& caption,
                        void (BuildingControl::*execute)());
    bool connected() const;
    // The register's entrance of the connected device, or -1.
    int connectedEntrance() const;
    // Whether the question about loading `rows` over what the device holds may be put plainly;
    // else it warns how many keys would go, and No is its default.
    bool loadAsked(const QString& question, const QList<KeyRecord>& rows);
    void registerChanged(const BuildingRegister& before);
    // The device's identification changed: its old entrance's device holds no table seen.
    void identificationChanged();
    void updateCommands();
    void takeVerifiedTable(const QList<KeyRecord>& rows);
    // Each entrance's header against the table of its last verified upload, if any.
    void showLastUploads();

    TmainForm& main_;
    Feedback& feedback_;
    BuildingRegisterModel model_;
    RegisterHistory history_{model_};
    // The identification the connected device had when last looked at.
    QString connectedAs_;
    BuildingWindow* window_ = nullptr;
    QLabel* lblBuildingFile;
    SharingControl* sharing_;
    QString folder_;
    bool windowPlaced_ = false;
};

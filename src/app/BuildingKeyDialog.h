#pragma once

#include "building/BuildingRegister.h"
#include "device/DeviceDialog.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class BuildingRegisterModel;
class KeyOwnerFields;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TfrmiButtonExplane;

// What the register's key dialog takes from the program's main window.
struct BuildingKeyDevice
{
    // The link whose reader the dialog polls.
    Link& link;
    // Disabled while the dialog is open, with the register window in it, so that no other
    // command asks the device meanwhile.
    QWidget* mainWindow;
    // The key-ID help picture; it may give null.
    std::function<TfrmiButtonExplane*()> picture;
    // The master keys of the device the program is connected to; no value while it is
    // connected to none, and the reader is then not asked.
    std::function<std::optional<QStringList>()> connectedMasterKeys;
};

// Shows an edit's refusal by the register in a box; true when there was none.
bool RegisterAccepted(Feedback& feedback, const QString& refusal);

// The building register's key dialog: the key owner dialog's fields (identifier, apartment,
// owner, the reader while a device is connected), the key's note and a check per entrance as
// the register's cells have them (checked: active there, partly checked: inactive, empty: not
// stored), stepped by a click or Space in the cells' order; they scroll when the building has
// more entrances than fit. It writes into the register only what passes the
// key owner dialog's checks, a new key's duplicate check answered by the register.
class BuildingKeyDialog : public DeviceDialog
{
    Q_OBJECT

public:
    inline static const QString AddCaption = QStringLiteral("Dodaj ključ");
    inline static const QString EditCaption = QStringLiteral("Izmeni ključ");
    // The checks the dialog shows without scrolling.
    static constexpr int ShownEntrances = 6;
    inline static const QString NoEntranceText =
        QStringLiteral("Označite bar jedan ulaz koji ključ otvara!");

    // A new key when `row` is -1, else the register's key of that row.
    BuildingKeyDialog(BuildingRegisterModel& model, const BuildingKeyDevice& device,
                      Feedback& feedback, int row = -1);

    bool KeySeenOnce() const;
    void done(int result) override;

signals:
    // The key of the row was added or changed.
    void keyStored(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    QWidget* createEntranceChecks();
    void showKey();
    void acceptClick();
    void acceptNewKey();
    void acceptEdit();
    QList<EntranceState> entranceStates() const;

    BuildingRegisterModel& model_;
    const int row_;
    KeyOwnerFields* fields_;
    bool readerOn_ = false;
    QLineEdit* edtNote;
    QList<QCheckBox*> entranceChecks_;
    QPushButton* btnBuildingKeyOK;
    QPushButton* btnBuildingKeyCancel;
};

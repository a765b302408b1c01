#pragma once

#include "gui/device/DeviceDialog.h"
#include "keys/KeyEntry.h"

#include <QStringList>

class KeyOwnerFields;
class KeyTable;
class Link;
class QPushButton;
class TfrmiButtonExplane;
struct KeyRecord;

// The key owner dialog: enters a new key (typed, or read from a key held at the device's
// reader) with its owner and apartment number, or changes the owner and apartment number of
// the key table's current row. While it is open it polls the reader for a key.
class TfrmKeyOwner : public DeviceDialog
{
    Q_OBJECT

public:
    enum class Mode
    {
        Add,
        Edit
    };

    static constexpr int ClientWidth = 705;
    static constexpr int ClientHeight = 135;

    inline static const QString AddCaption = QStringLiteral("Dodavanje novog ključa:");
    inline static const QString EditCaption = QStringLiteral("Promena imena vlasnika:");

    // `picture` is the help picture shown by the help button; it may be null.
    TfrmKeyOwner(Mode mode, KeyTable& table, Link& link, QWidget* mainWindow,
                 TfrmiButtonExplane* picture = nullptr);

    Mode mode() const { return mode_; }
    bool KeySeenOnce() const;
    // The device's master keys, which the reader poll never takes for a new key.
    void setMasterKeys(const QStringList& masters);

    // Edit mode: shows the record and locks its identifier, so that only the owner name and
    // the apartment number can change.
    void showRecord(const KeyRecord& record);

    void done(int result) override;

signals:
    // The dialog added a row to the key table or changed the current one.
    void keyTableChanged();

public slots:
    void bbtnKeyOwnerOKClick();
    void btnKeyOwnerCancelClick();
    void tmrAutoKeyTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void acceptNewKey();
    void acceptOwnerEdit();

    Mode mode_;
    KeyTable& table_;
    KeyOwnerFields* fields_;
    QPushButton* bbtnKeyOwnerOK;
    QPushButton* btnKeyOwnerCancel;
};

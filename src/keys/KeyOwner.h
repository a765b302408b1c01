#pragma once

#include "device/DeviceDialog.h"
#include "keys/KeyEntry.h"
#include "keys/ReaderPoll.h"

#include <QPointer>

class KeyTable;
class Link;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class SpinField;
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
    static constexpr int PollInterval = 300;
    static constexpr int ApartmentDigits = 3;
    static constexpr int MaxOwnerLength = 30;

    inline static const QString AddCaption = QStringLiteral("Dodavanje novog ključa:");
    inline static const QString EditCaption = QStringLiteral("Promena imena vlasnika:");
    inline static const QString MasterAtReaderText =
        QStringLiteral("Ključ na čitaču je MASTER ključ uređaja i ne može se dodati.");

    // `picture` is the help picture shown by the help button; it may be null.
    TfrmKeyOwner(Mode mode, KeyTable& table, Link& link, QWidget* mainWindow,
                 TfrmiButtonExplane* picture = nullptr);

    Mode mode() const { return mode_; }
    bool KeySeenOnce() const { return poll_.KeySeenOnce(); }
    // The device's master keys, which the reader poll never takes for a new key.
    void setMasterKeys(const QStringList& masters) { poll_.setMasterKeys(masters); }

    // Edit mode: shows the record and locks its identifier, so that only the owner name and
    // the apartment number can change.
    void showRecord(const KeyRecord& record);

    void done(int result) override;

signals:
    // The dialog added a row to the key table or changed the current one.
    void keyTableChanged();

public slots:
    void ledtCRCChange(const QString& text);
    void ledtSerialChange(const QString& text);
    void ledtFWChange(const QString& text);
    void btnDeleteIDClick();
    void btnDeleteGroupClick();
    void btnDeleteOwnerClick();
    void bbtnIDhelpClick();
    void bbtnKeyOwnerOKClick();
    void btnKeyOwnerCancelClick();
    void tmrAutoKeyTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    // The key filter: true when the typed character was dropped or replaced.
    bool FormKeyPress(QWidget* field, QKeyEvent* event);
    KeyEntryField fieldKind(const QWidget* field) const;
    KeyIdParts shownKeyId() const;
    void showKeyId(const KeyIdParts& parts);
    int apartmentNumber();
    void acceptNewKey();
    void acceptOwnerEdit();
    void refuse(const KeyOwnerRefusal& refusal);

    Mode mode_;
    KeyTable& table_;
    QPointer<TfrmiButtonExplane> picture_;
    ReaderPoll poll_;
    bool pollStarted_ = false;

    QLabel* lblID;
    QLineEdit* ledtCRC;
    QLabel* ledtCrta1;
    QLineEdit* ledtSerial;
    QLabel* ledtCrta2;
    QLineEdit* ledtFW;
    QToolButton* bbtnIDhelp;
    QToolButton* btnDeleteID;
    QLabel* lblGrupa;
    SpinField* sedtGrupa;
    QToolButton* btnDeleteGroup;
    QLabel* lblPrezimeIme;
    QLineEdit* ledtVlasnik;
    QToolButton* btnDeleteOwner;
    QLabel* lblMasterAtReader;
    QPushButton* bbtnKeyOwnerOK;
    QPushButton* btnKeyOwnerCancel;
    QTimer* tmrAutoKey;
};

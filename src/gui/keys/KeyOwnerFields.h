#pragma once

#include "device/ReaderPoll.h"
#include "keys/KeyEntry.h"

#include <QObject>
#include <QPointer>

class Feedback;
class Link;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class SpinField;
class TfrmiButtonExplane;

// The fields of a single key that the key owner dialog and the building register's key dialog
// share: the identifier's three parts with the help and clear buttons, the apartment number, the
// owner, and the line saying why a master key at the reader is not taken. It filters what is
// typed into them, moves the focus along the identifier's parts, and, once started, polls the
// device's reader for a key held there.
class KeyOwnerFields : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollInterval = 300;
    static constexpr int ApartmentDigits = 3;
    static constexpr int MaxOwnerLength = 30;

    inline static const QString MasterAtReaderText =
        QStringLiteral("Ključ na čitaču je MASTER ključ uređaja i ne može se dodati.");

    // The fields are children of `dialog`; the poll asks the device over `link`; beeps and
    // refusals go to `feedback`; `picture`, which may be null, is what the help button shows.
    KeyOwnerFields(QWidget& dialog, Link& link, Feedback& feedback, TfrmiButtonExplane* picture);

    // The rows of the identifier, the apartment and the owner, from `row` on in columns 0 to 2
    // of the dialog's grid; gives the row below them.
    int addRows(QGridLayout& grid, int row);
    // The master key's line, in columns 1 to 3.
    void addMasterLine(QGridLayout& grid, int row);
    // The fields in the order the Tab key visits them, and the help and clear buttons, which
    // the dialogs put after their own buttons.
    QList<QWidget*> fields() const;
    QList<QWidget*> buttons() const;

    KeyIdParts shownKeyId() const;
    void showKeyId(const KeyIdParts& parts);
    // A number typed beyond the range comes to its bound here at the latest; no number reads
    // as 0.
    int apartmentNumber();
    // The owner in the form it enters a table: in Serbian Latin.
    QString owner() const;
    // For an edit: shows the key with its identifier locked, so that only the owner and the
    // apartment number can change; the apartment's value is selected for typing.
    void showLockedKey(const QString& keyId, int apartment, const QString& owner);
    // Shows an accept's refusal in its box and puts the focus where it says.
    void refuse(const KeyOwnerRefusal& refusal);

    // The device's master keys, which the reader poll never takes for a new key.
    void setMasterKeys(const QStringList& masters) { poll_.setMasterKeys(masters); }
    bool KeySeenOnce() const { return poll_.KeySeenOnce(); }
    // The poll's timer, named "tmrAutoKey"; each dialog connects its tick.
    QTimer* pollTimer() const { return tmrAutoKey_; }
    // Only the first call starts the poll; a poll stopped since stays stopped.
    void startPolling();
    void stopPolling();
    // One tick: the timer is off while the device is asked, and stays off after a tick that
    // failed. A new key at the reader goes into the identifier fields with a beep.
    void pollReader();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls(QWidget& dialog);
    void connectControls();
    // The key filter: true when the typed character was dropped or replaced.
    bool filterKeyPress(QObject* field, QKeyEvent* event);
    KeyEntryField fieldKind(const QObject* field) const;

    QWidget& dialog_;
    Feedback& feedback_;
    QPointer<TfrmiButtonExplane> picture_;
    ReaderPoll poll_;
    bool pollStarted_ = false;

    QLabel* lblID_;
    QLineEdit* ledtCRC_;
    QLabel* ledtCrta1_;
    QLineEdit* ledtSerial_;
    QLabel* ledtCrta2_;
    QLineEdit* ledtFW_;
    QToolButton* bbtnIDhelp_;
    QToolButton* btnDeleteID_;
    QLabel* lblGrupa_;
    SpinField* sedtGrupa_;
    QToolButton* btnDeleteGroup_;
    QLabel* lblPrezimeIme_;
    QLineEdit* ledtVlasnik_;
    QToolButton* btnDeleteOwner_;
    QLabel* lblMasterAtReader_;
    QTimer* tmrAutoKey_;
};

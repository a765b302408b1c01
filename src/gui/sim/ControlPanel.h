#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace sim {

class DemoBuilding;
class DemoDevice;
class SecondOperator;

// The demo office's other operator, and what the panel needs of the program's windows for it.
struct OtherOperator
{
    const SecondOperator* other = nullptr;
    // The key selected in the register window, or an empty text.
    std::function<QString()> selectedKeyId;
    // This laptop's own change of the key's owner, saved by the register window.
    std::function<void(const QString& keyId)> changeHere;
    // The program's sync, now.
    std::function<void()> syncNow;
};

// The demo's window onto the simulated device: what the device holds and its access state,
// and what a person does to a real one: plug it in and out, hold a key at the reader and take
// it away, set or clear the password, drop the authorisation. Of the building's entrances, it
// shows the one plugged in and chooses which one that is. It runs in the program's thread,
// which takes no events during an upload's frames: a fault in the middle of an upload is armed
// here beforehand and carried out by the device when its frame arrives.
class ControlPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ControlPanel(DemoBuilding& building, QWidget* parent = nullptr);

    // The size of the groups, which scroll in a smaller window.
    QSize sizeHint() const override;

    // The group "Drugi operater": the other laptop's change of the register, and a change of
    // the owner selected in the register window on both laptops, which the sync finds in
    // conflict.
    void addOtherOperator(const OtherOperator& other);

    // What the reader text names: a master, a key of the memory, or an unknown key.
    QString readerKeyDescription(const QString& keyId) const;

private:
    DemoDevice& demo() const;
    void cbxPluggedEntranceChange(int index);
    void btnPlugClick();
    void btnHoldKeyClick();
    void btnTakeKeyClick();
    void btnSetPasswordClick();
    void btnClearPasswordClick();
    void btnDropAuthorisationClick();
    void btnArmFaultClick();
    void btnDisarmFaultClick();
    // After every change the panel makes: save, then show.
    void changedByPanel();
    void refresh();
    void fillReaderKeys();
    void btnOtherChangeClick();
    void btnOtherConflictClick();

    DemoBuilding& building_;
    QScrollArea* scroll_;
    QComboBox* cbxPluggedEntrance;
    QLabel* lblPlugged;
    QLabel* lblAccess;
    QLabel* lblPassword;
    QLabel* lblIdentification;
    QLabel* lblMasters;
    QLabel* lblKeys;
    QLabel* lblReader;
    QLabel* lblReaderKeyMeaning;
    QLabel* lblNotice;
    QPushButton* btnPlug;
    QComboBox* cbxReaderKey;
    QPushButton* btnHoldKey;
    QPushButton* btnTakeKey;
    QLineEdit* ledtPassword;
    QPushButton* btnSetPassword;
    QPushButton* btnClearPassword;
    QPushButton* btnDropAuthorisation;
    QComboBox* cbxUploadFault;
    QSpinBox* sedtFaultFrame;
    QPushButton* btnArmFault;
    QPushButton* btnDisarmFault;
    QLabel* lblUploadFault;
    QVBoxLayout* groups_;
    OtherOperator other_;
    QLabel* lblOtherOperator = nullptr;
};

} // namespace sim

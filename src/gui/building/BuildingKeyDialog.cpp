#include "gui/building/BuildingKeyDialog.h"

#include "building/BuildingRegisterModel.h"
#include "common/Feedback.h"
#include "gui/keys/KeyOwnerFields.h"
#include "keys/KeyEntry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// An entrance's check, stepped as the register's cell is.
class EntranceCheck : public QCheckBox
{
public:
    EntranceCheck(const QString& entrance, QWidget* parent) : QCheckBox(entrance, parent)
    {
        setTristate(true);
    }

protected:
    void nextCheckState() override
    {
        setCheckState(CheckOfEntranceState(NextEntranceState(EntranceStateOfCheck(checkState()))));
    }
};

} // namespace

bool RegisterAccepted(Feedback& feedback, const QString& refusal)
{
    if (!refusal.isEmpty())
        feedback.show(Feedback::Box::Warning, refusal);
    return refusal.isEmpty();
}

BuildingKeyDialog::BuildingKeyDialog(BuildingRegisterModel& model, const BuildingKeyDevice& device,
                                     Feedback& feedback, int row)
    : DeviceDialog(device.link, feedback, device.mainWindow, row < 0 ? AddCaption : EditCaption),
      model_(model), row_(row),
      fields_(new KeyOwnerFields(*this, device.link, feedback,
                                 device.picture ? device.picture() : nullptr))
{
    setObjectName(QStringLiteral("BuildingKeyDialog"));
    // Only a new key is read at the reader, and only from a device the program is connected
    // to: its master keys are known then, and never taken for a new key.
    if (const std::optional<QStringList> masters = device.connectedMasterKeys();
        row_ < 0 && masters) {
        fields_->setMasterKeys(*masters);
        readerOn_ = true;
    }
    createControls();
    connect(fields_->pollTimer(), &QTimer::timeout, fields_, &KeyOwnerFields::pollReader);
    if (row_ >= 0)
        showKey();
}

void BuildingKeyDialog::createControls()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setColumnStretch(3, 1);
    int row = fields_->addRows(*grid, 0);

    auto* lblNote = new QLabel(QStringLiteral("Napomena:"), this);
    lblNote->setObjectName(QStringLiteral("lblNapomena"));
    edtNote = new QLineEdit(this);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    lblNote->setBuddy(edtNote);
    grid->addWidget(lblNote, row, 0);
    grid->addWidget(edtNote, row++, 1);

    auto* lblEntrances = new QLabel(QStringLiteral("Ulazi:"), this);
    lblEntrances->setObjectName(QStringLiteral("lblUlazi"));
    grid->addWidget(lblEntrances, row, 0, Qt::AlignTop);
    grid->addWidget(createEntranceChecks(), row++, 1, 1, 3);
    if (!entranceChecks_.isEmpty())
        lblEntrances->setBuddy(entranceChecks_.front());
    fields_->addMasterLine(*grid, row++);

    const ButtonRow buttons =
        addButtonRow(QStringLiteral("Prihvati"), QStringLiteral("btnBuildingKeyOK"),
                     QStringLiteral("btnBuildingKeyCancel"));
    btnBuildingKeyOK = buttons.accept;
    btnBuildingKeyCancel = buttons.cancel;
    grid->addLayout(buttons.layout, row, 0, 1, 4);

    QList<QWidget*> tabOrder = fields_->fields();
    tabOrder << edtNote;
    for (QCheckBox* check : entranceChecks_)
        tabOrder << check;
    tabOrder << btnBuildingKeyOK << btnBuildingKeyCancel << fields_->buttons();
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(btnBuildingKeyOK, &QPushButton::clicked, this, &BuildingKeyDialog::acceptClick);
    connect(btnBuildingKeyCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* BuildingKeyDialog::createEntranceChecks()
{
    auto* checks = new QWidget;
    auto* column = new QVBoxLayout(checks);
    column->setContentsMargins(0, 0, 0, 0);
    const QStringList& entrances = model_.reg().entrances;
    for (int entrance = 0; entrance < entrances.size(); ++entrance) {
        auto* check = new EntranceCheck(entrances[entrance], checks);
        check->setObjectName(QStringLiteral("chkEntrance%1").arg(entrance));
        check->setAccessibleName(QStringLiteral("Ulazi: %1").arg(entrances[entrance]));
        column->addWidget(check);
        entranceChecks_.append(check);
    }
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("scrEntrances"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus); // the checks in it take the focus
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(checks);
    // As many rows as the building has, up to ShownEntrances, at the font the checks have.
    const int shown = qMin(int(entranceChecks_.size()), ShownEntrances);
    const int rowHeight = checks->sizeHint().height() / qMax(1, int(entranceChecks_.size()));
    area->setFixedHeight(qMax(rowHeight, shown * rowHeight));
    area->setMinimumWidth(checks->sizeHint().width() +
                          area->verticalScrollBar()->sizeHint().width());
    return area;
}

void BuildingKeyDialog::showKey()
{
    const RegisterKey& key = model_.reg().keys[row_];
    fields_->showLockedKey(key.keyId, key.apartment, key.owner);
    edtNote->setText(key.note);
    for (int entrance = 0; entrance < entranceChecks_.size(); ++entrance)
        entranceChecks_[entrance]->setCheckState(CheckOfEntranceState(key.stateAt(entrance)));
}

bool BuildingKeyDialog::KeySeenOnce() const
{
    return fields_->KeySeenOnce();
}

void BuildingKeyDialog::done(int result)
{
    fields_->stopPolling();
    DeviceDialog::done(result);
}

void BuildingKeyDialog::showEvent(QShowEvent* event)
{
    DeviceDialog::showEvent(event);
    if (readerOn_)
        fields_->startPolling();
}

void BuildingKeyDialog::acceptClick()
{
    if (row_ < 0)
        acceptNewKey();
    else
        acceptEdit();
}

void BuildingKeyDialog::acceptNewKey()
{
    const KeyIdParts parts = fields_->shownKeyId();
    const QString owner = fields_->owner();
    const auto refusal = CheckNewKey(
        parts, owner, [this](const QString& keyId) { return model_.reg().keyIndex(keyId) >= 0; });
    if (refusal) {
        fields_->refuse(*refusal);
        return;
    }
    RegisterKey key{KeyIdText(parts), owner, fields_->apartmentNumber(), {}, edtNote->text()};
    key.states = entranceStates();
    // A key in no entrance would be written to no device, though the operator gave it out.
    if (!key.states.contains(EntranceState::Active)) {
        feedback().show(Feedback::Box::Warning, NoEntranceText);
        entranceChecks_.front()->setFocus();
        return;
    }
    if (RegisterAccepted(feedback(), model_.addKey(key))) {
        emit keyStored(model_.rowCount() - 1);
        accept();
    }
}

QList<EntranceState> BuildingKeyDialog::entranceStates() const
{
    QList<EntranceState> states;
    for (const QCheckBox* check : entranceChecks_)
        states.append(EntranceStateOfCheck(check->checkState()));
    return states;
}

void BuildingKeyDialog::acceptEdit()
{
    const QString owner = fields_->owner();
    if (const auto refusal = CheckOwnerEdit(owner)) {
        fields_->refuse(*refusal);
        return;
    }
    if (RegisterAccepted(feedback(), model_.editKey(row_, owner, fields_->apartmentNumber(),
                                                    edtNote->text(), entranceStates()))) {
        emit keyStored(row_);
        accept();
    }
}

#include "gui/keys/KeyOwner.h"

#include "device/mpusb.h"
#include "gui/keys/KeyOwnerFields.h"
#include "keys/KeyTable.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTimer>

TfrmKeyOwner::TfrmKeyOwner(Mode mode, KeyTable& table, Link& link, QWidget* mainWindow,
                           TfrmiButtonExplane* picture)
    : DeviceDialog(link, link.feedback(), mainWindow, mode == Mode::Add ? AddCaption : EditCaption),
      mode_(mode), table_(table), fields_(new KeyOwnerFields(*this, link, link.feedback(), picture))
{
    setObjectName(QStringLiteral("frmKeyOwner"));
    createControls();
    // Large desktop fonts make the fields taller than the usual size.
    setFixedSize(QSize(ClientWidth, ClientHeight).expandedTo(layout()->minimumSize()));
}

void TfrmKeyOwner::createControls()
{
    bbtnKeyOwnerOK = new QPushButton(QStringLiteral("Prihvati"), this);
    bbtnKeyOwnerOK->setObjectName(QStringLiteral("bbtnKeyOwnerOK"));
    bbtnKeyOwnerOK->setDefault(true);
    btnKeyOwnerCancel = new QPushButton(QStringLiteral("Odustani"), this);
    btnKeyOwnerCancel->setObjectName(QStringLiteral("btnKeyOwnerCancel"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setColumnStretch(3, 1);
    fields_->addMasterLine(*grid, fields_->addRows(*grid, 0));
    grid->addWidget(bbtnKeyOwnerOK, 0, 4);
    grid->addWidget(btnKeyOwnerCancel, 1, 4);

    const QList<QWidget*> tabOrder =
        fields_->fields() + QList<QWidget*>{bbtnKeyOwnerOK, btnKeyOwnerCancel} + fields_->buttons();
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(bbtnKeyOwnerOK, &QPushButton::clicked, this, &TfrmKeyOwner::bbtnKeyOwnerOKClick);
    connect(btnKeyOwnerCancel, &QPushButton::clicked, this, &TfrmKeyOwner::btnKeyOwnerCancelClick);
    connect(fields_->pollTimer(), &QTimer::timeout, this, &TfrmKeyOwner::tmrAutoKeyTimer);
}

bool TfrmKeyOwner::KeySeenOnce() const
{
    return fields_->KeySeenOnce();
}

void TfrmKeyOwner::setMasterKeys(const QStringList& masters)
{
    fields_->setMasterKeys(masters);
}

void TfrmKeyOwner::showRecord(const KeyRecord& record)
{
    fields_->showLockedKey(record.KeyID, record.Group.value_or(0), record.Owner);
}

void TfrmKeyOwner::done(int result)
{
    fields_->stopPolling();
    DeviceDialog::done(result);
}

void TfrmKeyOwner::showEvent(QShowEvent* event)
{
    DeviceDialog::showEvent(event);
    fields_->startPolling();
}

void TfrmKeyOwner::btnKeyOwnerCancelClick()
{
    reject();
}

void TfrmKeyOwner::bbtnKeyOwnerOKClick()
{
    if (mode_ == Mode::Add)
        acceptNewKey();
    else
        acceptOwnerEdit();
}

void TfrmKeyOwner::acceptNewKey()
{
    const KeyIdParts parts = fields_->shownKeyId();
    const QString owner = fields_->owner();
    const auto refusal = CheckNewKey(parts, owner, [this](const QString& keyId) {
        return table_.findKeyId(keyId, Qt::CaseSensitive) >= 0;
    });
    if (refusal) {
        fields_->refuse(*refusal);
        return;
    }
    table_.append({KeyIdText(parts), owner, fields_->apartmentNumber(), ActiveStatus});
    emit keyTableChanged();
    accept();
}

void TfrmKeyOwner::acceptOwnerEdit()
{
    const QString owner = fields_->owner();
    if (const auto refusal = CheckOwnerEdit(owner)) {
        fields_->refuse(*refusal);
        return;
    }
    if (table_.currentRow() >= 0) {
        KeyRecord record = table_.record(table_.currentRow());
        record.Owner = owner;
        record.Group = fields_->apartmentNumber();
        table_.updateCurrent(record);
    }
    emit keyTableChanged();
    accept();
}

void TfrmKeyOwner::tmrAutoKeyTimer()
{
    // The first tick of an edit dialog ends the polling for good.
    if (mode_ == Mode::Edit) {
        fields_->stopPolling();
        return;
    }
    fields_->pollReader();
}

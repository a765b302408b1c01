#include "gui/settings/NewIdentification.h"

#include "device/DeviceSession.h"
#include "device/SummaryTree.h"
#include "settings/SettingsOperations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int IdentificationMaxLength = 31;
const QString Caption = QStringLiteral("Upisite novu identifikaciju uredjaja:");

} // namespace

TfrmNewIdentification::TfrmNewIdentification(Link& link, Feedback& feedback, DeviceSession& session,
                                             SummaryTree& tree, QWidget* mainWindow)
    : DeviceDialog(link, feedback, mainWindow, Caption), session_(session), tree_(tree)
{
    edtNewIdentification = new QLineEdit(this);
    edtNewIdentification->setObjectName(QStringLiteral("edtNewIdentification"));
    edtNewIdentification->setMaxLength(IdentificationMaxLength);
    edtNewIdentification->setMinimumWidth(edtNewIdentification->fontMetrics().averageCharWidth() *
                                          (IdentificationMaxLength + 4));
    // No label stands beside the field; the caption asks for it.
    edtNewIdentification->setAccessibleName(Caption);

    const ButtonRow buttons =
        addButtonRow(QStringLiteral("Upisi u uredjaj"), QStringLiteral("bbtnWriteIdentification"),
                     QStringLiteral("btnAbort"));
    bbtnWriteIdentification = buttons.accept;
    btnAbort = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtNewIdentification);
    layout->addWidget(new QLabel(QStringLiteral("(upisite test maksimalne duzine 31slovo)"), this));
    layout->addWidget(new QLabel(QStringLiteral("( ne koristiti slova: č,ć,đ,š,ž)"), this));
    layout->addLayout(buttons.layout);

    QWidget::setTabOrder(edtNewIdentification, bbtnWriteIdentification);
    QWidget::setTabOrder(bbtnWriteIdentification, btnAbort);
    edtNewIdentification->setFocus();

    connect(bbtnWriteIdentification, &QPushButton::clicked, this,
            &TfrmNewIdentification::bbtnWriteIdentificationClick);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmNewIdentification::bbtnWriteIdentificationClick()
{
    const QString identification = edtNewIdentification->text();
    const IdentificationWrite write = WriteDeviceIdentification(link(), identification);
    if (write.model)
        session_.ModelName = *write.model;
    switch (write.result) {
    case WriteResult::Refused:
        edtNewIdentification->setFocus();
        return;
    case WriteResult::Written:
        session_.Identification = identification;
        tree_.setText(SummaryTree::Identification, SummaryTree::identificationText(identification));
        accept();
        return;
    case WriteResult::Failed:
        accept();
        return;
    default:
        return; // the device was not reached: the operator may try again
    }
}

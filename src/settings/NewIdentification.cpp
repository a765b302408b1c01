/*
 * Asks for a new identification text and writes it to the device. The click handler passes the
 * text to writeIdentification, which opens the link, reads the model name, gets access authorised
 * and only then writes, stopping at the first step that fails. The handler then closes the link
 * and uses the returned value to choose between closing the dialog and leaving it open. The
 * session and the summary tree take over the new text only after a successful write.
 */
#include "settings/NewIdentification.h"

#include "app/DeviceSession.h"
#include "app/SummaryTree.h"
#include "device/Access.h"
#include "device/Commands.h"
#include "device/Feedback.h"
#include "device/mpusb.h"

#include <QHBoxLayout>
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
    // Room for 35 average characters: the 31 allowed and four to spare for the frame and wider
    // letters.
    edtNewIdentification->setMinimumWidth(edtNewIdentification->fontMetrics().averageCharWidth() *
                                          (IdentificationMaxLength + 4));
    // No label stands beside the field; the caption asks for it.
    edtNewIdentification->setAccessibleName(Caption);

    bbtnWriteIdentification = new QPushButton(QStringLiteral("Upisi u uredjaj"), this);
    bbtnWriteIdentification->setObjectName(QStringLiteral("bbtnWriteIdentification"));
    bbtnWriteIdentification->setDefault(true);
    btnAbort = new QPushButton(QStringLiteral("Odustani"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnWriteIdentification);
    buttons->addWidget(btnAbort);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtNewIdentification);
    layout->addWidget(new QLabel(QStringLiteral("(upisite test maksimalne duzine 31slovo)"), this));
    layout->addWidget(new QLabel(QStringLiteral("( ne koristiti slova: č,ć,đ,š,ž)"), this));
    layout->addLayout(buttons);

    QWidget::setTabOrder(edtNewIdentification, bbtnWriteIdentification);
    QWidget::setTabOrder(bbtnWriteIdentification, btnAbort);
    edtNewIdentification->setFocus();

    connect(bbtnWriteIdentification, &QPushButton::clicked, this,
            &TfrmNewIdentification::bbtnWriteIdentificationClick);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmNewIdentification::bbtnWriteIdentificationClick()
{
    const bool attempted = writeIdentification(edtNewIdentification->text());
    // writeIdentification can return from several steps with the link still open, so it is closed
    // here for every outcome.
    link().CloseLink();
    // A failure before the write leaves the dialog open with its text, so the operator can try
    // again.
    if (attempted)
        accept();
}

// The result tells whether the write was attempted, not whether it succeeded: false means that the
// link, the model name or the authorisation failed.
bool TfrmNewIdentification::writeIdentification(const QString& identification)
{
    QString model;
    // The order matters: the name is requested only if the link opened.
    if (!link().ReopenLink(0) || !ReadModelName(link(), model))
        return false;
    // Stored before authorisation, so the session keeps the model name even when access is then
    // refused.
    session_.ModelName = model;
    if (!AuthoriseAccess(link()))
        return false;
    if (WriteIdentification(link(), identification)) {
        // Updated inside the success branch, so a failed write leaves the session and the tree
        // showing the earlier identification.
        session_.Identification = identification;
        tree_.setText(SummaryTree::Identification, SummaryTree::identificationText(identification));
        link().CloseLink();
        feedback().beep();
    }
    // Also reached after a failed write, which therefore closes the dialog as a successful one
    // does.
    return true;
}

/*
 * Takes a new password typed twice and hands both entries to ChangeDevicePassword, which checks
 * them and does the device work. The dialog's part is to answer the questions that come up on the
 * way, through callbacks that also hide its buttons as the work advances. A refusal keeps the
 * dialog open for another try, while every other result closes it, even a failed write.
 */
#include "settings/ChangePassword.h"

#include "common/Feedback.h"
#include "device/PasswordPrompt.h"
#include "settings/SettingsOperations.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TfrmChangePassword::TfrmChangePassword(Link& link, Feedback& feedback, QWidget* mainWindow)
    : DeviceDialog(link, feedback, mainWindow, QStringLiteral("Promena Lozinke:"))
{
    auto* fields = new QFormLayout;
    // Pointers to the two members, so that one loop can build both fields and still store each in
    // its own member.
    QLineEdit** entries[] = {&ledtPassword1, &ledtPassword2};
    // The marks "1." and "2." say nothing to a screen reader.
    const QString names[] = {QStringLiteral("Nova lozinka"),
                             QStringLiteral("Ponovite novu lozinku")};
    for (int i = 0; i < 2; ++i) {
        auto* entry = new QLineEdit(this);
        entry->setObjectName(QStringLiteral("ledtPassword%1").arg(i + 1));
        // Keeps longer texts from being entered at all; entries that are too short or differ are
        // judged only when they are submitted.
        entry->setMaxLength(PasswordMaxLength);
        MaskPasswordField(*entry);
        QLabel* mark = boldLabel(QStringLiteral("%1.").arg(i + 1), this);
        mark->setBuddy(entry);
        entry->setAccessibleName(names[i]);
        fields->addRow(mark, entry);
        *entries[i] = entry;
    }

    const ButtonRow buttons =
        addButtonRow(QStringLiteral("Upisi LOZINKU"), QStringLiteral("btnSavePassword"),
                     QStringLiteral("btnCancel"));
    btnSavePassword = buttons.accept;
    btnCancel = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(QStringLiteral("Upisite novu LOZINKU:"), this));
    layout->addWidget(
        new QLabel(QStringLiteral("(minimalna duzina lozinke 3, a maksimalna 31 znak)"), this));
    layout->addLayout(fields);
    layout->addWidget(new QLabel(
        QStringLiteral("Upisite dva puta zbog sigurnosti da ste dobro upisali..."), this));
    layout->addWidget(new QLabel(
        QStringLiteral("Paznja! Ako oba polja ostavite prazna i to upisete u uredjaj, \nopcija "
                       "LOZINKE za pristup uredjaju bice onemogucena."),
        this));
    layout->addLayout(buttons.layout);

    QWidget::setTabOrder(ledtPassword1, ledtPassword2);
    QWidget::setTabOrder(ledtPassword2, btnSavePassword);
    QWidget::setTabOrder(btnSavePassword, btnCancel);
    ledtPassword1->setFocus();

    connect(btnSavePassword, &QPushButton::clicked, this,
            &TfrmChangePassword::btnSavePasswordClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmChangePassword::btnSavePasswordClick()
{
    const auto ask = [this](const QString& question) {
        return feedback().confirm(Feedback::Box::Plain, question);
    };
    // The callbacks run while ChangeDevicePassword is working, so they can use this dialog freely.
    // Each takes its own copy of `ask`.
    PasswordQuestions questions;
    questions.mayRemove = [ask] { return ask(PasswordRemovalQuestion); };
    // Once the entries are accepted the button goes, so a second write cannot be started from it
    // during the first.
    questions.checked = [this] { btnSavePassword->hide(); };
    questions.mayWrite = [this, ask] {
        // Hidden before the last warning is shown; from here the answer to that question decides
        // whether the write goes on. Neither button is shown again, which fits because results
        // other than Refused close the dialog.
        btnCancel->hide();
        return ask(LastWarningText);
    };
    const PasswordWrite write =
        ChangeDevicePassword(link(), ledtPassword1->text(), ledtPassword2->text(), questions);
    // Declined, NotReached, Failed and Written all end here, so the operator has to reopen the
    // dialog to try again after them.
    if (write.result != WriteResult::Refused) {
        accept();
        return;
    }
    // A character the device cannot keep sends the operator back to the first entry. Other
    // refusals leave the focus alone, and the texts stay in both fields.
    if (write.verdict == NewPassword::Unstorable)
        ledtPassword1->setFocus();
}

#include "settings/ChangePassword.h"

#include "device/Commands.h"
#include "device/Feedback.h"
#include "device/PasswordPrompt.h"
#include "device/mpusb.h"
#include "settings/AuthorisedLink.h"
#include "settings/NewPassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString RemovalQuestion = QStringLiteral(
    "Polja za lozinku su ostavljena prazna!\r\rStara lozinka bice izbrisana, a opcija "
    "pristupa\ruredjaju lozinkom bice onemogucena!\r\rDa li ste sigurni da zelite nastaviti sa "
    "upisom?");
const QString FinalWarningText = QStringLiteral(
    "Poslednje upozorenje pre pocetka upisa!\r\rDa li ste sigurni da zelite nastaviti sa upisom?");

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
    QLineEdit** entries[] = {&ledtPassword1, &ledtPassword2};
    for (int i = 0; i < 2; ++i) {
        auto* entry = new QLineEdit(this);
        entry->setObjectName(QStringLiteral("ledtPassword%1").arg(i + 1));
        entry->setMaxLength(PasswordMaxLength);
        MaskPasswordField(*entry);
        QLabel* mark = boldLabel(QStringLiteral("%1.").arg(i + 1), this);
        mark->setBuddy(entry);
        fields->addRow(mark, entry);
        *entries[i] = entry;
    }

    btnSavePassword = new QPushButton(QStringLiteral("Upisi LOZINKU"), this);
    btnSavePassword->setObjectName(QStringLiteral("btnSavePassword"));
    btnSavePassword->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Odustani"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSavePassword);
    buttons->addWidget(btnCancel);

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
    layout->addLayout(buttons);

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
    const QString password = ledtPassword1->text();
    switch (CheckNewPassword(password, ledtPassword2->text())) {
    case NewPassword::Unequal:
        feedback().message(QStringLiteral("Lozinka mora biti istovetno upisana u oba polja!"));
        return;
    case NewPassword::WrongLength:
        feedback().message(
            QStringLiteral("Lozinka mora biti minimalno 3, maksimalno 31 znak duga!"));
        return;
    case NewPassword::Unstorable:
        feedback().warning(QStringLiteral("Lozinka ne sme da sadrži slova č, ć, đ, š, ž ni "
                                          "druge znakove koje uređaj ne može da sačuva!"));
        ledtPassword1->setFocus();
        return;
    case NewPassword::Remove:
        if (!feedback().confirm(Feedback::Box::Plain, RemovalQuestion))
            return;
        break;
    case NewPassword::Set:
        break;
    }
    writePassword(password);
    link().CloseLink();
    accept();
}

void TfrmChangePassword::writePassword(const QString& password)
{
    btnSavePassword->hide();
    if (!OpenAuthorisedLink(link()))
        return;
    btnCancel->hide();
    if (!feedback().confirm(Feedback::Box::Plain, FinalWarningText))
        return;
    if (WritePassword(link(), password))
        feedback().beep();
}

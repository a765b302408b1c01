#include "keys/KeyOwner.h"

#include "common/Feedback.h"
#include "common/SpinField.h"
#include "device/mpusb.h"
#include "keys/KeyIdField.h"
#include "keys/KeyTable.h"
#include "keys/iButtonExplane.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Shows whatever reaches an identifier field in upper case, pasted text included.
// The character a key press types, as the key filter sees it; no value for keys that type
// none (arrows, Delete, function keys) and for those the dialog itself takes (Tab, Enter, Esc).
std::optional<QChar> typedCharacter(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return std::nullopt;
    case Qt::Key_Backspace:
        return QChar(BackspaceChar);
    default:
        break;
    }
    // Ctrl with a letter types its control character; the clipboard shortcuts are among them.
    const int key = event.key();
    if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(char16_t(key - Qt::Key_A + 1));
    if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut))
        return QChar(char16_t(Qt::Key_V - Qt::Key_A + 1));
    const QString text = event.text();
    if (text.isEmpty() || text.at(0) == QChar(0x7F))
        return std::nullopt;
    return text.at(0);
}

// The next field is entered as by the Tab key, with its text selected, so that typing goes
// on there by replacing what it holds.
void advanceTo(QWidget* field)
{
    field->setFocus(Qt::TabFocusReason);
}

QToolButton* newClearButton(const char* name, const QString& longHint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QStringLiteral("R"));
    button->setToolTip(QStringLiteral("Izbrisi tekst"));
    button->setStatusTip(longHint);
    button->setAccessibleName(longHint);
    return button;
}

QLabel* newLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TfrmKeyOwner::TfrmKeyOwner(Mode mode, KeyTable& table, Link& link, QWidget* mainWindow,
                           TfrmiButtonExplane* picture)
    : DeviceDialog(link, link.feedback(), mainWindow, mode == Mode::Add ? AddCaption : EditCaption),
      mode_(mode), table_(table), picture_(picture), poll_(link)
{
    setObjectName(QStringLiteral("frmKeyOwner"));
    createControls();
    // Large desktop fonts make the fields taller than the usual size.
    setFixedSize(QSize(ClientWidth, ClientHeight).expandedTo(layout()->minimumSize()));
}

void TfrmKeyOwner::createControls()
{
    lblID = newLabel("lblID", QStringLiteral("ID Kljuca:"), this);
    ledtCRC = NewKeyIdPartField(QStringLiteral("ledtCRC"), KeyIdCrcLength, this);
    ledtCrta1 = newLabel("ledtCrta1", QStringLiteral("-"), this);
    ledtSerial = NewKeyIdPartField(QStringLiteral("ledtSerial"), KeyIdSerialLength, this);
    ledtCrta2 = newLabel("ledtCrta2", QStringLiteral("-"), this);
    ledtFW = NewKeyIdPartField(QStringLiteral("ledtFW"), KeyIdFamilyLength, this);
    lblID->setBuddy(ledtCRC);
    ledtSerial->setAccessibleName(QStringLiteral("ID Kljuca: serijski broj"));
    ledtFW->setAccessibleName(QStringLiteral("ID Kljuca: kod familije"));

    bbtnIDhelp = new QToolButton(this);
    bbtnIDhelp->setObjectName(QStringLiteral("bbtnIDhelp"));
    bbtnIDhelp->setText(QStringLiteral("?"));
    bbtnIDhelp->setAccessibleName(QStringLiteral("iButton ID Code"));
    btnDeleteID = newClearButton("btnDeleteID", QStringLiteral("Izbrisi tekst za ID kljuca"), this);

    lblGrupa = newLabel("lblGrupa", QStringLiteral("Stan br. (0-250):"), this);
    sedtGrupa = new SpinField(MaxApartment, ApartmentDigits, this);
    sedtGrupa->setObjectName(QStringLiteral("sedtGrupa"));
    lblGrupa->setBuddy(sedtGrupa);
    btnDeleteGroup =
        newClearButton("btnDeleteGroup", QStringLiteral("Izbrisi tekst za Grupu"), this);

    lblPrezimeIme = newLabel("lblPrezimeIme", QStringLiteral("Vlasnik kljuca:"), this);
    ledtVlasnik = new QLineEdit(this);
    ledtVlasnik->setObjectName(QStringLiteral("ledtVlasnik"));
    ledtVlasnik->setMaxLength(MaxOwnerLength);
    lblPrezimeIme->setBuddy(ledtVlasnik);
    btnDeleteOwner =
        newClearButton("btnDeleteOwner", QStringLiteral("Izbrisi tekst za Vlasnika kljuca"), this);

    // Says why a key held at the reader does not come into the fields; its room is kept, so
    // that the fields do not move when it shows.
    lblMasterAtReader = newLabel("lblMasterAtReader", MasterAtReaderText, this);
    QSizePolicy keepRoom = lblMasterAtReader->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    lblMasterAtReader->setSizePolicy(keepRoom);
    lblMasterAtReader->hide();

    bbtnKeyOwnerOK = new QPushButton(QStringLiteral("Prihvati"), this);
    bbtnKeyOwnerOK->setObjectName(QStringLiteral("bbtnKeyOwnerOK"));
    bbtnKeyOwnerOK->setDefault(true);
    btnKeyOwnerCancel = new QPushButton(QStringLiteral("Odustani"), this);
    btnKeyOwnerCancel->setObjectName(QStringLiteral("btnKeyOwnerCancel"));

    tmrAutoKey = new QTimer(this);
    tmrAutoKey->setObjectName(QStringLiteral("tmrAutoKey"));
    tmrAutoKey->setInterval(PollInterval);

    auto* identifier = new QHBoxLayout;
    identifier->setSpacing(2);
    for (QWidget* part : {static_cast<QWidget*>(ledtCRC), static_cast<QWidget*>(ledtCrta1),
                          static_cast<QWidget*>(ledtSerial), static_cast<QWidget*>(ledtCrta2),
                          static_cast<QWidget*>(ledtFW)})
        identifier->addWidget(part);
    identifier->addSpacing(6);
    identifier->addWidget(bbtnIDhelp);
    identifier->addStretch();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setColumnStretch(3, 1);
    grid->addWidget(lblID, 0, 0);
    grid->addLayout(identifier, 0, 1);
    grid->addWidget(btnDeleteID, 0, 2);
    grid->addWidget(lblGrupa, 1, 0);
    grid->addWidget(sedtGrupa, 1, 1, Qt::AlignLeft);
    grid->addWidget(btnDeleteGroup, 1, 2);
    grid->addWidget(lblPrezimeIme, 2, 0);
    grid->addWidget(ledtVlasnik, 2, 1);
    grid->addWidget(btnDeleteOwner, 2, 2);
    grid->addWidget(lblMasterAtReader, 3, 1, 1, 3);
    grid->addWidget(bbtnKeyOwnerOK, 0, 4);
    grid->addWidget(btnKeyOwnerCancel, 1, 4);

    const QList<QWidget*> tabOrder = {
        ledtCRC,           ledtSerial, ledtFW,      sedtGrupa,      ledtVlasnik,   bbtnKeyOwnerOK,
        btnKeyOwnerCancel, bbtnIDhelp, btnDeleteID, btnDeleteGroup, btnDeleteOwner};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    for (QWidget* field : {static_cast<QWidget*>(ledtCRC), static_cast<QWidget*>(ledtSerial),
                           static_cast<QWidget*>(ledtFW), static_cast<QWidget*>(sedtGrupa)})
        field->installEventFilter(this);

    connect(ledtCRC, &QLineEdit::textChanged, this, &TfrmKeyOwner::ledtCRCChange);
    connect(ledtSerial, &QLineEdit::textChanged, this, &TfrmKeyOwner::ledtSerialChange);
    connect(ledtFW, &QLineEdit::textChanged, this, &TfrmKeyOwner::ledtFWChange);
    connect(btnDeleteID, &QToolButton::clicked, this, &TfrmKeyOwner::btnDeleteIDClick);
    connect(btnDeleteGroup, &QToolButton::clicked, this, &TfrmKeyOwner::btnDeleteGroupClick);
    connect(btnDeleteOwner, &QToolButton::clicked, this, &TfrmKeyOwner::btnDeleteOwnerClick);
    connect(bbtnIDhelp, &QToolButton::clicked, this, &TfrmKeyOwner::bbtnIDhelpClick);
    connect(bbtnKeyOwnerOK, &QPushButton::clicked, this, &TfrmKeyOwner::bbtnKeyOwnerOKClick);
    connect(btnKeyOwnerCancel, &QPushButton::clicked, this, &TfrmKeyOwner::btnKeyOwnerCancelClick);
    connect(tmrAutoKey, &QTimer::timeout, this, &TfrmKeyOwner::tmrAutoKeyTimer);
}

void TfrmKeyOwner::showRecord(const KeyRecord& record)
{
    showKeyId(KeyIdPartsOfText(record.KeyID.toUpper()));
    sedtGrupa->setValue(record.Group.value_or(0));
    ledtVlasnik->setText(record.Owner);
    for (QWidget* control : {static_cast<QWidget*>(ledtCRC), static_cast<QWidget*>(ledtCrta1),
                             static_cast<QWidget*>(ledtSerial), static_cast<QWidget*>(ledtCrta2),
                             static_cast<QWidget*>(ledtFW), static_cast<QWidget*>(btnDeleteID)})
        control->setEnabled(false);
    // As after the identifier in the add mode: the apartment's whole value is selected.
    advanceTo(sedtGrupa);
    sedtGrupa->selectAll();
}

void TfrmKeyOwner::done(int result)
{
    tmrAutoKey->stop();
    DeviceDialog::done(result);
}

void TfrmKeyOwner::showEvent(QShowEvent* event)
{
    DeviceDialog::showEvent(event);
    // Only the first showing starts the poll; a stopped poll stays stopped.
    if (!pollStarted_) {
        pollStarted_ = true;
        tmrAutoKey->start();
    }
}

bool TfrmKeyOwner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return FormKeyPress(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    return DeviceDialog::eventFilter(watched, event);
}

bool TfrmKeyOwner::FormKeyPress(QWidget* field, QKeyEvent* event)
{
    const std::optional<QChar> typed = typedCharacter(*event);
    if (!typed)
        return false;
    const std::optional<QChar> entered = FilterKeyChar(fieldKind(field), *typed);
    if (!entered) {
        feedback().beep();
        return true;
    }
    if (*entered == *typed)
        return false;
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->insert(QString(*entered));
    return true;
}

KeyEntryField TfrmKeyOwner::fieldKind(const QWidget* field) const
{
    if (field == ledtCRC || field == ledtSerial || field == ledtFW)
        return KeyEntryField::Identifier;
    if (field == sedtGrupa)
        return KeyEntryField::Apartment;
    return KeyEntryField::Other;
}

void TfrmKeyOwner::ledtCRCChange(const QString& text)
{
    if (text.size() == KeyIdCrcLength)
        advanceTo(ledtSerial);
}

void TfrmKeyOwner::ledtSerialChange(const QString& text)
{
    if (text.size() == KeyIdSerialLength)
        advanceTo(ledtFW);
}

void TfrmKeyOwner::ledtFWChange(const QString& text)
{
    if (text.size() == KeyIdFamilyLength)
        advanceTo(sedtGrupa);
}

void TfrmKeyOwner::btnDeleteIDClick()
{
    showKeyId({});
}

void TfrmKeyOwner::btnDeleteGroupClick()
{
    sedtGrupa->setValue(0);
}

void TfrmKeyOwner::btnDeleteOwnerClick()
{
    ledtVlasnik->clear();
}

void TfrmKeyOwner::bbtnIDhelpClick()
{
    if (picture_)
        picture_->showCentredOn(this);
}

void TfrmKeyOwner::btnKeyOwnerCancelClick()
{
    reject();
}

KeyIdParts TfrmKeyOwner::shownKeyId() const
{
    return {ledtCRC->text(), ledtSerial->text(), ledtFW->text()};
}

void TfrmKeyOwner::showKeyId(const KeyIdParts& parts)
{
    ledtCRC->setText(parts.crc);
    ledtSerial->setText(parts.serial);
    ledtFW->setText(parts.family);
}

// A number typed beyond the range comes to its bound here at the latest; no number reads as 0.
int TfrmKeyOwner::apartmentNumber()
{
    sedtGrupa->interpretText();
    return sedtGrupa->value();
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
    const KeyIdParts parts = shownKeyId();
    const QString owner = SerbianLatin(ledtVlasnik->text());
    const auto refusal = CheckNewKey(parts, owner, [this](const QString& keyId) {
        return table_.findKeyId(keyId, Qt::CaseSensitive) >= 0;
    });
    if (refusal) {
        refuse(*refusal);
        return;
    }
    table_.append({KeyIdText(parts), owner, apartmentNumber(), ActiveStatus});
    emit keyTableChanged();
    accept();
}

void TfrmKeyOwner::acceptOwnerEdit()
{
    const QString owner = SerbianLatin(ledtVlasnik->text());
    if (const auto refusal = CheckOwnerEdit(owner)) {
        refuse(*refusal);
        return;
    }
    if (table_.currentRow() >= 0) {
        KeyRecord record = table_.record(table_.currentRow());
        record.Owner = owner;
        record.Group = apartmentNumber();
        table_.updateCurrent(record);
    }
    emit keyTableChanged();
    accept();
}

void TfrmKeyOwner::refuse(const KeyOwnerRefusal& refusal)
{
    feedback().show(refusal.box, refusal.message);
    if (refusal.focus == KeyOwnerFocus::Identifier)
        ledtCRC->setFocus();
    else
        ledtVlasnik->setFocus();
}

void TfrmKeyOwner::tmrAutoKeyTimer()
{
    // The timer is off while the device is asked; the first tick of an edit dialog ends the
    // polling for good.
    tmrAutoKey->stop();
    if (mode_ == Mode::Edit)
        return;
    const ReaderPoll::Result result = poll_.tick(shownKeyId());
    lblMasterAtReader->setVisible(result == ReaderPoll::Result::MasterKey);
    if (result == ReaderPoll::Result::NewKey) {
        showKeyId(poll_.key());
        advanceTo(sedtGrupa);
        feedback().beep();
    }
    if (result != ReaderPoll::Result::Failed)
        tmrAutoKey->start();
}

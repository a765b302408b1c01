#include "keys/KeyOwnerFields.h"

#include "common/Feedback.h"
#include "common/SpinField.h"
#include "keys/KeyIdField.h"
#include "keys/iButtonExplane.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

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
    // Passed on as a character so that the key filter decides on Backspace too.
    case Qt::Key_Backspace:
        return QChar(BackspaceChar);
    default:
        break;
    }
    // Ctrl with a letter types its control character; the clipboard shortcuts are among them.
    const int key = event.key();
    // Letters count from 1: Ctrl+C gives 3 and Ctrl+V gives 22.
    if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(char16_t(key - Qt::Key_A + 1));
    // Catches bindings without a letter, such as Shift+Insert. Paste and Cut both pass as the 22
    // of Ctrl+V, so the filter treats them alike.
    if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut))
        return QChar(char16_t(Qt::Key_V - Qt::Key_A + 1));
    const QString text = event.text();
    // Delete may carry 0x7F as its text, so testing for an empty text alone would let it through
    // as a character.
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

// Moves the focus on once a part holds all its characters; emptying it never does.
void advanceWhenFull(QLineEdit* part, int length, QWidget* next)
{
    // textChanged also fires for setText, so filling a part from code moves the focus as well.
    // With next as the context object, the connection ends when that field is destroyed.
    QObject::connect(part, &QLineEdit::textChanged, next, [next, length](const QString& text) {
        if (text.size() == length)
            advanceTo(next);
    });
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

// The dialog is the QObject parent and deletes this object, so no owner has to. The controls must
// exist before connectControls installs filters and connections on them.
KeyOwnerFields::KeyOwnerFields(QWidget& dialog, Link& link, Feedback& feedback,
                               TfrmiButtonExplane* picture)
    : QObject(&dialog), dialog_(dialog), feedback_(feedback), picture_(picture), poll_(link)
{
    createControls(dialog);
    connectControls();
}

void KeyOwnerFields::createControls(QWidget& dialog)
{
    lblID_ = newLabel("lblID", QStringLiteral("ID Kljuca:"), &dialog);
    ledtCRC_ = NewKeyIdPartField(QStringLiteral("ledtCRC"), KeyIdCrcLength, &dialog);
    ledtCrta1_ = newLabel("ledtCrta1", QStringLiteral("-"), &dialog);
    ledtSerial_ = NewKeyIdPartField(QStringLiteral("ledtSerial"), KeyIdSerialLength, &dialog);
    ledtCrta2_ = newLabel("ledtCrta2", QStringLiteral("-"), &dialog);
    ledtFW_ = NewKeyIdPartField(QStringLiteral("ledtFW"), KeyIdFamilyLength, &dialog);
    lblID_->setBuddy(ledtCRC_);
    ledtSerial_->setAccessibleName(QStringLiteral("ID Kljuca: serijski broj"));
    ledtFW_->setAccessibleName(QStringLiteral("ID Kljuca: kod familije"));

    bbtnIDhelp_ = new QToolButton(&dialog);
    bbtnIDhelp_->setObjectName(QStringLiteral("bbtnIDhelp"));
    bbtnIDhelp_->setText(QStringLiteral("?"));
    bbtnIDhelp_->setAccessibleName(QStringLiteral("iButton ID Code"));
    btnDeleteID_ =
        newClearButton("btnDeleteID", QStringLiteral("Izbrisi tekst za ID kljuca"), &dialog);

    lblGrupa_ = newLabel("lblGrupa", QStringLiteral("Stan br. (0-250):"), &dialog);
    sedtGrupa_ = new SpinField(MaxApartment, ApartmentDigits, &dialog);
    sedtGrupa_->setObjectName(QStringLiteral("sedtGrupa"));
    lblGrupa_->setBuddy(sedtGrupa_);
    btnDeleteGroup_ =
        newClearButton("btnDeleteGroup", QStringLiteral("Izbrisi tekst za Grupu"), &dialog);
    // Its hint says "Grupa"; a screen reader names it by the label it stands under.
    btnDeleteGroup_->setAccessibleName(QStringLiteral("Izbrisi tekst za Stan br."));

    lblPrezimeIme_ = newLabel("lblPrezimeIme", QStringLiteral("Vlasnik kljuca:"), &dialog);
    ledtVlasnik_ = new QLineEdit(&dialog);
    ledtVlasnik_->setObjectName(QStringLiteral("ledtVlasnik"));
    ledtVlasnik_->setMaxLength(MaxOwnerLength);
    lblPrezimeIme_->setBuddy(ledtVlasnik_);
    btnDeleteOwner_ = newClearButton("btnDeleteOwner",
                                     QStringLiteral("Izbrisi tekst za Vlasnika kljuca"), &dialog);

    // Says why a key held at the reader does not come into the fields; its room is kept, so
    // that the fields do not move when it shows.
    lblMasterAtReader_ = newLabel("lblMasterAtReader", MasterAtReaderText, &dialog);
    QSizePolicy keepRoom = lblMasterAtReader_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    lblMasterAtReader_->setSizePolicy(keepRoom);
    lblMasterAtReader_->hide();

    tmrAutoKey_ = new QTimer(this);
    tmrAutoKey_->setObjectName(QStringLiteral("tmrAutoKey"));
    tmrAutoKey_->setInterval(PollInterval);
}

void KeyOwnerFields::connectControls()
{
    // The owner field is left out, so its key presses are not filtered here.
    for (QWidget* field : {static_cast<QWidget*>(ledtCRC_), static_cast<QWidget*>(ledtSerial_),
                           static_cast<QWidget*>(ledtFW_), static_cast<QWidget*>(sedtGrupa_)})
        field->installEventFilter(this);
    advanceWhenFull(ledtCRC_, KeyIdCrcLength, ledtSerial_);
    advanceWhenFull(ledtSerial_, KeyIdSerialLength, ledtFW_);
    advanceWhenFull(ledtFW_, KeyIdFamilyLength, sedtGrupa_);
    // Empty parts never count as full, so clearing the identifier does not move the focus through
    // advanceWhenFull.
    connect(btnDeleteID_, &QToolButton::clicked, this, [this] { showKeyId({}); });
    connect(btnDeleteGroup_, &QToolButton::clicked, this, [this] { sedtGrupa_->setValue(0); });
    connect(btnDeleteOwner_, &QToolButton::clicked, ledtVlasnik_, &QLineEdit::clear);
    connect(bbtnIDhelp_, &QToolButton::clicked, this, [this] {
        if (picture_)
            picture_->showCentredOn(&dialog_);
    });
}

int KeyOwnerFields::addRows(QGridLayout& grid, int row)
{
    // The parts and dashes share one grid cell, which keeps them close together whatever the width
    // of the owner field below; the stretch holds them to the left.
    auto* identifier = new QHBoxLayout;
    identifier->setSpacing(2);
    for (QWidget* part : {static_cast<QWidget*>(ledtCRC_), static_cast<QWidget*>(ledtCrta1_),
                          static_cast<QWidget*>(ledtSerial_), static_cast<QWidget*>(ledtCrta2_),
                          static_cast<QWidget*>(ledtFW_)})
        identifier->addWidget(part);
    identifier->addSpacing(6);
    identifier->addWidget(bbtnIDhelp_);
    identifier->addStretch();

    grid.addWidget(lblID_, row, 0);
    grid.addLayout(identifier, row, 1);
    grid.addWidget(btnDeleteID_, row, 2);
    grid.addWidget(lblGrupa_, row + 1, 0);
    grid.addWidget(sedtGrupa_, row + 1, 1, Qt::AlignLeft);
    grid.addWidget(btnDeleteGroup_, row + 1, 2);
    grid.addWidget(lblPrezimeIme_, row + 2, 0);
    grid.addWidget(ledtVlasnik_, row + 2, 1);
    grid.addWidget(btnDeleteOwner_, row + 2, 2);
    return row + 3;
}

void KeyOwnerFields::addMasterLine(QGridLayout& grid, int row)
{
    // Spans columns 1 to 3, so that a long text need not widen the column of the fields.
    grid.addWidget(lblMasterAtReader_, row, 1, 1, 3);
}

QList<QWidget*> KeyOwnerFields::fields() const
{
    // This order is also the tab order of the dialog.
    return {ledtCRC_, ledtSerial_, ledtFW_, sedtGrupa_, ledtVlasnik_};
}

QList<QWidget*> KeyOwnerFields::buttons() const
{
    return {bbtnIDhelp_, btnDeleteID_, btnDeleteGroup_, btnDeleteOwner_};
}

KeyIdParts KeyOwnerFields::shownKeyId() const
{
    return {ledtCRC_->text(), ledtSerial_->text(), ledtFW_->text()};
}

void KeyOwnerFields::showKeyId(const KeyIdParts& parts)
{
    // Each part that becomes full moves the focus on, so a caller showing a key must set the focus
    // after this call, not before.
    ledtCRC_->setText(parts.crc);
    ledtSerial_->setText(parts.serial);
    ledtFW_->setText(parts.family);
}

int KeyOwnerFields::apartmentNumber()
{
    // Takes over typed text that the spin box has not yet turned into its value; without it
    // value() could still give the old number. This is why the method is not const.
    sedtGrupa_->interpretText();
    return sedtGrupa_->value();
}

QString KeyOwnerFields::owner() const
{
    // Converted on every read, so the text that is checked is also the text that is stored.
    return SerbianLatin(ledtVlasnik_->text());
}

void KeyOwnerFields::showLockedKey(const QString& keyId, int apartment, const QString& owner)
{
    // Upper case is applied before the split, so the parts show capitals however the table holds
    // the identifier.
    showKeyId(KeyIdPartsOfText(keyId.toUpper()));
    sedtGrupa_->setValue(apartment);
    ledtVlasnik_->setText(owner);
    // The clear button is locked with the parts, as its click would empty them. Help stays
    // available.
    for (QWidget* control : {static_cast<QWidget*>(ledtCRC_), static_cast<QWidget*>(ledtCrta1_),
                             static_cast<QWidget*>(ledtSerial_), static_cast<QWidget*>(ledtCrta2_),
                             static_cast<QWidget*>(ledtFW_), static_cast<QWidget*>(btnDeleteID_)})
        control->setEnabled(false);
    // As after the identifier of a new key: the apartment's whole value is selected.
    advanceTo(sedtGrupa_);
    // Filling the identifier may already have brought the focus here, and setting it again sends
    // no focus event, so the text is selected explicitly.
    sedtGrupa_->selectAll();
}

void KeyOwnerFields::refuse(const KeyOwnerRefusal& refusal)
{
    feedback_.show(refusal.box, refusal.message);
    if (refusal.focus == KeyOwnerFocus::Identifier)
        ledtCRC_->setFocus();
    else
        ledtVlasnik_->setFocus();
}

void KeyOwnerFields::startPolling()
{
    // The flag is never reset, so a dialog shown again, say after being minimised, does not revive
    // a poll that has been stopped or has failed.
    if (!pollStarted_) {
        pollStarted_ = true;
        tmrAutoKey_->start();
    }
}

void KeyOwnerFields::stopPolling()
{
    tmrAutoKey_->stop();
}

void KeyOwnerFields::pollReader()
{
    // Stopped during the step, so the interval runs from the end of one poll to the start of the
    // next and ticks cannot overlap, however long the reader takes.
    tmrAutoKey_->stop();
    const ReaderPoll::Result result = poll_.tick(shownKeyId());
    // Set on every poll, so the line disappears with the first result other than a master key.
    lblMasterAtReader_->setVisible(result == ReaderPoll::Result::MasterKey);
    if (result == ReaderPoll::Result::NewKey) {
        showKeyId(poll_.key());
        // Set after the parts are filled, whose own focus moves would otherwise decide where
        // typing goes on.
        advanceTo(sedtGrupa_);
        feedback_.beep();
    }
    // After a failure the timer stays stopped, and startPolling does not start it a second time.
    if (result != ReaderPoll::Result::Failed)
        tmrAutoKey_->start();
}

bool KeyOwnerFields::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return filterKeyPress(watched, static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

// Returning true swallows the press; returning false lets the field handle it as usual.
bool KeyOwnerFields::filterKeyPress(QObject* field, QKeyEvent* event)
{
    const std::optional<QChar> typed = typedCharacter(*event);
    if (!typed)
        return false;
    const std::optional<QChar> entered = FilterKeyChar(fieldKind(field), *typed);
    if (!entered) {
        feedback_.beep();
        return true;
    }
    // An accepted press goes on as the original event, so Backspace and the clipboard shortcuts do
    // their work in the field instead of being inserted as control characters.
    if (*entered == *typed)
        return false;
    // insert() replaces the selection and keeps to the maximum length as typing does, and its
    // textChanged still moves the focus on from a full part.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->insert(QString(*entered));
    return true;
}

KeyEntryField KeyOwnerFields::fieldKind(const QObject* field) const
{
    // The three parts share one kind and therefore one set of filter rules.
    if (field == ledtCRC_ || field == ledtSerial_ || field == ledtFW_)
        return KeyEntryField::Identifier;
    if (field == sedtGrupa_)
        return KeyEntryField::Apartment;
    return KeyEntryField::Other;
}

#include "gui/sim/ControlPanel.h"

#include "device/Commands.h"
#include "sim/DemoDevice.h"
#include "sim/SecondOperator.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace sim {

namespace {

constexpr int MaxPasswordLength = 31;
constexpr int UploadFrameCount = 640;

QString accessText(int state)
{
    switch (state) {
    case AccessState::PasswordExpected:
        return QStringLiteral("0 - password expected");
    case AccessState::MasterKeyExpected:
        return QStringLiteral("1 - master key expected");
    default:
        return QStringLiteral("%1 - authorised").arg(state);
    }
}

// The owner name of a slot, as its Windows-1250 bytes hold it.
QString ownerName(const OwnerRecord& record)
{
    const int length = std::min<int>(record[0], 30);
    QStringDecoder decoder("windows-1250");
    return decoder.decode(QByteArray(reinterpret_cast<const char*>(record.data() + 1), length));
}

// The device keeps texts as the low 8 bits of each character's code.
QByteArray deviceBytes(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text)
        bytes += char(c.unicode() & 0xFF);
    return bytes;
}

QString uploadFaultText(const std::optional<Device::UploadFault>& fault)
{
    if (!fault)
        return QStringLiteral("No fault armed");
    return (fault->kind == Device::UploadFault::Kind::Unplug
                ? QStringLiteral("Armed: unplug at frame %1")
                : QStringLiteral("Armed: answer frame %1 wrongly"))
        .arg(fault->frame);
}

QLabel* valueLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ControlPanel::ControlPanel(DemoBuilding& building, QWidget* parent)
    : QWidget(parent, Qt::Window), building_(building)
{
    setObjectName(QStringLiteral("ControlPanel"));
    setWindowTitle(QStringLiteral("Simulated ZELVO-40DX"));
    // Closing the main window ends the demo, whether this panel is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The groups scroll, so that every control can be reached on a screen lower than the
    // panel, as a laptop at 144 DPI is.
    auto* content = new QWidget;
    auto* state = new QGroupBox(QStringLiteral("Device"), content);
    auto* stateForm = new QFormLayout(state);
    cbxPluggedEntrance = new QComboBox(state);
    for (int entrance = 0; entrance < building_.count(); ++entrance)
        cbxPluggedEntrance->addItem(DemoBuilding::entranceNames()[entrance]);
    cbxPluggedEntrance->setCurrentIndex(building_.pluggedIndex());
    stateForm->addRow(QStringLiteral("At the USB port:"), cbxPluggedEntrance);
    const auto addRow = [&](const QString& label, QLabel*& value) {
        value = valueLabel(state);
        stateForm->addRow(label, value);
    };
    addRow(QStringLiteral("USB:"), lblPlugged);
    addRow(QStringLiteral("Access state:"), lblAccess);
    addRow(QStringLiteral("Password:"), lblPassword);
    addRow(QStringLiteral("Identification:"), lblIdentification);
    addRow(QStringLiteral("Master keys:"), lblMasters);
    addRow(QStringLiteral("Keys in memory:"), lblKeys);
    addRow(QStringLiteral("At the reader:"), lblReader);
    btnPlug = new QPushButton(state);
    stateForm->addRow(btnPlug);

    auto* reader = new QGroupBox(QStringLiteral("Reader"), content);
    auto* readerLayout = new QVBoxLayout(reader);
    cbxReaderKey = new QComboBox(reader);
    cbxReaderKey->setEditable(true);
    cbxReaderKey->setAccessibleName(QStringLiteral("Key to hold at the reader"));
    cbxReaderKey->setToolTip(QStringLiteral("A key of the device, or any identifier typed as "
                                            "CC-SSSSSSSSSSSS-FF"));
    lblReaderKeyMeaning = valueLabel(reader);
    btnHoldKey = new QPushButton(QStringLiteral("Hold at the reader"), reader);
    btnTakeKey = new QPushButton(QStringLiteral("Take it away"), reader);
    auto* readerButtons = new QHBoxLayout;
    readerButtons->addWidget(btnHoldKey);
    readerButtons->addWidget(btnTakeKey);
    readerLayout->addWidget(cbxReaderKey);
    readerLayout->addWidget(lblReaderKeyMeaning);
    readerLayout->addLayout(readerButtons);

    auto* access = new QGroupBox(QStringLiteral("Access"), content);
    auto* accessLayout = new QVBoxLayout(access);
    ledtPassword = new QLineEdit(access);
    ledtPassword->setEchoMode(QLineEdit::Password);
    ledtPassword->setMaxLength(MaxPasswordLength);
    ledtPassword->setPlaceholderText(QStringLiteral("New password"));
    ledtPassword->setAccessibleName(QStringLiteral("New password"));
    btnSetPassword = new QPushButton(QStringLiteral("Set password"), access);
    btnClearPassword = new QPushButton(QStringLiteral("Clear password"), access);
    btnDropAuthorisation = new QPushButton(QStringLiteral("Drop the authorisation"), access);
    auto* passwordButtons = new QHBoxLayout;
    passwordButtons->addWidget(btnSetPassword);
    passwordButtons->addWidget(btnClearPassword);
    accessLayout->addWidget(ledtPassword);
    accessLayout->addLayout(passwordButtons);
    accessLayout->addWidget(btnDropAuthorisation);

    auto* upload = new QGroupBox(QStringLiteral("Next upload"), content);
    auto* uploadLayout = new QVBoxLayout(upload);
    cbxUploadFault = new QComboBox(upload);
    cbxUploadFault->addItem(QStringLiteral("Unplug at frame"),
                            int(Device::UploadFault::Kind::Unplug));
    cbxUploadFault->addItem(QStringLiteral("Answer frame wrongly"),
                            int(Device::UploadFault::Kind::WrongAnswer));
    cbxUploadFault->setAccessibleName(QStringLiteral("Upload fault"));
    sedtFaultFrame = new QSpinBox(upload);
    sedtFaultFrame->setRange(1, UploadFrameCount);
    sedtFaultFrame->setValue(UploadFrameCount / 2);
    sedtFaultFrame->setAccessibleName(QStringLiteral("Frame of the upload"));
    sedtFaultFrame->setToolTip(QStringLiteral(
        "Frames 1 to 640: ten per key block. A frame that awaits no answer is answered wrongly "
        "at the confirmation that follows it."));
    auto* faultRow = new QHBoxLayout;
    faultRow->addWidget(cbxUploadFault, 1);
    faultRow->addWidget(sedtFaultFrame);
    btnArmFault = new QPushButton(QStringLiteral("Arm"), upload);
    btnDisarmFault = new QPushButton(QStringLiteral("Disarm"), upload);
    auto* faultButtons = new QHBoxLayout;
    faultButtons->addWidget(btnArmFault);
    faultButtons->addWidget(btnDisarmFault);
    lblUploadFault = valueLabel(upload);
    uploadLayout->addLayout(faultRow);
    uploadLayout->addLayout(faultButtons);
    uploadLayout->addWidget(lblUploadFault);

    lblNotice = valueLabel(content);
    lblNotice->setWordWrap(true);
    lblNotice->setStyleSheet(QStringLiteral("color: #a00000"));

    auto* layout = new QVBoxLayout(content);
    groups_ = layout;
    layout->addWidget(state);
    layout->addWidget(reader);
    layout->addWidget(access);
    layout->addWidget(upload);
    layout->addWidget(lblNotice);
    layout->addStretch();
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrControlPanel"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll_);

    cbxPluggedEntrance->setObjectName(QStringLiteral("cbxPluggedEntrance"));
    btnPlug->setObjectName(QStringLiteral("btnPlug"));
    cbxReaderKey->setObjectName(QStringLiteral("cbxReaderKey"));
    btnHoldKey->setObjectName(QStringLiteral("btnHoldKey"));
    btnTakeKey->setObjectName(QStringLiteral("btnTakeKey"));
    ledtPassword->setObjectName(QStringLiteral("ledtPassword"));
    btnSetPassword->setObjectName(QStringLiteral("btnSetPassword"));
    btnClearPassword->setObjectName(QStringLiteral("btnClearPassword"));
    btnDropAuthorisation->setObjectName(QStringLiteral("btnDropAuthorisation"));
    lblAccess->setObjectName(QStringLiteral("lblAccess"));
    lblReaderKeyMeaning->setObjectName(QStringLiteral("lblReaderKeyMeaning"));
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    cbxUploadFault->setObjectName(QStringLiteral("cbxUploadFault"));
    sedtFaultFrame->setObjectName(QStringLiteral("sedtFaultFrame"));
    btnArmFault->setObjectName(QStringLiteral("btnArmFault"));
    btnDisarmFault->setObjectName(QStringLiteral("btnDisarmFault"));
    lblUploadFault->setObjectName(QStringLiteral("lblUploadFault"));

    connect(cbxPluggedEntrance, &QComboBox::currentIndexChanged, this,
            &ControlPanel::cbxPluggedEntranceChange);
    connect(btnPlug, &QPushButton::clicked, this, &ControlPanel::btnPlugClick);
    connect(btnHoldKey, &QPushButton::clicked, this, &ControlPanel::btnHoldKeyClick);
    connect(btnTakeKey, &QPushButton::clicked, this, &ControlPanel::btnTakeKeyClick);
    connect(btnSetPassword, &QPushButton::clicked, this, &ControlPanel::btnSetPasswordClick);
    connect(btnClearPassword, &QPushButton::clicked, this, &ControlPanel::btnClearPasswordClick);
    connect(btnDropAuthorisation, &QPushButton::clicked, this,
            &ControlPanel::btnDropAuthorisationClick);
    connect(btnArmFault, &QPushButton::clicked, this, &ControlPanel::btnArmFaultClick);
    connect(btnDisarmFault, &QPushButton::clicked, this, &ControlPanel::btnDisarmFaultClick);
    connect(cbxReaderKey, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        lblReaderKeyMeaning->setText(readerKeyDescription(text));
    });
    connect(&building_, &DemoBuilding::changed, this, &ControlPanel::refresh);

    refresh();
}

QSize ControlPanel::sizeHint() const
{
    // The notice wraps, so the groups' height depends on their width.
    const QWidget* groups = scroll_->widget();
    QSize size = groups->sizeHint().expandedTo(groups->minimumSizeHint());
    if (groups->hasHeightForWidth())
        size.setHeight(qMax(size.height(), groups->heightForWidth(size.width())));
    return size;
}

QString ControlPanel::readerKeyDescription(const QString& keyId) const
{
    const auto rom = KeyIdToRom(keyId.trimmed());
    if (!rom)
        return QStringLiteral("Not a key identifier (CC-SSSSSSSSSSSS-FF)");
    const Device& device = demo().device();
    for (int m = 0; m < 3; ++m) {
        if (device.masters[m] == *rom && !Device::isEmptyRom(*rom))
            return QStringLiteral("Master key %1").arg(m + 1);
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (device.keys[slot] == *rom && !Device::isEmptyRom(*rom))
            return QStringLiteral("Key in slot %1: %2")
                .arg(slot)
                .arg(ownerName(device.owners[slot]));
    }
    return QStringLiteral("A key the device does not know");
}

void ControlPanel::fillReaderKeys()
{
    const Device& device = demo().device();
    const QString typed = cbxReaderKey->currentText();
    const QSignalBlocker quiet(cbxReaderKey);
    cbxReaderKey->clear();
    for (const RomCode& master : device.masters) {
        if (!Device::isEmptyRom(master))
            cbxReaderKey->addItem(KeyIdFromRom(master));
    }
    for (const RomCode& key : device.keys) {
        if (!Device::isEmptyRom(key))
            cbxReaderKey->addItem(KeyIdFromRom(key));
    }
    if (!typed.isEmpty())
        cbxReaderKey->setCurrentText(typed);
}

void ControlPanel::refresh()
{
    const Device& device = demo().device();
    fillReaderKeys();
    lblPlugged->setText(device.plugged ? QStringLiteral("plugged in")
                                       : QStringLiteral("unplugged"));
    btnPlug->setText(device.plugged ? QStringLiteral("Unplug") : QStringLiteral("Plug in"));
    lblAccess->setText(accessText(device.accessState()));
    lblPassword->setText(device.password.isEmpty() ? QStringLiteral("none")
                                                   : QStringLiteral("set"));
    lblIdentification->setText(device.identification.isEmpty()
                                   ? QStringLiteral("(empty)")
                                   : QString::fromLatin1(device.identification));
    QStringList masters;
    for (int m = 0; m < 3; ++m) {
        if (!Device::isEmptyRom(device.masters[m]))
            masters << QStringLiteral("%1: %2").arg(m + 1).arg(KeyIdFromRom(device.masters[m]));
    }
    lblMasters->setText(masters.isEmpty() ? QStringLiteral("none") : masters.join(u'\n'));
    lblKeys->setText(QString::number(
        std::count_if(device.keys.begin(), device.keys.end(),
                      [](const RomCode& key) { return !Device::isEmptyRom(key); })));
    lblReader->setText(device.readerKey ? KeyIdFromRom(*device.readerKey)
                                        : QStringLiteral("no key"));
    lblReaderKeyMeaning->setText(readerKeyDescription(cbxReaderKey->currentText()));
    lblUploadFault->setText(uploadFaultText(device.armedUploadFault));
    btnDisarmFault->setEnabled(device.armedUploadFault.has_value());
    lblNotice->setText(demo().notice());
    lblNotice->setVisible(!demo().notice().isEmpty());
}

void ControlPanel::changedByPanel()
{
    demo().sync();
    refresh();
}

DemoDevice& ControlPanel::demo() const
{
    return building_.plugged();
}

void ControlPanel::cbxPluggedEntranceChange(int index)
{
    building_.plugIn(index);
    refresh();
}

void ControlPanel::btnPlugClick()
{
    Device& device = demo().device();
    if (device.plugged)
        device.unplug();
    else
        device.plug();
    changedByPanel();
}

void ControlPanel::btnHoldKeyClick()
{
    const auto rom = KeyIdToRom(cbxReaderKey->currentText().trimmed());
    if (!rom) {
        lblReaderKeyMeaning->setText(readerKeyDescription(cbxReaderKey->currentText()));
        return;
    }
    demo().device().holdAtReader(rom);
    changedByPanel();
}

void ControlPanel::btnTakeKeyClick()
{
    demo().device().holdAtReader(std::nullopt);
    changedByPanel();
}

void ControlPanel::btnSetPasswordClick()
{
    if (ledtPassword->text().isEmpty())
        return;
    demo().device().password = deviceBytes(ledtPassword->text());
    ledtPassword->clear();
    changedByPanel();
}

void ControlPanel::btnClearPasswordClick()
{
    demo().device().password.clear();
    changedByPanel();
}

void ControlPanel::btnDropAuthorisationClick()
{
    demo().device().authorised = false;
    changedByPanel();
}

void ControlPanel::btnArmFaultClick()
{
    demo().device().armedUploadFault = Device::UploadFault{
        Device::UploadFault::Kind(cbxUploadFault->currentData().toInt()), sedtFaultFrame->value()};
    changedByPanel();
}

void ControlPanel::btnDisarmFaultClick()
{
    demo().device().armedUploadFault.reset();
    changedByPanel();
}

void ControlPanel::addOtherOperator(const OtherOperator& other)
{
    other_ = other;
    auto* group = new QGroupBox(QStringLiteral("Drugi operater"), groups_->parentWidget());
    group->setObjectName(QStringLiteral("grpOtherOperator"));
    auto* btnOtherChange = new QPushButton(QStringLiteral("Izmeni registar"), group);
    btnOtherChange->setObjectName(QStringLiteral("btnOtherChange"));
    auto* btnOtherConflict = new QPushButton(QStringLiteral("Sukob na izabranom vlasniku"), group);
    btnOtherConflict->setObjectName(QStringLiteral("btnOtherConflict"));
    lblOtherOperator = valueLabel(group);
    lblOtherOperator->setObjectName(QStringLiteral("lblOtherOperator"));
    lblOtherOperator->setWordWrap(true);
    lblOtherOperator->setText(QStringLiteral("Kancelarija: %1").arg(other.other->officePath()));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(btnOtherChange);
    layout->addWidget(btnOtherConflict);
    layout->addWidget(lblOtherOperator);
    groups_->insertWidget(groups_->indexOf(lblNotice), group);
    connect(btnOtherChange, &QPushButton::clicked, this, &ControlPanel::btnOtherChangeClick);
    connect(btnOtherConflict, &QPushButton::clicked, this, &ControlPanel::btnOtherConflictClick);
}

void ControlPanel::btnOtherChangeClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lblOtherOperator->setText(other_.other->changeRegister());
    QApplication::restoreOverrideCursor();
    other_.syncNow();
}

void ControlPanel::btnOtherConflictClick()
{
    const QString keyId = other_.selectedKeyId();
    if (keyId.isEmpty()) {
        lblOtherOperator->setText(QStringLiteral(
            "Izaberite vlasnika u prozoru registra zgrade (Zgrada → Registar zgrade)."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lblOtherOperator->setText(other_.other->renameOwner(keyId));
    QApplication::restoreOverrideCursor();
    other_.changeHere(keyId);
}

} // namespace sim

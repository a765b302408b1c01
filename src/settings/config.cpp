#include "settings/config.h"

#include "common/SpinField.h"
#include "device/DeviceSession.h"
#include "device/SummaryTree.h"
#include "settings/SettingsOperations.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// These are the button ids in the group and must agree with the index that ControlsForMode() gives
// and ModeFromControls() expects.
constexpr int OnOffIndex = 0;
constexpr int ImpulseIndex = 1;

struct FieldLook
{
    DurationField field;
    const char* suffix;
    const char* label;
};
// The order sets the columns from left to right. Each entry names its field, and the spin field is
// stored under that DurationField, which showTimeGroup() relies on.
constexpr FieldLook FieldLooks[DurationFieldCount] = {
    {DurationField::Days, "Days", "dana"},          {DurationField::Hours, "Hours", "sati"},
    {DurationField::Minutes, "Min", "minuta"},      {DurationField::Seconds, "Sec", "sekundi"},
    {DurationField::Tenths, "Sec01", "x 0,100sec"},
};

} // namespace

TfrmConfigForm::TfrmConfigForm(Link& link, Feedback& feedback, DeviceSession& session,
                               SummaryTree& tree, QWidget* mainWindow)
    : DeviceDialog(link, feedback, mainWindow, QStringLiteral("Podesavanja uredjaja:")),
      session_(session), tree_(tree)
{
    rgrpNacinRada = new QGroupBox(QStringLiteral("Nacin rada uredjaja:"), this);
    rgrpNacinRada->setObjectName(QStringLiteral("rgrpNacinRada"));
    modeButtons_ = new QButtonGroup(this);
    auto* modeLayout = new QHBoxLayout(rgrpNacinRada);
    const QString modeItems[] = {QStringLiteral("Ukljuci/ Iskljuci "), QStringLiteral("Impulsni")};
    for (int index : {OnOffIndex, ImpulseIndex}) {
        auto* item = new QRadioButton(modeItems[index], rgrpNacinRada);
        modeButtons_->addButton(item, index);
        modeLayout->addWidget(item, 1);
    }

    gbxVUB = buildTimeGroup(lockOn_, &TfrmConfigForm::sedtLT_DaysChange, QStringLiteral("gbxVUB"),
                            QStringLiteral("sedtLT_"),
                            {QStringLiteral("Podesite vreme ukljucenosti brave:"),
                             QStringLiteral("(0,2 sekunde do 15 dana)"),
                             QStringLiteral("Vreme ukljucenosti")});
    cbxEnableCancel =
        new QCheckBox(QStringLiteral("Dozvoli mogucnost iskljucivanja pre kraja impulsa"), gbxVUB);
    cbxEnableCancel->setObjectName(QStringLiteral("cbxEnableCancel"));
    gbxVUB->layout()->addWidget(cbxEnableCancel);
    // The dialog keeps its size while the lock-on group is hidden.
    QSizePolicy policy = gbxVUB->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    gbxVUB->setSizePolicy(policy);

    gbxPPCK = buildTimeGroup(
        pause_, &TfrmConfigForm::sedtLP_DaysChange, QStringLiteral("gbxPPCK"),
        QStringLiteral("sedtLP_"),
        {QStringLiteral("Podesite minimalnu vreme izmedju dva citanja kljuca (zastitna pauza):"),
         QStringLiteral("(1,0 sekunda do 15 dana)"), QStringLiteral("Zastitna pauza")});

    const ButtonRow buttons =
        addButtonRow(QStringLiteral("Upisi u uredjaj"), QStringLiteral("btnConfOK"),
                     QStringLiteral("btnConfCancel"));
    btnConfOK = buttons.accept;
    btnConfCancel = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgrpNacinRada);
    layout->addWidget(gbxVUB);
    layout->addWidget(gbxPPCK);
    layout->addLayout(buttons.layout);

    connect(modeButtons_, &QButtonGroup::idToggled, this, &TfrmConfigForm::rgrpNacinRadaClick);
    connect(btnConfOK, &QPushButton::clicked, this, &TfrmConfigForm::btnConfOKClick);
    connect(btnConfCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

QGroupBox* TfrmConfigForm::buildTimeGroup(TimeGroup& group, FieldChange change, const QString& name,
                                          const QString& prefix, const GroupTexts& texts)
{
    auto* box = new QGroupBox(texts.title, this);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(texts.hint, box));
    auto* grid = new QGridLayout;
    for (int column = 0; column < DurationFieldCount; ++column) {
        const FieldLook& look = FieldLooks[column];
        auto* field =
            new SpinField(DurationFieldMaximum(look.field), DurationFieldDigits(look.field), box);
        field->setObjectName(prefix + QLatin1String(look.suffix));
        auto* label = new QLabel(QLatin1String(look.label), box);
        label->setBuddy(field);
        // Both groups have the same units: a screen reader tells the fields apart by the group.
        field->setAccessibleName(QStringLiteral("%1: %2").arg(texts.name, label->text()));
        grid->addWidget(label, 0, column);
        grid->addWidget(field, 1, column);
        group.fields[static_cast<int>(look.field)] = field;
        connect(field, &QSpinBox::valueChanged, this,
                [this, change, f = look.field](int value) { (this->*change)(f, value); });
    }
    layout->addLayout(grid);
    return box;
}

void TfrmConfigForm::FormCreate()
{
    const OperatingSettings& settings = session_.Settings;
    const ModeControls controls = ControlsForMode(settings.Mode);
    // For the on/off mode there is no value, and the check box keeps its initial unchecked state.
    if (controls.cancellable)
        cbxEnableCancel->setChecked(*controls.cancellable);
    modeButtons_->button(controls.index)->setChecked(true);
    rgrpNacinRadaClick();
    // The rules already run while filling: a stored lock-on time of 1 tenth appears as 0.2 s. It
    // reaches the device only when the operator writes the settings.
    lockOn_.rules.fill(settings.LockOnTime);
    showTimeGroup(lockOn_);
    pause_.rules.fill(settings.ProtectivePause);
    showTimeGroup(pause_);
}

void TfrmConfigForm::rgrpNacinRadaClick()
{
    // Hiding does not clear the group; its time is still written with the on/off mode.
    gbxVUB->setVisible(modeButtons_->checkedId() == ImpulseIndex);
}

void TfrmConfigForm::sedtLT_DaysChange(DurationField field, int value)
{
    // Example: with 1.0 s set, changing the seconds to 0 makes the rules raise the tenths to 2,
    // and the next call shows that in the tenths field.
    lockOn_.rules.set(field, value);
    showTimeGroup(lockOn_);
}

void TfrmConfigForm::sedtLP_DaysChange(DurationField field, int value)
{
    pause_.rules.set(field, value);
    showTimeGroup(pause_);
}

void TfrmConfigForm::showTimeGroup(TimeGroup& group)
{
    for (int i = 0; i < DurationFieldCount; ++i) {
        SpinField* field = group.fields[i];
        const int value = group.rules.value(static_cast<DurationField>(i));
        // A field whose value is already right keeps its text, also while it is being typed.
        if (field->value() != value) {
            // Without the blocker, setValue() would call the change handler and enter this method
            // again in the middle of the loop.
            const QSignalBlocker blocker(field);
            field->setValue(value);
        }
    }
}

void TfrmConfigForm::bringIntoRange(TimeGroup& group)
{
    // Turns text still being typed into a value. A changed value signals valueChanged, so the
    // rules run on it as on any other edit.
    for (SpinField* field : group.fields)
        field->interpretText();
}

void TfrmConfigForm::btnConfOKClick()
{
    OperatingSettings settings;
    settings.Mode = ModeFromControls(modeButtons_->checkedId(), cbxEnableCancel->isChecked());
    // Both groups must take in pending text before tenths() is read below, or the last typed
    // digits could be missing.
    bringIntoRange(lockOn_);
    bringIntoRange(pause_);
    settings.LockOnTime = lockOn_.rules.tenths();
    settings.ProtectivePause = pause_.rules.tenths();
    if (WriteOperatingSettings(link(), settings)) {
        session_.Settings = settings;
        tree_.showSettings(settings);
    }
    // Closes after a failed write too; the session and the tree then still hold the earlier
    // settings.
    accept();
}

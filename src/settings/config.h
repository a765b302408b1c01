#pragma once

#include "device/DeviceDialog.h"
#include "settings/Durations.h"

#include <array>

struct DeviceSession;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class SpinField;
class SummaryTree;

// The operating settings dialog: lock mode, lock-on time and protective pause.
class TfrmConfigForm : public DeviceDialog
{
    Q_OBJECT

public:
    TfrmConfigForm(Link& link, Feedback& feedback, DeviceSession& session, SummaryTree& tree,
                   QWidget* mainWindow);

private:
    // One group of five time fields and the rules that hold between them.
    struct TimeGroup
    {
        explicit TimeGroup(DurationGroup::Kind kind) : rules(kind) {}
        DurationGroup rules;
        std::array<SpinField*, DurationFieldCount> fields{};
    };

    using FieldChange = void (TfrmConfigForm::*)(DurationField field, int value);
    // A time group's title, its range under it, and its name before each field's for a
    // screen reader ("Vreme ukljucenosti: dana").
    struct GroupTexts
    {
        QString title;
        QString hint;
        QString name;
    };
    QGroupBox* buildTimeGroup(TimeGroup& group, FieldChange change, const QString& name,
                              const QString& prefix, const GroupTexts& texts);
    void FormCreate();
    void rgrpNacinRadaClick();
    void sedtLT_DaysChange(DurationField field, int value);
    void sedtLP_DaysChange(DurationField field, int value);
    void btnConfOKClick();

    // Shows the group's values in its fields without running the rules a second time.
    static void showTimeGroup(TimeGroup& group);
    static void bringIntoRange(TimeGroup& group);

    DeviceSession& session_;
    SummaryTree& tree_;
    TimeGroup lockOn_{DurationGroup::Kind::LockOn};
    TimeGroup pause_{DurationGroup::Kind::Pause};
    QGroupBox* rgrpNacinRada = nullptr;
    QButtonGroup* modeButtons_ = nullptr;
    QGroupBox* gbxVUB = nullptr;
    QGroupBox* gbxPPCK = nullptr;
    QCheckBox* cbxEnableCancel = nullptr;
    QPushButton* btnConfOK = nullptr;
    QPushButton* btnConfCancel = nullptr;
};

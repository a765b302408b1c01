#pragma once

#include <array>
#include <optional>

// The five fields a time of the operating settings is edited in, left to right on screen.
enum class DurationField : int
{
    Days = 0,
    Hours,
    Minutes,
    Seconds,
    Tenths,
};
constexpr int DurationFieldCount = 5;

// The five field values of a time, indexed by DurationField.
struct DurationFields
{
    std::array<int, DurationFieldCount> values{};

    int& operator[](DurationField field) { return values[static_cast<int>(field)]; }
    int operator[](DurationField field) const { return values[static_cast<int>(field)]; }
    bool operator==(const DurationFields&) const = default;
};

// The longest time either group can hold: exactly 15 days, in tenths of a second.
constexpr int LongestDuration = 12'960'000;
// The shortest lock-on time (0.2 s) and protective pause (1.0 s) a change can leave.
constexpr int ShortestLockOnTime = 2;
constexpr int ShortestProtectivePause = 10;

int DurationFieldMaximum(DurationField field);
// Digits a field's text can hold.
int DurationFieldDigits(DurationField field);

// A time in tenths of a second as days, hours, minutes, seconds and tenths.
DurationFields SplitDuration(int tenths);
int JoinDuration(const DurationFields& fields);

// One group of five fields with the rules that keep its time within its limits: never more
// than 15 days, never less than 0.2 s (lock-on time) or 1.0 s (protective pause).
class DurationGroup
{
public:
    enum class Kind
    {
        LockOn,
        Pause
    };

    explicit DurationGroup(Kind kind) : kind_(kind) {}

    // Sets one field, brought into its range first. A real change runs the rules, and so does
    // every change a rule makes, until both rules hold.
    void set(DurationField field, int value);
    // Fills the group from a stored time: seconds, minutes, hours, days, tenths, in this order.
    // A stored 0 changes no field and so runs no rule.
    void fill(int tenths);

    int value(DurationField field) const { return fields_[field]; }
    const DurationFields& fields() const { return fields_; }
    int tenths() const { return JoinDuration(fields_); }

private:
    void applyRules();
    bool shorterThanASecond() const;

    Kind kind_;
    DurationFields fields_;
};

// The operating mode and the two controls it is edited with: the radio group's index and the
// "cancel before the end of the impulse" check box.
struct ModeControls
{
    int index = 0;
    std::optional<bool> cancellable; // no value: the check box is left as it is
};
ModeControls ControlsForMode(int mode);
int ModeFromControls(int index, bool cancellable);

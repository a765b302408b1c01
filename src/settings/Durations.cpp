/*
 * Converts times between a count of tenths of a second and separate day, hour, minute, second and
 * tenth fields, and keeps an edited group of fields within its limits. A real change through set()
 * runs applyRules(), which corrects fields through set() again, so the two call each other until
 * nothing changes. The last two functions translate between the stored mode and its radio index
 * and check box.
 */
#include "settings/Durations.h"

#include "device/DeviceSession.h"

#include <algorithm>

namespace {

constexpr int TenthsPerSecond = 10;
constexpr int TenthsPerMinute = 600;
constexpr int TenthsPerHour = 36'000;
constexpr int TenthsPerDay = 864'000;
constexpr int MostDays = 15;

} // namespace

int DurationFieldMaximum(DurationField field)
{
    switch (field) {
    case DurationField::Days:
        return MostDays;
    case DurationField::Hours:
        return 23;
    case DurationField::Minutes:
    case DurationField::Seconds:
        return 59;
    case DurationField::Tenths:
        return 9;
    }
    return 0;
}

int DurationFieldDigits(DurationField field)
{
    return field == DurationField::Tenths ? 1 : 2;
}

DurationFields SplitDuration(int tenths)
{
    DurationFields fields;
    // Example: 36'615 tenths give 5 tenths, 1 second, 1 minute, 1 hour and 0 days.
    fields[DurationField::Tenths] = tenths % TenthsPerSecond;
    fields[DurationField::Seconds] = (tenths / TenthsPerSecond) % 60;
    fields[DurationField::Minutes] = (tenths / TenthsPerMinute) % 60;
    fields[DurationField::Hours] = (tenths / TenthsPerHour) % 24;
    // Days are not wrapped, so a longer time gives more than 15 here; set() clamps it.
    fields[DurationField::Days] = tenths / TenthsPerDay;
    return fields;
}

int JoinDuration(const DurationFields& fields)
{
    return fields[DurationField::Tenths] + TenthsPerSecond * fields[DurationField::Seconds] +
           TenthsPerMinute * fields[DurationField::Minutes] +
           TenthsPerHour * fields[DurationField::Hours] +
           TenthsPerDay * fields[DurationField::Days];
}

void DurationGroup::set(DurationField field, int value)
{
    value = std::clamp(value, 0, DurationFieldMaximum(field));
    if (fields_[field] == value)
        return;
    // Stored before the rules run, so a nested set() of the same value returns at once and the
    // recursion ends.
    fields_[field] = value;
    applyRules();
}

void DurationGroup::fill(int tenths)
{
    const DurationFields split = SplitDuration(tenths);
    // Tenths come last: for a pause of 12 tenths, setting them before the second would trigger the
    // minimum and leave 1.0 s instead of 1.2 s.
    for (DurationField field : {DurationField::Seconds, DurationField::Minutes,
                                DurationField::Hours, DurationField::Days, DurationField::Tenths})
        set(field, split[field]);
}

bool DurationGroup::shorterThanASecond() const
{
    return fields_[DurationField::Seconds] == 0 && fields_[DurationField::Minutes] == 0 &&
           fields_[DurationField::Hours] == 0 && fields_[DurationField::Days] == 0;
}

void DurationGroup::applyRules()
{
    if (fields_[DurationField::Days] == MostDays) {
        for (DurationField field : {DurationField::Tenths, DurationField::Seconds,
                                    DurationField::Minutes, DurationField::Hours})
            set(field, 0);
    }
    if (!shorterThanASecond())
        return;
    // A lock-on time of 0.1 s becomes 0.2 s; a pause of 0.5 s becomes 1.0 s.
    if (kind_ == Kind::LockOn) {
        if (fields_[DurationField::Tenths] < ShortestLockOnTime)
            set(DurationField::Tenths, ShortestLockOnTime);
    } else {
        set(DurationField::Tenths, 0);
        set(DurationField::Seconds, 1);
    }
}

ModeControls ControlsForMode(int mode)
{
    if (mode == OperatingSettings::OnOff)
        return {0, std::nullopt};
    return {1, mode != OperatingSettings::Impulse};
}

int ModeFromControls(int index, bool cancellable)
{
    // Any other index, also the -1 of a button group with nothing checked, means on/off.
    if (index != 1)
        return OperatingSettings::OnOff;
    return cancellable ? OperatingSettings::ImpulseCancellable : OperatingSettings::Impulse;
}

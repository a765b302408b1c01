/*
 * Sorts two password entries by the first check that fails: equality, then emptiness, then length,
 * then whether the device can store the characters.
 */
#include "settings/NewPassword.h"

#include "device/Commands.h"

NewPassword CheckNewPassword(const QString& entry1, const QString& entry2)
{
    if (entry1 != entry2)
        return NewPassword::Unequal;
    if (entry1.isEmpty())
        return NewPassword::Remove;
    if (entry1.size() < PasswordMinLength || entry1.size() > PasswordMaxLength)
        return NewPassword::WrongLength;
    return DeviceCanStore(entry1) ? NewPassword::Set : NewPassword::Unstorable;
}

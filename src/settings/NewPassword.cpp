#include "settings/NewPassword.h"

NewPassword CheckNewPassword(const QString& entry1, const QString& entry2)
{
    if (entry1 != entry2)
        return NewPassword::Unequal;
    if (entry1.isEmpty())
        return NewPassword::Remove;
    if (entry1.size() < PasswordMinLength || entry1.size() > PasswordMaxLength)
        return NewPassword::WrongLength;
    // The device keeps the low 8 bits of each character: "š" would become "a".
    for (const QChar character : entry1) {
        if (character.unicode() > 0xFF)
            return NewPassword::Unstorable;
    }
    return NewPassword::Set;
}

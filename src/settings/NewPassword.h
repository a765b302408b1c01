#pragma once

#include <QString>

constexpr int PasswordMinLength = 3;
constexpr int PasswordMaxLength = 31;

// What the two entries of the password dialog ask for.
enum class NewPassword
{
    Set,         // a password of valid length, typed twice alike
    Remove,      // both entries empty: password access is switched off
    Unequal,     // the entries differ (letter case counts)
    WrongLength, // 1 or 2 characters, or more than the device holds
    Unstorable   // a character the device cannot keep (beyond the 8-bit codes it stores)
};

NewPassword CheckNewPassword(const QString& entry1, const QString& entry2);

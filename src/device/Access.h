#pragma once

#include <QString>

class Link;

// Access to the device's contents is authorised by the device itself, by the access password
// or a master key held at its reader. The program keeps no flag of it and asks each time.

// The access state byte (0 password expected, 1 master key expected, 2+ authorised), or -1
// after a failure, which closes the link.
int ReadAccessState(Link& link);
// 1 accepted, 0 wrong (after a warning), -1 failure (the link is closed).
int SendPassword(Link& link, const QString& password);
// Link open in and out. State 0 pauses and offers the modeless prompt; state 1 warns.
bool AuthoriseAccess(Link& link);
// Opens the link, presents the password and closes the link.
bool AuthoriseByPassword(Link& link, const QString& password);
// True when the device is attached, answers and is authorised; the link is closed after it.
bool VerifyDeviceAccess(Link& link);
// The authorisation step of the connect: prompts for the password while the device expects
// one. True to continue, false to abandon.
bool RunConnectAuthorisation(Link& link);

inline const QString MasterKeyRequiredText = QStringLiteral(
    "Ucitavanje obustavljeno!\rPrislonite na citac MASTER kljuc zbog autorizacije pristupa!");
inline const QString WrongPasswordText = QStringLiteral("Netacna lozinka!");
// Shown when the device no longer grants access before a device dialog.
inline const QString DeviceGoneText = QStringLiteral("Uređaj je bio odspojen od računara!");

#pragma once

#include <QByteArray>

#include <memory>

class QAbstractFileIconProvider;

// The program speaks Serbian in Latin script, whatever script the desktop's Serbian locale has.

// A Serbian locale name in Latin script, as Qt's own locale data reads it ("sr_RS.UTF-8@latin"
// and "sr_RS.UTF-8" give "sr_Latn_RS.UTF-8"), the character set kept; another language's name
// as it is.
QByteArray SerbianLatinLocaleName(const QByteArray& name);

// Run first in main(), before anything reads a locale and before QApplication: the C library
// takes the desktop's locale, the variables Qt reads its system locale from name Serbian in
// Latin script where they name Serbian (the file dialog sizes its files in the system locale),
// and the default locale is Serbian in Latin script.
void UseSerbianLatinLocale();

// The file dialogs' type names in Latin script for the files the program offers (the desktop's
// type names for Serbian are Cyrillic); icons as the desktop has them.
std::unique_ptr<QAbstractFileIconProvider> NewLatinFileTypes();

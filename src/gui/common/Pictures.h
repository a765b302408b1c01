#pragma once

#include <QIcon>
#include <QString>

// The program's pictures, drawn from their SVG sources at build time in the sizes that the
// windows show them: reading a few small PNG files at start costs far less than loading the
// SVG engine and drawing every picture in every form it appears in.

// The tool bar picture of a command, by the command's name: 32 by 32 pixels, and 64 by 64 too
// where a screen has more than one device pixel to the pixel. Its files are read when it is
// first drawn or measured.
QIcon CommandPicture(const QString& command);

// The program icon, 16, 32, 64 and 128 pixels square.
QIcon ProgramIcon();

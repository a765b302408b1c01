#pragma once

#include <QSize>

class QToolBar;

// The tool bar's buttons: their size at the desktop's own font, and their pictures' size.
inline constexpr QSize ToolButtonSize(89, 52);
inline constexpr int ToolIconSize = 32;

// Fits every caption of the tool bar whole on its button, `buttonWidth` wide, also with a large
// desktop font, so that the bar never hides a button behind its overflow arrow: first on one
// line, with a font down to two thirds of the desktop's; then a caption too wide for that comes
// on two lines at the largest font that lets them fit, and the buttons grow as tall as two lines
// need. A caption fitted before is fitted anew, from its one line.
void FitToolBarCaptions(QToolBar& toolBar, int buttonWidth);

// On a screen narrower than the tool bar, such as a laptop's at a large scale, the buttons share
// the width there is, so that every one of them stays on the bar.
void FitToolBarToWidth(QToolBar& toolBar, int width);

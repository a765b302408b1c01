#pragma once

class QLayout;
class QWidget;

// Makes the window's layout at least as wide as its title bar needs to show the caption whole:
// the caption in the title bar's (bold) font, beside the window's icon and buttons. Call it
// after the caption and the layout are set.
void KeepCaptionWhole(QWidget& window, QLayout& layout);

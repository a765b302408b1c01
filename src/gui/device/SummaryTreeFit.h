#pragma once

#include <QStringList>

class QFontMetrics;
class QTreeWidget;

// The sixteen node texts of the widest summary a device can report: the model the program
// accepts, capacity and version of the most digits, an identification of 31 of the font's
// widest characters that the device can hold, three masters, the mode line of mode 2, times
// of the longest form (two-digit days) and a full key table.
QStringList WidestSummaryTexts(const QFontMetrics& metrics);

// Makes the summary tree wide enough for every node of the widest summary to show whole,
// never narrower than smallestWidth. When that would take more than largestWidth, the tree's
// font is made smaller instead. Call it while the tree is empty.
void FitSummaryTree(QTreeWidget& tree, int smallestWidth, int largestWidth);

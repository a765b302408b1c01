#pragma once

class QTableView;

// Sets the widths of a key grid's columns by position from the left, so that they follow the
// grid's width: key identifier, owner (what the others leave), apartment number, status.
void FitKeyGridColumns(QTableView& grid);

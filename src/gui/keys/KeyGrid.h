#pragma once

class QTableView;

// Sets the widths of a key grid's columns by position from the left: key identifier,
// apartment number and status keep their widths (wider where a large font needs it for the
// title or a whole identifier), and the owner takes what they leave of the grid's visible area
// (beside the row numbers and the vertical scroll bar), so that the columns never scroll
// sideways while the grid has room for the owner's smallest width.
void FitKeyGridColumns(QTableView& grid);

// Fits the columns again whenever the grid's visible area changes its size: also when the
// row numbers grow a digit or the vertical scroll bar comes or goes.
void KeepKeyGridColumnsFitted(QTableView& grid);

// Whatever selects a row of the grid (mouse, keyboard, a screen reader) also makes it the
// grid's current row, so that the commands act on the row the operator sees highlighted.
void MakeSelectedRowCurrent(QTableView& grid);

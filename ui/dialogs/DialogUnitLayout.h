// Dialog layouts given in dialog units, as the dialog resources give them: a
// horizontal unit is a quarter of the font's average character width, a vertical
// unit an eighth of its height, so a dialog keeps its proportions in any font.
#pragma once

class QWidget;

// Sizes the dialog's client area to w by h units.
void SizeInDialogUnits(QWidget* dialog, int w, int h);
// Places a child of the dialog at x, y with size w by h, in units of the dialog's font.
void PlaceInDialogUnits(QWidget* control, int x, int y, int w, int h);
// Widens, to the right, each shown label and check box of the dialog whose text would
// be cut: a check box's mark grows with the screen's resolution, and some texts are
// wider than their rectangle in any font. The resources leave room beside them.
void WidenToText(QWidget* dialog);

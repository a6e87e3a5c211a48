// Dialog layouts given in dialog units, as the dialog resources give them: a
// horizontal unit is a quarter of the font's average character width, a vertical
// unit an eighth of its height, so a dialog keeps its proportions in any font.
#pragma once

class QWidget;

// Sizes the dialog's client area to w by h units.
void SizeInDialogUnits(QWidget* dialog, int w, int h);
// Places a child of the dialog at x, y with size w by h, in units of the dialog's font.
void PlaceInDialogUnits(QWidget* control, int x, int y, int w, int h);

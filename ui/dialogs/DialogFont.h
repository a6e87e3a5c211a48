// The fonts of the dialogs and the lists, set in pixels so that the fixed pixel
// widths of columns, panes and controls hold their texts whatever the platform's
// font resolution. Interface thread only.
#pragma once

#include <QFont>
#include <QString>

// Eight points at the usual 96 dots per inch: the size the dialog resources name.
inline constexpr int kDialogFontPixels = 11;

// The family a dialog's resource template names; where the machine lacks it, a face
// of the same widths when one is installed, else the application's font.
QFont DialogFont(const QString& family, int pixelSize);
// The font of the dialogs and lists that name none of their own.
QFont InterfaceFont();

// The status bars' three icons, drawn by us at 16 by 16 pixels: a green arrow
// pointing up (a component up), a red arrow pointing down (down) and a clock face.
// Each is drawn once, on first use, and shared by every pane and every change.
// Interface thread only.
#pragma once

#include <QImage>

#include "core/StatusBarWindows.h"

inline constexpr int kComponentIconSize = 16;

const QImage& ComponentIcon(StatusBarIcon icon);

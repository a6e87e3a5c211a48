// The program's icon, drawn by us: the main window's, and the About box's.
// Interface thread only.
#pragma once

#include <QIcon>

const QIcon& ProgramIcon();

// The font a dialog's resource template names, with the application's font at that
// size when the machine lacks the family. Interface thread only.
#pragma once

#include <QFont>
#include <QString>

QFont DialogFont(const QString& family, int pointSize);

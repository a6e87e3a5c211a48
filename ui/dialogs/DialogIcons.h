// The small icons of the connection-history and throttling dialogs, drawn by us as
// the program's icon is. Interface thread only.
#pragma once

#include <QIcon>

inline constexpr int IDI_CONNECTION_HISTORY = 153;
inline constexpr int IDI_THROTTLING = 159;

// A clock face: the connection history.
const QIcon& ConnectionHistoryIcon();
// A gauge with its needle: the throttling configuration.
const QIcon& ThrottlingIcon();

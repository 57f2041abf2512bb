#pragma once

#include <QIcon>

namespace vantuo {

// The two tray images, drawn at run time: the normal one and the alternate one
// shown every other second while a run is active.
QIcon NormalTrayIcon();
QIcon AlternateTrayIcon();

}  // namespace vantuo

#pragma once

class QWidget;

namespace vantuo {

// A window hidden to the tray gives back its surface, the pixels it shows (some
// 1.3 MB for the main window): nobody sees them while it is hidden, and the
// window paints itself in full when it shows again. Nothing for a window
// that can be seen.
void ReleaseWindowSurface(QWidget& window);

}  // namespace vantuo

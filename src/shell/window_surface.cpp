// View helper: the surface of a window hidden to the tray.

#include "shell/window_surface.h"

#include <QBackingStore>
#include <QWidget>

namespace vantuo {

// An empty backing store: the platform frees its buffer (the shared-memory
// segment under X11), and the first paint after the window shows again finds
// the size changed and repaints everything.
void ReleaseWindowSurface(QWidget& window) {
  if (window.isVisible()) return;
  if (QBackingStore* store = window.backingStore()) store->resize(QSize(0, 0));
}

}  // namespace vantuo

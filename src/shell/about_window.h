#pragma once

// View: the About window, with the product name and the window's version it shows.

#include <QWidget>

namespace vantuo {

inline const QString kProductName = QStringLiteral("万拓网助手");
inline const QString kWindowVersion = QStringLiteral("V1.0.10Beta5");

// The About window: the product name and its version line. Created once at
// start and shown without blocking the main window.
class AboutWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace vantuo

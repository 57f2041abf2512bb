#pragma once

// The push button of the main window and its dialogs: found by its object
// name, and never made the default button by taking the focus.

#include <QPushButton>
#include <QString>

namespace vantuo {

inline QPushButton* NamedButton(const QString& caption, const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(objectName);
  button->setAutoDefault(false);
  return button;
}

}  // namespace vantuo

// View: the About window's layout, its product name and version line.

#include "shell/about_window.h"

#include "shell/dialog_frame.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantuo {

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("关于"));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(kProductName, this);
  QFont nameFont = name->font();
  nameFont.setPixelSize(20);
  nameFont.setBold(true);
  name->setFont(nameFont);
  auto* version = new QLabel(QStringLiteral("版本: ") + kWindowVersion, this);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  connect(ok, &QPushButton::clicked, this, &QWidget::close);
  for (QWidget* widget : {static_cast<QWidget*>(name), static_cast<QWidget*>(version)}) {
    layout->addWidget(widget, 0, Qt::AlignHCenter);
  }
  layout->addSpacing(8);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(32, 20, 32, 16);
  CloseOnEscape(*this);
}

}  // namespace vantuo

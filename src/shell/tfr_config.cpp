// View: the start-up options dialog: its boxes, read when it is shown and written when it closes.

#include "shell/tfr_config.h"

#include "shell/window_places.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantuo {

namespace {

// Carries five start-up options between check boxes and the options file. A real showing fills the
// boxes through Load and ShowBoxes; closing collects them with Boxes, saves them and announces the
// install option. There is no way to cancel: an edit is written whenever the dialog closes.
QCheckBox* Box(const QString& caption, const QString& name, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

TfrConfig::TfrConfig(StartupOptionsFile options, MessageFunction showMessage, QWidget* owner)
    : options_(std::move(options)), showMessage_(MessageOrBox(std::move(showMessage), this)), owner_(owner) {
  SetUpDialogWindow(*this, QStringLiteral("frConfig"), QStringLiteral("设置"));
  auto* group = new QGroupBox(QStringLiteral("自动运行"), this);
  group->setObjectName(QStringLiteral("GroupBox1"));
  cbAutoRun_ = Box(QStringLiteral("随Windows一起启动"), QStringLiteral("cbAutoRun"), group);
  cbAutoMin_ = Box(QStringLiteral("启动时最小化"), QStringLiteral("cbAutoMin"), group);
  cbAutoCar_ = Box(QStringLiteral("自动开始停车"), QStringLiteral("cbAutoCar"), group);
  cbAutoHouse_ = Box(QStringLiteral("自动开始住房"), QStringLiteral("cbAutoHouse"), group);
  cbAddToolBar_ = Box(QStringLiteral("不自动添加组件"), QStringLiteral("cbAddToolBar"), group);
  cbAddToolBar_->setToolTip(QStringLiteral("勾选此项要保证停车、买房子、朋友买卖、咬人组件都已添加完成"));

  auto* boxes = new QVBoxLayout(group);
  for (QCheckBox* box : {cbAutoRun_, cbAutoMin_, cbAutoCar_, cbAutoHouse_, cbAddToolBar_}) boxes->addWidget(box);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  group->setMinimumWidth(240);
  FixSize(*this);
}

StartupBoxes TfrConfig::Boxes() const {
  // The values are matched by position, so their order must follow that of the fields in
  // StartupBoxes.
  return {cbAutoRun_->isChecked(), cbAutoMin_->isChecked(), cbAutoCar_->isChecked(), cbAutoHouse_->isChecked(),
          cbAddToolBar_->isChecked()};
}

void TfrConfig::ShowBoxes(const StartupBoxes& boxes) {
  cbAutoRun_->setChecked(boxes.autoRun);
  cbAutoMin_->setChecked(boxes.autoMin);
  cbAutoCar_->setChecked(boxes.autoCar);
  cbAutoHouse_->setChecked(boxes.autoHouse);
  cbAddToolBar_->setChecked(boxes.addToolBar);
}

// A failed load is not shown; the boxes it did not reach keep their state.
void TfrConfig::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    StartupBoxes boxes = Boxes();
    options_.Load(boxes);
    ShowBoxes(boxes);
    PlaceOn(*this, owner_);
  }
  QWidget::showEvent(event);
}

void TfrConfig::closeEvent(QCloseEvent* event) {
  const StartupBoxes boxes = Boxes();
  const StartupOptionsStatus saved = options_.Save(boxes);
  // The box says "do not add", the signal says "add", hence the negation: a ticked box emits
  // false. It is emitted before the save result is looked at, so the choice takes effect even when
  // saving failed and does not wait for the message.
  emit InstallOptionChosen(!boxes.addToolBar);
  if (saved != StartupOptionsStatus::Done) showMessage_(QStringLiteral("设置失败！"));
  QWidget::closeEvent(event);
}

}  // namespace vantuo

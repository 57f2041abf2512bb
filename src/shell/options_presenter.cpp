// Presenter: the window's option controls to the runs' option states, and the saved run settings.

#include "shell/options_presenter.h"

#include "shell/check_list_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace vantuo {

OptionsPresenter::OptionsPresenter(const GameRegistry& games, OptionControls controls, TextReadGuard& textGuard,
                                   RunHost& host, QObject* parent)
    : QObject(parent), games_(games), controls_(controls), textGuard_(textGuard), host_(host) {}

void OptionsPresenter::ConnectControls() {
  for (CheckListBox* list : {controls_.parkingAccounts, controls_.parkingOptions, controls_.houseAccounts,
                             controls_.houseOptions}) {
    connect(list, &CheckListBox::ChecksChanged, this, &OptionsPresenter::Refresh);
  }
  for (QCheckBox* box : {controls_.parkingLoop, controls_.houseLoop}) {
    connect(box, &QCheckBox::toggled, this, &OptionsPresenter::Refresh);
  }
  for (QSpinBox* box : {controls_.parkingHours, controls_.houseHours}) {
    connect(box, &QSpinBox::valueChanged, this, &OptionsPresenter::Refresh);
  }
  connect(controls_.slaveNickname, &QLineEdit::textChanged, this, &OptionsPresenter::Refresh);
}

void OptionsPresenter::AttachManualControls(ManualControls controls) {
  manualControls_ = controls;
  for (QLineEdit* box : {controls.invitationText, controls.manualPassword}) {
    connect(box, &QLineEdit::textChanged, this, &OptionsPresenter::Refresh);
  }
  Refresh();
}

void OptionsPresenter::Refresh() {
  RunOptions options;
  options.cycles[RunKind::Parking] = {controls_.parkingAccounts->CheckedStates(),
                                      games_.TickedNames(RunKind::Parking, controls_.parkingOptions->CheckedStates()),
                                      controls_.parkingLoop->isChecked(), controls_.parkingHours->value()};
  options.cycles[RunKind::House] = {controls_.houseAccounts->CheckedStates(),
                                    games_.TickedNames(RunKind::House, controls_.houseOptions->CheckedStates()),
                                    controls_.houseLoop->isChecked(), controls_.houseHours->value()};
  options.slaveNickname = controls_.slaveNickname->text();
  if (manualControls_) {
    options.addFriendText = manualControls_->invitationText->text();
    const OwnTextReadScope ownRead(textGuard_);
    options.manualUserText = manualControls_->manualUser->currentText();
    options.manualPasswordText = manualControls_->manualPassword->text();
  }
  options.runMode = runMode_;
  options.manual = manual_;
  options.autoInstallApps = autoInstallApps_;
  options.stealPriceLevel = stealPriceLevel_;
  host_.SetOptions(options);
}

RunSettings OptionsPresenter::RunSettingsOfControls() const {
  RunSettings settings;
  settings.parking = {controls_.parkingOptions->CheckedStates(), controls_.parkingLoop->isChecked(),
                      controls_.parkingHours->text()};
  settings.house = {controls_.houseOptions->CheckedStates(), controls_.houseLoop->isChecked(),
                    controls_.houseHours->text()};
  return settings;
}

void OptionsPresenter::ApplyRunSettings(const RunSettings& settings) {
  const auto apply = [](const CycleSettings& cycle, CheckListBox& options, QCheckBox& loop, QSpinBox& hours) {
    // Sets each row either way, so ticks the saved cycle lacks are removed.
    for (int row = 0; row < options.count(); ++row) options.SetChecked(row, RunOptions::Ticked(cycle.options, row));
    loop.setChecked(cycle.loop);
    bool isNumber = false;
    const int value = cycle.loopText.trimmed().toInt(&isNumber);
    // Text such as " 5 " gives 5; empty or non-numeric text leaves the hours as they are.
    if (isNumber) hours.setValue(value);  // the box keeps a number within its range
  };
  apply(settings.parking, *controls_.parkingOptions, *controls_.parkingLoop, *controls_.parkingHours);
  apply(settings.house, *controls_.houseOptions, *controls_.houseLoop, *controls_.houseHours);
}

void OptionsPresenter::ManualUserChanged(const AccountList& accounts) {
  if (!manualControls_) return;
  {
    const OwnTextReadScope ownRead(textGuard_);
    QComboBox& user = *manualControls_->manualUser;
    QLineEdit& password = *manualControls_->manualPassword;
    password.clear();
    const QString email = user.currentText();
    int index = user.currentIndex();
    if (index < 0 || user.itemText(index) != email) {
      index = user.findText(email, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    if (index >= 0 && index < accounts.count()) password.setText(accounts.passwords.at(index));
  }
  Refresh();
}

void OptionsPresenter::TakeManualRequest(ManualAction action) {
  if (!manualControls_) return;
  {
    const OwnTextReadScope ownRead(textGuard_);
    manual_.email = manualControls_->manualUser->currentText().trimmed();
    manual_.password = manualControls_->manualPassword->text();
  }
  manual_.action = action;
  Refresh();
}

void OptionsPresenter::SetRunMode(RunMode mode) {
  runMode_ = mode;
  Refresh();
}

void OptionsPresenter::SetAutoInstallApps(bool on) {
  autoInstallApps_ = on;
  Refresh();
}

void OptionsPresenter::SetStealPriceLevel(int level) {
  stealPriceLevel_ = level;
  Refresh();
}

}  // namespace vantuo

#pragma once

// Presenter: keeps the option states the runs read (RunHost::Options) equal
// to what the window's controls show, and moves the saved run settings into
// and out of the controls.

#include "run/game_registry.h"
#include "run/run_host.h"
#include "shell/text_read_guard.h"
#include "storage/records.h"
#include "storage/run_settings.h"

#include <QObject>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vantuo {

class CheckListBox;

struct OptionControls {
  CheckListBox* parkingAccounts;  // clbUser
  CheckListBox* parkingOptions;   // clbFn
  CheckListBox* houseAccounts;    // clbHouseUser
  CheckListBox* houseOptions;     // clbHouseFn
  QCheckBox* parkingLoop;         // cbLoop
  QCheckBox* houseLoop;           // cbHouseLoop
  QSpinBox* parkingHours;         // seLoopTime
  QSpinBox* houseHours;           // seHouseLoopTime
  QLineEdit* slaveNickname;       // edtSlave
};

// The boxes of the manual page, made when it is first shown. Until then the
// runs read what the page would show: no e-mail, no password, no invitation
// text.
struct ManualControls {
  QLineEdit* invitationText;  // edtAddFriend
  QComboBox* manualUser;      // cbbUser
  QLineEdit* manualPassword;  // edtPsd
};

class OptionsPresenter final : public QObject {
  Q_OBJECT

 public:
  // games give the option lists their names; they outlive the presenter.
  OptionsPresenter(const GameRegistry& games, OptionControls controls, TextReadGuard& textGuard, RunHost& host,
                   QObject* parent);

  // Every change of a control refreshes the options.
  void ConnectControls();
  // The manual page has been made: its boxes are read from now on.
  void AttachManualControls(ManualControls controls);
  void Refresh();

  RunSettings RunSettingsOfControls() const;
  void ApplyRunSettings(const RunSettings& settings);

  // The manual e-mail changed: the password box shows the stored password of
  // that account (of accounts, as shown), else nothing. Both only once the
  // manual boxes are attached.
  void ManualUserChanged(const AccountList& accounts);
  // A manual button: the e-mail and password of this moment go to the run.
  void TakeManualRequest(ManualAction action);

  void SetRunMode(RunMode mode);
  void SetAutoInstallApps(bool on);
  void SetStealPriceLevel(int level);

 private:
  const GameRegistry& games_;
  OptionControls controls_;
  std::optional<ManualControls> manualControls_;
  TextReadGuard& textGuard_;
  RunHost& host_;
  RunMode runMode_ = RunMode::Automatic;
  ManualParking manual_;
  bool autoInstallApps_ = true;
  int stealPriceLevel_ = 1;
};

}  // namespace vantuo

#pragma once

#include <QString>
#include <QVector>

namespace vantuo {

enum class RunMode { Automatic, Manual };
enum class ManualAction { Park, Ticket, Report };

// The option states a run reads while it works. The front end owns them and
// writes a fresh copy whenever the user changes one; a run reads a copy.
struct RunOptions {
  QVector<bool> parkingAccounts;  // clbUser
  QVector<bool> parkingOptions;   // clbFn
  QVector<bool> houseAccounts;    // clbHouseUser
  QVector<bool> houseOptions;     // clbHouseFn
  bool parkingLoop = false;       // cbLoop
  bool houseLoop = false;         // cbHouseLoop
  int parkingLoopHours = 6;       // seLoopTime
  int houseLoopHours = 1;         // seHouseLoopTime
  QString slaveNickname = QStringLiteral("我的奴隶");  // edtSlave
  QString addFriendText;          // edtAddFriend
  QString manualUserText;         // cbbUser
  QString manualPasswordText;     // edtPsd
  RunMode runMode = RunMode::Automatic;
  QString manualEmail;
  QString manualPassword;
  ManualAction manualAction = ManualAction::Park;
  bool autoInstallApps = true;
  int stealPriceLevel = 1;  // 1 to 5

  static bool Ticked(const QVector<bool>& list, int index) {
    return index >= 0 && index < list.size() && list.at(index);
  }
};

}  // namespace vantuo

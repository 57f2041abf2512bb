#pragma once

// The option states a run reads while it works: each cycle's account ticks,
// ticked options (by name), loop box and hours, the manual parking request,
// and the few texts and switches besides.

#include "run/run_kind.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

namespace vantuo {

enum class RunMode { Automatic, Manual };
enum class ManualAction { Park, Ticket, Report };

// What a manual parking run does, and for whom: the account typed in by hand.
struct ManualParking {
  QString email;
  QString password;
  ManualAction action = ManualAction::Park;
};

// One cycle's part of the options: its account list (clbUser,
// clbHouseUser), its option list (clbFn, clbHouseFn) as the names of the
// ticked options, its loop box and hours box.
struct CycleOptions {
  QVector<bool> accounts;
  QSet<QString> ticked;
  bool loop = false;
  int loopHours = 1;  // seLoopTime, seHouseLoopTime
};

// The front end owns them and writes a fresh copy whenever the user changes
// one; a run reads a copy.
struct RunOptions {
  // The cycles whose part the front end has set.
  QMap<RunKind, CycleOptions> cycles;
  QString slaveNickname = QStringLiteral("我的奴隶");  // edtSlave
  QString addFriendText;          // edtAddFriend
  QString manualUserText;         // cbbUser
  QString manualPasswordText;     // edtPsd
  RunMode runMode = RunMode::Automatic;
  ManualParking manual;
  bool autoInstallApps = true;
  int stealPriceLevel = 1;  // 1 to 5

  // The kind's part; an empty one for a kind not set.
  CycleOptions Of(RunKind kind) const { return cycles.value(kind); }
  bool IsSet(RunKind kind) const { return cycles.contains(kind); }
  CycleOptions& Of(RunKind kind) { return cycles[kind]; }
  // True when the option of that name is ticked in the kind's list.
  bool Ticked(RunKind kind, const QString& option) const {
    const auto found = cycles.constFind(kind);
    return found != cycles.constEnd() && found->ticked.contains(option);
  }

  static bool Ticked(const QVector<bool>& list, int index) {
    return index >= 0 && index < list.size() && list.at(index);
  }
};

}  // namespace vantuo

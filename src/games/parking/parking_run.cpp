/*
 * Plays one parking run from the opening hook to the closing one. An automatic run walks through
 * the ticked accounts, then gives those marked pending another turn for parking alone, and arms
 * the next cycle unless a stop was requested; a manual run does one chosen action for one account.
 * All turns share one session and one ParkingState, and each enters the parking app first when
 * automatic installing is on. Exceptions end here and do not reach the caller.
 */
#include "games/parking/parking_run.h"

#include "games/common/account_turn.h"
#include "games/parking/parking_cars.h"
#include "games/parking/ticketing.h"
#include "services/usage_counter.h"

#include <exception>

namespace vantuo {
namespace {

// The body of one run; RunParking wraps it in the hooks.
class ParkingRunner {
 public:
  ParkingRunner(RunContext& context, const ClientSettings& client, ParkingState& state, const AccountList& accounts,
                const ParkingRunSteps& steps)
      : context_(context),
        host_(context.host()),
        session_(client),
        play_{session_, context, state},
        accounts_(accounts),
        steps_(steps) {}

  // True when the run got to its end without a stop request.
  bool Run() {
    const RunOptions options = host_.Options();
    if (options.runMode == RunMode::Automatic) {
      RunAutomatic();
      if (context_.StopRequested()) return false;
      host_.ArmParkingCycle();
    } else {
      RunManual(options);
    }
    return !context_.StopRequested();
  }

 private:
  void RunAutomatic() {
    using namespace parking_options;
    QVector<bool> pending(accounts_.count(), false);
    // Counts turns taken, not list positions: with accounts 0, 2 and 3 ticked it is 1 when account
    // 2 comes up.
    int served = 0;
    for (qsizetype j = 0; j < accounts_.count() && !context_.StopRequested(); ++j) {
      // Asked for again at each account, so ticks changed during the run apply from the next
      // account on.
      const RunOptions options = host_.Options();
      if (!RunOptions::Ticked(options.parkingAccounts, static_cast<int>(j))) continue;
      const bool park = RunOptions::Ticked(options.parkingOptions, kPark);
      const bool ticket = RunOptions::Ticked(options.parkingOptions, kTicket);
      if (RunOptions::Ticked(options.parkingOptions, kProtectMainAccount) && served == 1) {
        // Has to happen before this account's turn, whose first home page read replaces
        // parkingUser.
        play_.state.mainAccountUid = play_.state.parkingUser.uid;
      }
      const QString& email = accounts_.emails.at(j);
      const QString& password = accounts_.passwords.value(j);
      AccountTurn(email, password, [&] {
        if (park && ParkAllCars(play_, email, password) != 3) pending[j] = true;
        if (ticket) TicketOwnLot(play_, email, password);
        LaterSteps(email, password);
      });
      ++served;
    }
    // The second round starts after every account has been passed, and only if parking is still
    // ticked. Its results are not looked at, so an account gets one further try at most, without
    // ticketing or the later steps.
    if (!RunOptions::Ticked(host_.Options().parkingOptions, kPark)) return;
    for (qsizetype j = 0; j < accounts_.count() && !context_.StopRequested(); ++j) {
      if (!pending.at(j)) continue;
      const QString& email = accounts_.emails.at(j);
      const QString& password = accounts_.passwords.value(j);
      AccountTurn(email, password, [&] { ParkAllCars(play_, email, password); });
    }
  }

  // Races, friend trading and refuelling, each as ticked at this moment.
  void LaterSteps(const QString& email, const QString& password) {
    using namespace parking_options;
    // A step that was not supplied is skipped even when its option is ticked.
    if (Ticked(kStartRaces) && steps_.startTeamRaces) steps_.startTeamRaces(play_, email, password);
    if (Ticked(kFriendTrading) && steps_.runSlavePass) {
      // Friend trading is an app of its own, so entering the parking app at the start of the turn
      // does not cover it.
      if (host_.Options().autoInstallApps) session_.EnterApp(apps::kFriendTrading);
      steps_.runSlavePass(play_);
    }
    if (Ticked(kRefuel) && steps_.refuelTeamCars) steps_.refuelTeamCars(play_, email, password);
  }

  void RunManual(const RunOptions& options) {
    const QString& email = options.manualEmail;
    const QString& password = options.manualPassword;
    // Checked before the turn is opened, so nothing is sent without an email and a password.
    if (email.isEmpty() || password.isEmpty()) {
      Red(QStringLiteral("请输入Email和密码！"));
      return;
    }
    AccountTurn(email, password, [&] {
      switch (options.manualAction) {
        case ManualAction::Park:
          ParkAllCars(play_, email, password);
          break;
        case ManualAction::Ticket:
          TicketOwnLot(play_, email, password);
          break;
        case ManualAction::Report:
          ShowParkingReport(play_, email, password);
          break;
      }
    });
  }

  // The account's turn; the parking game is entered (installed when missing)
  // before its actions.
  template <typename Actions>
  void AccountTurn(const QString& email, const QString& password, Actions&& actions) {
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function.
    vantuo::AccountTurn(context_, session_, kParkingPane, email, password, [&] {
      if (host_.Options().autoInstallApps) session_.EnterApp(apps::kParking);
      actions();
    });
  }

  bool Ticked(int option) const { return RunOptions::Ticked(host_.Options().parkingOptions, option); }
  void Red(const QString& text) const { context_.Log(text, kParkingPane, kRed); }

  RunContext& context_;
  RunHost& host_;
  // play_ refers to this member, so a runner must not be copied or moved: the copy's play_ would
  // still point to the old session.
  SiteSession session_;
  ParkingPlay play_;
  const AccountList& accounts_;
  const ParkingRunSteps& steps_;
};

}  // namespace

void RunParking(RunContext& context, const ClientSettings& client, ParkingState& state, const AccountList& accounts,
                const ParkingRunSteps& steps) {
  RunHost& host = context.host();
  bool finished = false;
  try {
    host.BeginParkingRun();
    finished = ParkingRunner(context, client, state, accounts, steps).Run();
  } catch (...) {
    // A failure that escaped the actions ends the run quietly; the cycle is
    // not armed, but the run is still counted.
    finished = !context.StopRequested();
  }
  // Has its own try block so that a failure to count cannot keep EndParkingRun from being called.
  try {
    if (finished) CountUsage(context.settings(), client);
  } catch (...) {
  }
  try {
    // Reached on every path, even when BeginParkingRun itself threw.
    host.EndParkingRun();
  } catch (...) {
  }
}

}  // namespace vantuo

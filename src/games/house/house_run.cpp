/*
 * Drives one house run over the account list. RunHouse brackets the run with the host's hooks and
 * catches what escapes, while a HouseRunner built for that run takes the accounts in turn. The
 * main pass carries out the ticked actions; a second pass repeats only the move for accounts
 * flagged in retry_. All turns share one session and one HousePlay, so the state one account
 * leaves is still there for the next.
 */
#include "games/house/house_run.h"

#include "games/house/house_moving.h"
#include "games/house/house_work.h"
#include "games/common/account_turn.h"
#include "services/usage_counter.h"

namespace vantuo {
namespace {

// The body of one run; RunHouse wraps it in the hooks.
class HouseRunner {
 public:
  HouseRunner(RunContext& context, const ClientSettings& client, HouseState& state, HouseCycleState& cycle,
              const AccountList& accounts, const HouseRunSteps& steps)
      : context_(context),
        host_(context.host()),
        session_(client),
        play_{session_, context, state, cycle},
        accounts_(accounts),
        steps_(steps),
        retry_(accounts.count(), false) {}

  // True when the run got to its end without a stop request.
  bool Run() {
    MainPass();
    // The tick is read again here, so unticking the move during the main pass drops the retries.
    if (Ticked(house_options::kMoveHouse)) RetryPass();
    return !context_.StopRequested();
  }

 private:
  void MainPass() {
    int served = 0;
    for (qsizetype j = 0; j < accounts_.count() && !context_.StopRequested(); ++j) {
      if (!RunOptions::Ticked(host_.Options().houseAccounts, static_cast<int>(j))) continue;
      const bool first = served == 0;
      AccountTurn(j, [&](const QString& email, const QString& password) {
        ServeAccount(j, first, email, password);
      });
      // Counts ticked accounts whether or not their actions ran: with 2 and 5 ticked, only 2 is
      // ever first.
      ++served;
    }
  }

  // Steps 4 to 10 of an account that logged in.
  void ServeAccount(qsizetype j, bool first, const QString& email, const QString& password) {
    using namespace house_options;
    EnterHouseApp();
    if (Ticked(kMoveHouse) && MoveHouse(play_, email, password) != 3) retry_[j] = true;
    if (Ticked(kMainAccountFirst) && first) play_.state.MainFirstUid = play_.state.houseStatus.ownUid;
    if (Ticked(kWork) && DoHouseWork(play_) == 3) Blue(QStringLiteral("打工成功"));
    if (Ticked(kBite) && steps_.runBitePass) {
      if (host_.Options().autoInstallApps) session_.EnterApp(apps::kBite);
      steps_.runBitePass(play_);
    }
    // Index 0 of the list, not the first ticked account: with only 2 and 5 ticked, no turn counts
    // as the main account's.
    const bool mainAccount = j == 0;
    // The main-only tick limits harvesting alone; with sowing ticked, account 3 still gets its
    // garden tended.
    const bool tendGarden = (Ticked(kHarvest) && (!Ticked(kHarvestMainOnly) || mainAccount)) || Ticked(kBuySeedsAndSow);
    if (tendGarden && steps_.tendOwnGarden) steps_.tendOwnGarden(play_);
    const bool steal = Ticked(kSteal) && (!Ticked(kStealMainOnly) || mainAccount);
    const bool help = Ticked(kHelpFriends) && (!Ticked(kHelpMainOnly) || mainAccount);
    if ((steal || help) && steps_.startFriendGardens) {
      if (steal) Blue(QStringLiteral("偷果实"));
      if (help) Blue(QStringLiteral("朋友花园帮忙"));
      steps_.startFriendGardens(play_, email, password, steal, help);
    }
  }

  // Accounts whose move did not finish, whatever their tick is now.
  void RetryPass() {
    for (qsizetype j = 0; j < accounts_.count() && !context_.StopRequested(); ++j) {
      if (!retry_.at(j)) continue;
      AccountTurn(j, [&](const QString& email, const QString& password) {
        EnterHouseApp();
        MoveHouse(play_, email, password);
      });
    }
  }

  template <typename Actions>
  void AccountTurn(qsizetype j, Actions&& actions) {
    const QString& email = accounts_.emails.at(j);
    const QString& password = accounts_.passwords.value(j);
    // Qualified because the member of the same name hides the free function.
    vantuo::AccountTurn(context_, session_, kHousePane, email, password, [&] { actions(email, password); });
  }

  void EnterHouseApp() {
    if (host_.Options().autoInstallApps) session_.EnterApp(apps::kHouse);
  }

  bool Ticked(int option) const { return RunOptions::Ticked(host_.Options().houseOptions, option); }
  void Blue(const QString& text) const { context_.Log(text, kHousePane, kBlue); }

  RunContext& context_;
  RunHost& host_;
  // Must stay declared before play_, which is initialized with a reference to it.
  SiteSession session_;
  HousePlay play_;
  const AccountList& accounts_;
  const HouseRunSteps& steps_;
  QVector<bool> retry_;
};

}  // namespace

void RunHouse(RunContext& context, const ClientSettings& client, HouseState& state, HouseCycleState& cycle,
              const AccountList& accounts, const HouseRunSteps& steps) {
  RunHost& host = context.host();
  try {
    host.BeginHouseRun();
    state.MainFirstUid.clear();
    // The runner is a temporary of this condition, so its session is gone before the cycle is
    // armed.
    if (HouseRunner(context, client, state, cycle, accounts, steps).Run()) {
      host.ArmHouseCycle();
      CountUsage(context.settings(), client);
    }
  } catch (...) {
    // A failure that escaped the actions ends the run: neither armed nor
    // counted, but the controls come back below.
  }
  state.MainFirstUid.clear();
  // This stands outside the first try, so it needs its own to keep RunHouse from throwing.
  try {
    host.EndHouseRun();
  } catch (...) {
  }
}

}  // namespace vantuo

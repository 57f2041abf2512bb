#include "games/garden/garden_module.h"

#include "games/garden/friend_gardens.h"
#include "games/garden/fruit_selling.h"
#include "games/garden/own_garden.h"

namespace vantuo {
namespace {

using namespace garden_options;

bool Ticked(const RunOptions& options, QLatin1String option) { return options.Ticked(RunKind::House, option); }

// An option that may be limited to the main account by a second option.
bool TickedFor(const RunOptions& options, const AccountPlay& play, QLatin1String option,
               QLatin1String mainOnly) {
  return Ticked(options, option) && (!Ticked(options, mainOnly) || play.IsMainAccount());
}

}  // namespace

// Without a pool startFriendGardens stays empty, and GardenModule then gives the friends' gardens
// step no play function.
GardenSteps PlayedGardenSteps(WorkerPool* workers) {
  GardenSteps steps;
  steps.tendOwnGarden = [](AccountPlay& play) { TendOwnGarden(play); };
  if (workers) {
    // The pool is captured as a bare pointer, so it must outlive the steps and the module built
    // from them.
    steps.startFriendGardens = [workers](AccountPlay& play, bool steal, bool help) {
      // The worker has its own copies: the account's session and the run go on
      // without it.
      StartFriendGardens(*workers, play.session.settings(), FriendGardenOrder{play.email, play.password, steal, help});
    };
  }
  steps.sellFruit = &SellFruit;
  return steps;
}

GameModule GardenModule(GardenSteps steps) {
  GameModule module;
  module.id = QStringLiteral("garden");
  module.options = {
      {RunKind::House, kHarvest, QStringLiteral("收获果实")},
      {RunKind::House, kHarvestMainOnly, QStringLiteral("只主帐户收")},
      {RunKind::House, kBuySeedsAndSow, QStringLiteral("买种种地")},
      {RunKind::House, kSteal, QStringLiteral("偷果实")},
      {RunKind::House, kStealHighPriceOnly, QStringLiteral("只偷高价菜")},
      {RunKind::House, kStealMainOnly, QStringLiteral("只主帐户偷")},
      {RunKind::House, kHelpFriends, QStringLiteral("朋友家帮忙")},
      {RunKind::House, kHelpMainOnly, QStringLiteral("只主帐户帮")},
  };
  StepSpec ownGarden{RunKind::House, QStringLiteral("own-garden"), {},
                     [](const RunOptions& options, const AccountPlay& play) {
                       return TickedFor(options, play, kHarvest, kHarvestMainOnly) || Ticked(options, kBuySeedsAndSow);
                     },
                     {}};
  if (steps.tendOwnGarden) {
    ownGarden.play = [tend = std::move(steps.tendOwnGarden)](AccountPlay& play) {
      tend(play);
      return StepOutcome::Done;
    };
  }
  StepSpec friendGardens{RunKind::House, QStringLiteral("friend-gardens"), {},
                         [](const RunOptions& options, const AccountPlay& play) {
                           return TickedFor(options, play, kSteal, kStealMainOnly) ||
                                  TickedFor(options, play, kHelpFriends, kHelpMainOnly);
                         },
                         {}};
  if (steps.startFriendGardens) {
    friendGardens.play = [start = std::move(steps.startFriendGardens)](AccountPlay& play) {
      const RunOptions options = play.Options();
      const bool steal = TickedFor(options, play, kSteal, kStealMainOnly);
      const bool help = TickedFor(options, play, kHelpFriends, kHelpMainOnly);
      if (steal) play.Log(QStringLiteral("偷果实"), kBlue);
      if (help) play.Log(QStringLiteral("朋友花园帮忙"), kBlue);
      start(play, steal, help);
      return StepOutcome::Done;
    };
  }
  module.steps = {ownGarden, friendGardens};
  if (steps.sellFruit) module.jobs = {{RunKind::Selling, std::move(steps.sellFruit)}};
  return module;
}

GameModule GardenGame(const GameEnvironment& environment) {
  return GardenModule(PlayedGardenSteps(environment.workers));
}

}  // namespace vantuo

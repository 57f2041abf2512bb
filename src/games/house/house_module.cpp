#include "games/house/house_module.h"

#include "games/house/house_moving.h"
#include "games/house/house_work.h"

namespace vantuo {
namespace {

using namespace house_options;

bool Ticked(const RunOptions& options, QLatin1String option) { return options.Ticked(RunKind::House, option); }

}  // namespace

const AppEntry& HouseApp() {
  static const AppEntry app{QStringLiteral("/app/app.php?aid=1062&"), true,
                            QStringLiteral("/!house/index.php?_lgmode=pri"),
                            QStringLiteral("/app/install.php?aid=1062&isinstall=1")};
  return app;
}

GameModule HouseModule(HouseCycleState& cycle, std::shared_ptr<HouseState> state) {
  const auto playOf = [state, &cycle](AccountPlay& play) {
    return HousePlay{play.session, play.context, *state, cycle, play.tally};
  };
  GameModule module;
  module.id = QStringLiteral("house");
  module.apps = {{QStringLiteral("house"), HouseApp()}};
  module.options = {
      {RunKind::House, kMoveHouse, QStringLiteral("换住房"), true},
      {RunKind::House, kMainAccountFirst, QStringLiteral("主帐户优先")},
      {RunKind::House, kWork, QStringLiteral("打工")},
  };
  module.steps = {
      {RunKind::House, QStringLiteral("move-house"), {},
       [](const RunOptions& options, const AccountPlay&) { return Ticked(options, kMoveHouse); },
       [playOf](AccountPlay& play) {
         HousePlay house = playOf(play);
         return MoveHouse(house, play.email, play.password) == MoveResult::Done ? StepOutcome::Done
                                                                                : StepOutcome::Unfinished;
       }},
      // The first account served moves into a stranger's house; the others
      // follow it into the main account's house.
      {RunKind::House, QStringLiteral("move-house"), {},
       [](const RunOptions& options, const AccountPlay& play) {
         return Ticked(options, kMainAccountFirst) && play.served == 0 && !play.secondPass;
       },
       [state](AccountPlay&) {
         state->MainFirstUid = state->houseStatus.ownUid;
         return StepOutcome::Done;
       }},
      {RunKind::House, QStringLiteral("work"), {},
       [](const RunOptions& options, const AccountPlay&) { return Ticked(options, kWork); },
       [playOf](AccountPlay& play) {
         HousePlay house = playOf(play);
         if (DoHouseWork(house) == WorkResult::Sent) play.Log(QStringLiteral("打工成功"), kBlue);
         return StepOutcome::Done;
       }},
  };
  const auto forget = [state](RunContext&) { state->MainFirstUid.clear(); };
  module.runHooks = {{RunKind::House, forget, forget}};
  return module;
}

GameModule HouseGame(const GameEnvironment& environment) { return HouseModule(environment.houseCycle); }

}  // namespace vantuo

/*
 * Describes the parking game to the run frame: its options, the steps that play an account, and a
 * hook on the account's turn. The steps and the hook share one ParkingState, so tokens and the
 * user read last pass from step to step and from account to account.
 */
#include "games/parking/parking_module.h"

#include "games/parking/parking_cars.h"
#include "games/parking/parking_readers.h"
#include "games/parking/ticketing.h"

namespace vantuo {
namespace {

using namespace parking_options;

auto Ticked(QLatin1String option) {
  return [option](const RunOptions& options, const AccountPlay&) { return options.Ticked(RunKind::Parking, option); };
}

// Keeps the report step off whatever options are ticked; the step still stands in the list under
// its id.
bool Never(const RunOptions&, const AccountPlay&) { return false; }

}  // namespace

const AppEntry& ParkingApp() {
  static const AppEntry app{QStringLiteral("/app/app.php?aid=1040&"), true, QStringLiteral("/!parking/index.php"),
                            QStringLiteral("/app/install.php?aid=1040&isinstall=1")};
  return app;
}

GameModule ParkingModule(std::shared_ptr<ParkingState> state) {
  // The lambda holds its own shared_ptr, so the state lives as long as a step that uses it. The
  // ParkingPlay it returns borrows the session and context and must not outlive the AccountPlay.
  const auto playOf = [state](AccountPlay& play) { return ParkingPlay{play.session, play.context, *state, play.tally}; };
  GameModule module;
  module.id = QStringLiteral("parking");
  module.apps = {{QStringLiteral("parking"), ParkingApp()}};
  module.options = {
      {RunKind::Parking, kPark, QStringLiteral("停车"), true},
      {RunKind::Parking, kTicket, QStringLiteral("贴条")},
      {RunKind::Parking, kProtectMainAccount, QStringLiteral("主帐户保护")},
  };
  module.steps = {
      {RunKind::Parking, QStringLiteral("park"), {}, Ticked(kPark),
       [playOf](AccountPlay& play) {
         ParkingPlay parking = playOf(play);
         // NoFreeSpace, GaveUp and Interrupted all count as Unfinished. An empty email or password
         // gives Finished and so Done.
         return ParkAllCars(parking, play.email, play.password) == ParkingResult::Finished ? StepOutcome::Done
                                                                                           : StepOutcome::Unfinished;
       }},
      {RunKind::Parking, QStringLiteral("ticket"), {}, Ticked(kTicket),
       [playOf](AccountPlay& play) {
         ParkingPlay parking = playOf(play);
         TicketOwnLot(parking, play.email, play.password);
         return StepOutcome::Done;
       }},
      {RunKind::Parking, QStringLiteral("report"), {}, &Never,
       [playOf](AccountPlay& play) {
         ParkingPlay parking = playOf(play);
         ShowParkingReport(parking, play.email, play.password);
         return StepOutcome::Done;
       }},
  };
  // The main account's cars are spared from the second ticked account on:
  // its uid is the one the first account's home page showed.
  module.turnHooks = {{RunKind::Parking, [state](AccountPlay& play) {
                         // parkingUser is overwritten by later home-page reads, so the uid is
                         // copied out while served is 1; later turns leave the copy alone.
                         if (play.Options().Ticked(RunKind::Parking, kProtectMainAccount) &&
                             play.served == 1) {
                           state->mainAccountUid = state->parkingUser.uid;
                         }
                       }}};
  return module;
}

GameModule ParkingGame(const GameEnvironment&) { return ParkingModule(); }

}  // namespace vantuo

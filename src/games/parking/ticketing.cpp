/*
 * Tickets the cars standing in the account's own lot and writes a report of that lot and of the
 * account's cars. Ticketing alternates two steps: a pass posts tickets and re-reads the lot after
 * an accepted one, then a check reads the lot again and either asks for another pass or leads to
 * the closing lines. Both steps ask IsTicketable, so they agree on which cars are left. Slots,
 * cash and tokens live in the shared ParkingState, which the readers overwrite, so values needed
 * later, such as the starting cash, are kept apart.
 */
#include "games/parking/ticketing.h"

#include "games/parking/parking_cars.h"
#include "platform/settings.h"

namespace vantuo {
namespace {

constexpr int kTicketPasses = 4;  // the first and three retries

void Blue(const RunContext& context, const QString& text) { context.Log(text, kParkingPane, kBlue); }
void Red(const RunContext& context, const QString& text) { context.Log(text, kParkingPane, kRed); }

// True means something is missing and the line has been written, so callers return at once.
bool LogMissingCredentials(const RunContext& context, const QString& email, const QString& password) {
  if (!email.isEmpty() && !password.isEmpty()) return false;
  Red(context, QStringLiteral("请输入Email和密码！"));
  return true;
}

QString SlotNumber(int index) { return QString::number(index + 1); }

// One call of TicketOwnLot.
class LotTicketer {
 public:
  explicit LotTicketer(ParkingPlay& play)
      : play_(play),
        state_(play.state),
        context_(play.context),
        exemptNames_(play.context.settings().Text(keys::kTicketExemptNames)) {}

  void Run() {
    // The key is shared with the parking step and outlives a run; left over from there, it could
    // make the first ticket line here delete an unrelated line.
    state_.lastLoggedKey.clear();
    // If the first read fails, the loop begins with Check, which reads the lot once more before
    // giving up. When that second read works, passes may follow, but without a header and so
    // without closing lines.
    Step step = Step::Check;
    if (ReadOwnLot(play_) == OwnLotRead::SlotsRead) {
      startCash_ = WholeNumber(state_.parkingUser.cash);
      // Without a numeric starting cash no profit can be worked out, so nothing is ticketed and no
      // header is written.
      if (!startCash_) return;
      const PaneLogger pane(context_, kParkingPane, play_.tally);
      pane.Name(state_.parkingUser.real_name);
      pane.Cash(state_.parkingUser.cash);
      pane.Banner(QStringLiteral("开始贴条"));
      step = Step::Pass;
    }
    // A stop request leaves the loop here without the closing lines.
    while (!context_.StopRequested()) {
      switch (step) {
        case Step::Pass:
          step = TicketPass();
          break;
        case Step::Check:
          step = Check();
          break;
        case Step::Closing:
          Closing();
          return;
        case Step::End:
          return;
      }
    }
  }

 private:
  enum class Step { Pass, Check, Closing, End };

  // From slot 0 to 3; after every accepted ticket the lot is re-read and the
  // pass starts again from slot 0.
  Step TicketPass() {
    for (int i = 0; i < kOwnLotSlots; ++i) {
      if (context_.StopRequested()) return Step::End;
      const OwnLotSlot slot = state_.ownLot[static_cast<size_t>(i)];
      const std::optional<bool> ticketable = IsTicketable(slot, exemptNames_, state_.mainAccountUid);
      // A space id that is no number ends the whole ticketing, not just this slot.
      if (!ticketable) return Step::End;
      // A refused or unanswered ticket only moves on to the next slot; Check finds the car again
      // and decides about a retry.
      if (!*ticketable || !TicketCar(play_, slot.parkid)) continue;
      WriteTicketLine(i, slot);
      if (ReadOwnLot(play_) != OwnLotRead::SlotsRead) return Step::Check;
      // The loop's ++i turns -1 into 0. After a ticket in slot 2, for example, slots 0 and 1 are
      // looked at again in the fresh lot, so a pass is complete only after a scan from slot 0
      // without an accepted ticket.
      i = -1;
    }
    return Step::Check;
  }

  void WriteTicketLine(int index, const OwnLotSlot& slot) {
    const QString key = QString::number(index);
    // A second ticket in the same slot replaces that slot's line instead of adding one. The key is
    // the zero-based index, while the text shows the slot from 1: key "2" belongs to the line of
    // slot 3.
    if (state_.lastLoggedKey == key) context_.host().RemoveLastLogLine();
    Blue(context_, SlotNumber(index) + QStringLiteral("号车位:") + slot.car_real_name + QLatin1Char(':') +
                       slot.car_name + CarColourTag(slot.colour) + QStringLiteral(":[盈利") + slot.car_profit +
                       QStringLiteral("元]"));
    state_.lastLoggedKey = key;
  }

  // Another pass while a ticketable car is left and retries remain; once they
  // are spent, one failure line per car still ticketable.
  Step Check() {
    if (ReadOwnLot(play_) != OwnLotRead::SlotsRead) {
      PaneLogger(context_, kParkingPane, play_.tally).Failure(QStringLiteral("贴条发生错误！"));
      return Step::End;
    }
    for (const OwnLotSlot& slot : state_.ownLot) {
      const std::optional<bool> ticketable = IsTicketable(slot, exemptNames_, state_.mainAccountUid);
      if (!ticketable) return Step::End;
      if (!*ticketable) continue;
      // The first ticketable car found uses up one retry and returns, so retries_ goes 1, 2, 3
      // over three checks, each asking for a pass. The fourth check reaches 4, no longer below
      // kTicketPasses, and the loop then runs on to write a failure line for each remaining
      // ticketable car.
      if (++retries_ < kTicketPasses) return Step::Pass;
      PaneLogger(context_, kParkingPane, play_.tally).Failure(QStringLiteral("贴条失败！"));
    }
    // Closing dereferences startCash_, so it may be entered only when the header has set it.
    return startCash_ ? Step::Closing : Step::End;
  }

  void Closing() {
    const PaneLogger pane(context_, kParkingPane, play_.tally);
    pane.Banner(QStringLiteral("贴条结束"));
    // The lot read by the last Check came just before this, so the cash compared with the start is
    // the latest one read.
    const std::optional<qint64> cash = WholeNumber(state_.parkingUser.cash);
    if (!cash) return;
    pane.CashWithProfit(state_.parkingUser.cash, *cash - *startCash_);
  }

  ParkingPlay& play_;
  ParkingState& state_;
  RunContext& context_;
  const QString exemptNames_;
  std::optional<qint64> startCash_;  // set when the header was written
  int retries_ = 0;
};

// One line per parked car of the account: where it stands and since when.
std::optional<QString> ParkedCarLine(const MyCar& car, qint64 nowUnixSeconds) {
  QString line = CarText(car);
  // A car without a lot owner's name is reported as ticketed, and its ctime is not looked at, so
  // that text need not be a number.
  if (car.park_real_name.isEmpty()) return line + QStringLiteral(":已经被贴条");
  const std::optional<qint64> ctime = WholeNumber(car.ctime);
  if (!ctime) return std::nullopt;
  const qint64 minutes = MinutesSince(*ctime, nowUnixSeconds);
  // Under one full minute the profit is shown as 0 whatever the page gave.
  const QString profit = minutes == 0 ? QStringLiteral("0") : car.park_profit;
  return line + QStringLiteral("停[") + car.park_real_name + QLatin1Char(']') + QString::number(minutes) +
         QStringLiteral("分钟[盈利:") + profit + QStringLiteral("元]");
}

}  // namespace

std::optional<bool> IsTicketable(const OwnLotSlot& slot, const QString& exemptNames, const QString& mainAccountUid) {
  // Empty slots, exempt names and the main account's car are settled before the space id is
  // parsed, so an unreadable id matters only for a car that could otherwise be ticketed.
  if (slot.car_name.isEmpty()) return false;
  // The semicolons on both sides force a whole-name match: ";Anna;Bo;" exempts "Anna" and "Bo" but
  // not "Ann". The list therefore needs a leading and a trailing ";".
  if (exemptNames.contains(QLatin1Char(';') + slot.car_real_name + QLatin1Char(';'))) return false;
  if (!mainAccountUid.isEmpty() && slot.car_uid == mainAccountUid) return false;
  const std::optional<qint64> parkid = WholeNumber(slot.parkid);
  if (!parkid) return std::nullopt;
  // Space id 65535 has bits 0 to 15 only and passes; 65536 sets bit 16 and is refused.
  return !HasReservedBits(*parkid);
}

bool TicketCar(ParkingPlay& play, const QString& parkid) {
  const QStringList form = {
      QStringLiteral("verify=") + play.state.parkingTokens.Verify,
      QStringLiteral("parkid=") + parkid,
      QStringLiteral("acc=") + play.state.parkingTokens.Acc,
      QStringLiteral("_="),
  };
  const std::optional<QString> reply = play.session.PostForm(QStringLiteral("/parking/post.php"), form);
  if (!reply) return false;
  const bool accepted = ReplyErrno(*reply) == QLatin1String("0");
  play.context.Pause(50);
  return accepted;
}

void TicketOwnLot(ParkingPlay& play, const QString& email, const QString& password) {
  if (LogMissingCredentials(play.context, email, password)) return;
  LotTicketer(play).Run();
}

void ShowParkingReport(ParkingPlay& play, const QString& email, const QString& password) {
  const RunContext& context = play.context;
  if (LogMissingCredentials(context, email, password)) return;
  const ParkingState& state = play.state;
  const PaneLogger pane(context, kParkingPane, play.tally);
  if (ReadOwnLot(play) == OwnLotRead::SlotsRead) pane.Name(state.parkingUser.real_name);
  pane.Cash(state.parkingUser.cash);
  pane.Banner(QStringLiteral("车位信息"));
  for (int i = 0; i < kOwnLotSlots; ++i) {
    const OwnLotSlot& slot = state.ownLot[static_cast<size_t>(i)];
    if (slot.car_real_name.isEmpty()) continue;
    Blue(context, SlotNumber(i) + QStringLiteral("号车位[") + slot.car_real_name + QLatin1Char(']') + slot.car_name +
                      CarColourTag(slot.colour) + QStringLiteral("[获利:") + slot.car_profit + QStringLiteral("元]"));
  }
  if (!ReadMyCars(play)) return;
  pane.Banner(QStringLiteral("停车信息"));
  // One time for the whole report, so the minutes of its lines are comparable.
  const qint64 now = context.clock().UnixSeconds();
  for (const MyCar& car : state.myCars) {
    const std::optional<QString> line = ParkedCarLine(car, now);
    // A ctime that is no number ends the report at this car; the lines before it stay.
    if (!line) return;
    Blue(context, *line);
  }
}

}  // namespace vantuo

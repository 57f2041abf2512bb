/*
 * Parks an account's cars through a small state machine: Run carries out one Step after another,
 * and Reread picks the next from a fresh home page. A pass asks the friends' lots in order and
 * ends with the first accepted move, because the lists of cars and spaces are out of date after
 * it. ParkingState carries those lists and the tokens from the readers to ParkCar, so a home page
 * has to be read before a move is posted. The money earned is the cash on the latest page less the
 * cash on the first readable one.
 */
#include "games/parking/parking_cars.h"

namespace vantuo {
namespace {

// Unreadable re-reads add up over the whole call, and a good page in between does not reset them:
// 120 of them cost a pause of 5000 ms each, 600 seconds together, and the next one ends the call.
constexpr int kFailedReadsBeforeGivingUp = 120;
// Counted where Reread itself finds the page Ready. A call whose first page is Ready makes one
// uncounted pass and 60 more at counts 1 to 60, then gives up at 61; passes reached through the
// empty-lot re-reads are not counted.
constexpr int kPassesBeforeGivingUp = 61;
constexpr int kEmptyLotRereads = 10;
constexpr int kUnreadablePauseMs = 5000;
constexpr int kEmptyLotPauseMs = 1000;

// One call of ParkAllCars: reads, passes of at most one move each, re-reads,
// until the cars are parked, no space is left, or it gives up.
class CarParker {
 public:
  explicit CarParker(ParkingPlay& play)
      : play_(play), state_(play.state), context_(play.context), pane_(play.context, kParkingPane, play.tally) {}

  ParkingResult Run() {
    // The state outlives this call, so a car logged by an earlier call must not make WriteMoveLine
    // remove the last line now.
    state_.lastLoggedKey.clear();
    Step step = Start();
    while (!context_.StopRequested()) {
      switch (step) {
        case Step::Pass:
          OnePass();
          step = Step::Reread;
          break;
        case Step::Reread:
          step = Reread();
          break;
        case Step::GiveUp:
          GiveUp();
          step = Step::Closing;
          break;
        case Step::Closing:
          return Closing() ? result_ : ParkingResult::Interrupted;
        case Step::End:
          return result_;
      }
    }
    return ParkingResult::Interrupted;
  }

 private:
  enum class Step { Pass, Reread, GiveUp, Closing, End };

  Step Start() {
    const HomeRead status = ReadParkingState(play_);
    if (status == HomeRead::Unreadable) return Step::Reread;  // no header for an unreadable first page
    pane_.Name(state_.parkingUser.real_name);
    pane_.Cash(state_.parkingUser.cash);
    pane_.Banner(QStringLiteral("开始停车"));
    if (!TakeStartCash()) return Interrupt();
    switch (status) {
      case HomeRead::NoCarMayMove:
        Red(QStringLiteral("停车时间未满15分钟，不能更换车位！"));
        result_ = ParkingResult::Finished;
        // Reads once more before closing, so a car that comes of age between the two reads still
        // gets its pass.
        return Step::Reread;
      case HomeRead::NoFriendWithFreeLot:
        pane_.Failure(QStringLiteral("无有效空车位！"));
        result_ = ParkingResult::NoFreeSpace;
        return Step::Closing;
      case HomeRead::Unreadable:
      case HomeRead::Ready:
        break;
    }
    return Step::Pass;
  }

  Step Reread() {
    const HomeRead status = ReadParkingState(play_);
    // Start leaves the opening cash unset when its page was unreadable; it is then taken here,
    // before any move can change it.
    if (!startCash_ && status != HomeRead::Unreadable && !TakeStartCash()) return Interrupt();
    switch (status) {
      case HomeRead::Unreadable:
        if (failedReads_ >= kFailedReadsBeforeGivingUp) {
          pane_.Failure(QStringLiteral("停车失败！"));
          result_ = ParkingResult::GaveUp;
          return Step::End;
        }
        ++failedReads_;
        context_.Pause(kUnreadablePauseMs);
        return Step::Reread;
      case HomeRead::NoCarMayMove:
        result_ = ParkingResult::Finished;
        return Step::Closing;
      case HomeRead::NoFriendWithFreeLot:
        // Waits for a space to come free, ten re-reads a second apart. Any result but Ready, an
        // unreadable page included, just uses up one of the ten.
        for (int i = 0; i < kEmptyLotRereads; ++i) {
          if (context_.StopRequested()) return Interrupt();
          context_.Pause(kEmptyLotPauseMs);
          if (ReadParkingState(play_) == HomeRead::Ready) return Step::Pass;
        }
        pane_.Failure(QStringLiteral("无有效空车位！"));
        result_ = ParkingResult::NoFreeSpace;
        return Step::Closing;
      case HomeRead::Ready:
        break;
    }
    ++passes_;
    return passes_ >= kPassesBeforeGivingUp ? Step::GiveUp : Step::Pass;
  }

  // Tries the friends in order; stops at the first move.
  void OnePass() {
    const QVector<ParkingFriend> friends = state_.parkingFriends;
    for (const ParkingFriend& parkingFriend : friends) {
      if (context_.StopRequested()) return;
      // Each lot read replaces state_.freeSpaces, so TryFriend has to follow at once, before
      // another friend's lot is read.
      if (ReadFriendLot(play_, parkingFriend.uid, parkingFriend.neighbor) != FriendLotRead::FreeSpace) continue;
      if (TryFriend(parkingFriend)) return;
    }
  }

  // Every car for one space before the next space. True when a car moved.
  bool TryFriend(const ParkingFriend& parkingFriend) {
    const QVector<FreeSpace> spaces = state_.freeSpaces;
    const QVector<MovableCar> cars = state_.movableCars;
    for (const FreeSpace& space : spaces) {
      for (const MovableCar& car : cars) {
        if (car.park_uid == parkingFriend.uid) continue;  // it stands in this lot already
        if (LastMoveDidNotShow(parkingFriend, car)) {
          // A neighbour's lot is left whole; an ordinary friend's only this space.
          if (parkingFriend.neighbor == QLatin1String("1")) return false;
          // With cars A, B, C and B the one whose move did not show, every further space is
          // offered to A and then abandoned at B; C is not tried in this lot during the pass.
          break;
        }
        if (!ParkCar(play_, parkingFriend.uid, space.parkid, car.carid, parkingFriend.neighbor)) continue;
        // Must come before lastLoggedKey is set: WriteMoveLine compares the car with the one
        // logged before it, and would otherwise find them equal each time.
        WriteMoveLine(car, parkingFriend);
        state_.lastLoggedKey = car.carid;
        lastFriend_ = parkingFriend.uid;
        lastCar_ = car.carid;
        return true;
      }
    }
    return false;
  }

  // The last move of this car into this lot was accepted, yet the page still
  // shows the car unparked.
  bool LastMoveDidNotShow(const ParkingFriend& parkingFriend, const MovableCar& car) const {
    return lastFriend_ == parkingFriend.uid && lastCar_ == car.carid && car.park_real_name.isEmpty();
  }

  // The pane keeps only the newest line of a car.
  void WriteMoveLine(const MovableCar& car, const ParkingFriend& parkingFriend) {
    const QString carText = CarText(car);
    // A car that stood nowhere has earned nothing, whatever park_profit holds.
    const QString profit = car.park_real_name.isEmpty() ? QStringLiteral("0") : car.park_profit;
    const QString line = carText + QLatin1Char(':') + car.park_real_name + QStringLiteral("->") +
                         parkingFriend.real_name + QStringLiteral("[盈利:") + profit + QStringLiteral("元]");
    RunHost& host = context_.host();
    if (car.carid == state_.lastLoggedKey) host.RemoveLastLogLine();
    host.RemoveRecentLogLines(QLatin1Char(']') + carText + QLatin1Char(':'));
    Blue(line);
  }

  void GiveUp() {
    pane_.Failure(QStringLiteral("停车失败！"));
    result_ = ParkingResult::GaveUp;
    for (const MovableCar& car : std::as_const(state_.movableCars)) {
      const QString carText = CarText(car);
      context_.host().RemoveRecentLogLines(QLatin1Char(']') + carText + QLatin1Char(':'));
      Red(carText + QLatin1Char(':') + car.park_real_name + QStringLiteral("[盈利:") + car.park_profit +
          QStringLiteral("元]:无法完成停车"));
    }
  }

  // Works out the profit from the last page read: 5300 now and 5000 at the start give 300. False
  // when either amount is not a whole number, which Run turns into Interrupted in place of
  // result_.
  bool Closing() {
    pane_.Banner(QStringLiteral("停车结束"));
    const std::optional<qint64> cash = WholeNumber(state_.parkingUser.cash);
    if (!cash || !startCash_) return false;
    pane_.CashWithProfit(state_.parkingUser.cash, *cash - *startCash_);
    return true;
  }

  bool TakeStartCash() {
    startCash_ = WholeNumber(state_.parkingUser.cash);
    return startCash_.has_value();
  }

  Step Interrupt() {
    result_ = ParkingResult::Interrupted;
    return Step::End;
  }

  void Blue(const QString& text) const { pane_.Blue(text); }
  void Red(const QString& text) const { pane_.Red(text); }

  ParkingPlay& play_;
  ParkingState& state_;
  RunContext& context_;
  const PaneLogger pane_;
  std::optional<qint64> startCash_;
  // Friend and car of the latest accepted move; they stay set across re-reads until another move
  // is accepted, which is what LastMoveDidNotShow relies on.
  QString lastFriend_;
  QString lastCar_;
  int failedReads_ = 0;
  int passes_ = 0;
  ParkingResult result_ = ParkingResult::Interrupted;
};

}  // namespace

// WriteMoveLine and GiveUp also search the log for this text to remove a car's older lines, so
// lines and searches must keep using the same form.
QString CarText(const ParkingCar& car) { return car.car_name + CarColourTag(car.colour); }

bool ParkCar(ParkingPlay& play, const QString& parkUid, const QString& parkid, const QString& carid,
             const QString& neighbor) {
  const QStringList form = {
      QStringLiteral("verify=") + play.state.parkingTokens.Verify,
      QStringLiteral("park_uid=") + parkUid,
      QStringLiteral("parkid=") + parkid,
      QStringLiteral("carid=") + carid,
      QStringLiteral("neighbor=") + neighbor,
      QStringLiteral("acc=") + play.state.parkingTokens.Acc,
      QStringLiteral("first_fee_parking=0"),
      QStringLiteral("_="),
  };
  const std::optional<QString> reply = play.session.PostForm(QStringLiteral("/parking/park.php"), form);
  if (!reply) return false;
  play.context.Pause(1000);
  // An answered request is not yet a move: the site may refuse it with another error number, and
  // TryFriend then offers the space to the next car.
  const bool accepted = ReplyErrno(*reply) == QLatin1String("0");
  play.context.Pause(50);
  return accepted;
}

ParkingResult ParkAllCars(ParkingPlay& play, const QString& email, const QString& password) {
  if (email.isEmpty() || password.isEmpty()) {
    play.context.Log(QStringLiteral("请输入Email和密码！"), kParkingPane, kRed);
    return ParkingResult::Finished;
  }
  // A new CarParker for each call starts the counters, the opening cash and the last move afresh,
  // while the tokens in play.state carry over.
  return CarParker(play).Run();
}

}  // namespace vantuo

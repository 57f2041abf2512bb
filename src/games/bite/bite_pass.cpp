/*
 * Plays one bite pass as a chain of requests in which the pages read decide the next step.
 * BiteRequests makes a failed request and a landing outside the game look alike, and the first of
 * either ends the pass. The latest acc token lives in BitePass and is shared by reference with
 * BiteRequests and RestAtFriend, so a token taken from one page reaches the forms sent later.
 * Lists are copied out of their stores before use.
 */
#include "games/bite/bite_pass.h"

#include "games/bite/bite_pages.h"
#include "games/bite/bite_module.h"
#include "session/page_script.h"

#include <optional>

namespace vantuo {
namespace {

constexpr int kPauseAfterBiteMs = 1000;

QString HomePath() { return QStringLiteral("/~bite/index.php"); }
QString TokenEnd() { return QStringLiteral("if (g_be_rest_uid)"); }

// A copy of a store's list, read from its file first.
template <typename Store>
typename Store::List LoadedCopy(Store* store) {
  if (!store) return {};
  // Loading before the snapshot lets a list changed in its file since the last pass take effect.
  store->Load();
  return store->Snapshot();
}

// The site sends a visitor without a session to its front page or the log-in
// page; a game reply that lands there is no game page.
bool LandedOutsideTheGame(const SiteSession& session) {
  const QString& root = session.siteRoot();
  const QString reached = session.FinalAddress();
  // The bare root is compared whole, because the game's own addresses begin with it too; a prefix
  // test would reject those as well.
  return reached == root + QStringLiteral("/") || reached.startsWith(root + QStringLiteral("/?")) ||
         reached.startsWith(root + QStringLiteral("/login/"));
}

// The requests of one pass over the run's session; every failure ends the pass.
class BiteRequests {
 public:
  BiteRequests(AccountPlay& play, QString& lastToken) : play_(play), lastToken_(lastToken) {}

  std::optional<QString> Page(const QString& pathAndQuery) {
    std::optional<QString> page = play_.session.Get(pathAndQuery);
    // The request itself may succeed and still end on the log-in page. The address is tested
    // straight after the request, before another one can replace it.
    if (page && LandedOutsideTheGame(play_.session)) return std::nullopt;
    return page;
  }

  bool Post(const QString& path, const QStringList& form) {
    return play_.session.PostForm(path, form) && !LandedOutsideTheGame(play_.session);
  }

  // The page's acc token; a page without a token script keeps the last one.
  void TakeToken(const QString& page) {
    const AccToken acc = ComputeAccToken(page, TokenEnd());
    if (acc.found) lastToken_ = acc.token;
  }
  const QString& token() const { return lastToken_; }

 private:
  AccountPlay& play_;
  QString& lastToken_;
};

bool Ticked(const AccountPlay& play, QLatin1String option) { return play.Options().Ticked(RunKind::House, option); }

class BitePass {
 public:
  BitePass(AccountPlay& play, ListStores* stores) : play_(play), stores_(stores), requests_(play, lastToken_) {}

  BitePassOutcome Run() {
    const FriendIdList priority = LoadedCopy(stores_ ? &stores_->bitePriority : nullptr);
    restFirst_ = LoadedCopy(stores_ ? &stores_->biteRest : nullptr);

    const std::optional<QString> home = requests_.Page(HomePath());
    if (!home) return BitePassOutcome::Failed;
    // Runs before the stamina and room checks, so requests are accepted even when the pass then
    // goes no further than resting.
    for (const QString& requester : RequestsToAccept(*home)) {
      const QStringList form{QStringLiteral("touid=") + requester, QStringLiteral("agree=1")};
      if (!requests_.Post(QStringLiteral("/~bite/~agree.php"), form)) return BitePassOutcome::Failed;
    }
    // Tested before the room check: a page that shows both marks leads to Rest(), not to
    // AlreadyResting.
    if (StaminaSpent(*home)) return Rest();
    if (RestingInARoom(*home)) return BitePassOutcome::AlreadyResting;

    if (Ticked(play_, bite_options::kBiteShield)) {
      // An empty optional is a failed request and ends the pass, while 0 means this account
      // protects nobody and biting goes on.
      const std::optional<int> shields = Shield(OwnId(*home));
      if (!shields) return BitePassOutcome::Failed;
      if (*shields > 0) return BitePassOutcome::Shielded;
    }

    const int level = BiteLevel(*home);
    const std::optional<QString> bitable = requests_.Page(QStringLiteral("/~bite/~bitable.php"));
    if (!bitable) return BitePassOutcome::Failed;
    QVector<BiteFriend> targets = BiteTargets(*bitable, level);
    // The priority list serves twice: it sets the order and, with the whitelist option, also the
    // selection. If that option is ticked and the list is empty, the pass ends with NobodyToBite.
    MoveToFront(targets, priority);
    if (Ticked(play_, bite_options::kBiteWhitelistOnly)) targets = OnlyListed(targets, priority);
    if (targets.isEmpty()) return BitePassOutcome::NobodyToBite;
    return BiteAll(targets);
  }

 private:
  // The shield requests sent for the groups ownId protects; nothing when a
  // request failed. A missing own ID protects nobody.
  std::optional<int> Shield(const QString& ownId) {
    if (ownId.isEmpty()) return 0;
    int sent = 0;
    // Counts requests, not groups looked at: if account 7 is a protector in two of three groups,
    // sent ends at 2. The loop keeps the temporary list alive until it ends.
    for (const ShieldGroup& group : LoadedCopy(stores_ ? &stores_->biteShield : nullptr)) {
      if (!IsSiteId(group.protectedId)) continue;
      for (const QString& protector : group.protectingIds) {
        if (protector != ownId) continue;
        const QStringList form{QStringLiteral("touid=") + group.protectedId, QStringLiteral("_=")};
        if (!requests_.Post(QStringLiteral("/~bite/~shield.php"), form)) return std::nullopt;
        play_.Log(QStringLiteral("咬人保护大号"), kBlue);
        ++sent;
      }
    }
    return sent;
  }

  BitePassOutcome BiteAll(const QVector<BiteFriend>& targets) {
    for (const BiteFriend& target : targets) {
      // Looked at once per friend, before the style page is fetched; the inner loop over a
      // friend's bites does not ask again.
      if (play_.context.StopRequested()) return BitePassOutcome::Stopped;
      const std::optional<QString> stylePage = requests_.Page(QStringLiteral("/~bite/~style.php?touid=") + target.id);
      if (!stylePage) return BitePassOutcome::Failed;
      requests_.TakeToken(*stylePage);
      const BiteChoice choice = ReadBiteChoice(*stylePage);
      // Built once per friend after TakeToken, so a second bite sends the same token, style and
      // position as the first.
      const QStringList form{QStringLiteral("acc=") + requests_.token(), QStringLiteral("touid=") + target.id,
                             QStringLiteral("style=") + choice.style, QStringLiteral("position=") + choice.position};
      for (int bite = 1; bite <= target.bites; ++bite) {
        if (!requests_.Post(QStringLiteral("/~bite/~bite.php"), form)) return BitePassOutcome::Failed;
        play_.Log(QStringLiteral("咬[") + target.name + QStringLiteral("]") + QString::number(bite) +
                      QStringLiteral("口"),
                  kBlue);
        play_.context.Pause(kPauseAfterBiteMs);
        // The home page is read again after each bite because the stamina mark is looked for
        // there. With two targets of 2 bites each and stamina for three bites, the third reading
        // finds the mark and the pass goes to rest with the last bite unsent.
        const std::optional<QString> home = requests_.Page(HomePath());
        if (!home) return BitePassOutcome::Failed;
        if (StaminaSpent(*home)) return Rest();
      }
    }
    return BitePassOutcome::BitAll;
  }

  BitePassOutcome Rest() {
    // NoPlace counts as Rested here too: the outcome says that resting was tried, not that a room
    // was found.
    return RestAtFriend(play_, restFirst_, lastToken_) == RestOutcome::Failed ? BitePassOutcome::Failed
                                                                               : BitePassOutcome::Rested;
  }

  AccountPlay& play_;
  ListStores* stores_;
  QString lastToken_;
  // Declared after lastToken_, to which it holds a reference.
  BiteRequests requests_;
  FriendIdList restFirst_;
};

}  // namespace

BitePassOutcome RunBitePass(AccountPlay& play, ListStores* stores) {
  try {
    return BitePass(play, stores).Run();
  } catch (...) {  // out of memory and the like: the pass ends like any failed one
    return BitePassOutcome::Failed;
  }
}

RestOutcome RestAtFriend(AccountPlay& play, const QStringList& restFirst, QString& lastToken) {
  // Works on the caller's token, so a token found on the friend's page is also visible to the
  // caller afterwards.
  BiteRequests requests(play, lastToken);
  const std::optional<QString> restable = requests.Page(QStringLiteral("/~bite/~restable.php"));
  if (!restable) return RestOutcome::Failed;
  QVector<BiteFriend> places = RestPlaces(*restable);
  MoveToFront(places, restFirst);
  // Has to come before front(), which is undefined on an empty vector.
  if (places.isEmpty()) return RestOutcome::NoPlace;
  const BiteFriend& place = places.front();
  // This page is fetched for its token, which the rest form below sends; without a token script
  // there, the form carries the token from the pass's earlier pages.
  const std::optional<QString> friendHome = requests.Page(HomePath() + QStringLiteral("?touid=") + place.id);
  if (!friendHome) return RestOutcome::Failed;
  requests.TakeToken(*friendHome);
  const QStringList form{QStringLiteral("acc=") + requests.token(), QStringLiteral("touid=") + place.id};
  if (!requests.Post(QStringLiteral("/~bite/~rest.php"), form)) return RestOutcome::Failed;
  play.Log(QStringLiteral("去[") + place.name + QStringLiteral("]家休息"), kBlue);
  return RestOutcome::Rested;
}

}  // namespace vantuo

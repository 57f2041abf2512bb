/*
 * Creates the demo accounts and holds what the simulated site shares: the accounts, a clock and a
 * source of random numbers. MakeDemoAccounts derives logins, names and installed applications from
 * a seed, and World keeps the result and looks accounts up by email or uid. World draws later
 * numbers from a second generator with a different seed, so the number of accounts created does
 * not shift them. The clock follows the system time plus an offset until SetNow pins it.
 */
#include "demosite/world.h"

#include <QDateTime>
#include <iterator>

namespace vantuo::demo {
namespace {

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
const char* const kGivenNames[] = {"子轩", "欣怡", "浩然", "雨桐", "梓涵", "一诺", "俊杰", "思远",
                                   "晓燕", "海峰", "志明", "丽华", "建军", "婷婷", "文博", "佳琪"};

// Letters and digits that cannot be mistaken for one another, and one "+" in
// every password: the client sends it unescaped and it must arrive as itself.
constexpr char kPasswordAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
// Counts the drawn characters; with the "+" a password has nine.
constexpr int kPasswordLength = 8;

// Keeps the world's own numbers apart from the numbers the accounts came from.
constexpr quint32 kWorldStream = 0x5EED0001u;

QString DrawPassword(QRandomGenerator& random) {
  QString password;
  for (int i = 0; i < kPasswordLength; ++i) {
    // sizeof includes the terminating zero, which must not be drawn, hence the - 1.
    const auto index = random.bounded(static_cast<quint32>(sizeof kPasswordAlphabet - 1));
    password += QLatin1Char(kPasswordAlphabet[index]);
  }
  // The position is 1..7, so the "+" is never the first or last character.
  password.insert(1 + static_cast<int>(random.bounded(static_cast<quint32>(kPasswordLength - 1))), QLatin1Char('+'));
  return password;
}

QString DrawName(QRandomGenerator& random, const QSet<QString>& taken) {
  const auto surnames = static_cast<quint32>(std::size(kSurnames));
  const auto givenNames = static_cast<quint32>(std::size(kGivenNames));
  // Redraws until the name is new. With 20 surnames and 16 given names the loop would never end
  // once all 320 are taken, so from then on a repeat is accepted.
  for (;;) {
    const QString name = QString::fromUtf8(kSurnames[random.bounded(surnames)]) +
                         QString::fromUtf8(kGivenNames[random.bounded(givenNames)]);
    // Past the number of combinations names may repeat; a demo rarely gets there.
    if (!taken.contains(name) || taken.size() >= static_cast<qsizetype>(surnames * givenNames)) return name;
  }
}

QString DrawUid(QRandomGenerator& random, const QSet<QString>& taken) {
  for (;;) {
    const QString uid = QString::number(10000000 + random.bounded(90000000u));
    if (!taken.contains(uid)) return uid;
  }
}

// So that a world of two accounts or more always shows both cases, the first
// account has every application and the second none; the others draw.
QSet<int> DrawInstalledApps(QRandomGenerator& random, int index, int count) {
  QSet<int> installed;
  // The first two accounts use no random numbers here. A lone account falls outside the pattern
  // and draws like the rest.
  const bool fixedPattern = count >= 2 && index < 2;
  for (const DemoApp& app : StandardApps()) {
    const bool wanted = fixedPattern ? index == 0 : random.bounded(2u) == 1;
    if (wanted) installed.insert(app.aid);
  }
  return installed;
}

}  // namespace

// The order matters beyond display: DrawInstalledApps spends one draw per entry, so moving or
// adding one changes the accounts generated for a seed.
QVector<DemoApp> StandardApps() {
  return {
      {apps::kParking, QString::fromUtf8("抢车位"), QStringLiteral("/!parking/index.php")},
      {apps::kFriendTrading, QString::fromUtf8("朋友买卖"), QStringLiteral("/~slave/index.php")},
      {apps::kHouse, QString::fromUtf8("买房子"), QStringLiteral("/!house/index.php?_lgmode=pri")},
      {apps::kBite, QString::fromUtf8("咬人"), QStringLiteral("/!bite/index.php")},
  };
}

// One generator serves all accounts in turn, so the order of the draws is part of the result for a
// seed. Emails are numbered from 1 and need no draw. A count of zero or less gives an empty list.
QVector<DemoAccount> MakeDemoAccounts(quint32 seed, int count) {
  QRandomGenerator random(seed);
  QVector<DemoAccount> accounts;
  QSet<QString> names;
  QSet<QString> uids;
  for (int i = 0; i < count; ++i) {
    DemoAccount account;
    account.email = QStringLiteral("demo%1@vantuo.demo").arg(i + 1);
    account.password = DrawPassword(random);
    account.uid = DrawUid(random, uids);
    account.name = DrawName(random, names);
    account.installedApps = DrawInstalledApps(random, i, count);
    uids.insert(account.uid);
    names.insert(account.name);
    accounts.append(account);
  }
  return accounts;
}

World::World(const DemoOptions& options)
    : seed_(options.seed),
      charset_(options.charset),
      accounts_(MakeDemoAccounts(options.seed, options.accountCount)),
      random_(options.seed ^ kWorldStream) {}

// The pointer leads into accounts_, so changes through it reach the stored account. Case is
// ignored here, whereas FindByUid compares exactly.
DemoAccount* World::FindByEmail(const QString& email) {
  for (DemoAccount& account : accounts_) {
    if (account.email.compare(email, Qt::CaseInsensitive) == 0) return &account;
  }
  return nullptr;
}

DemoAccount* World::FindByUid(const QString& uid) {
  for (DemoAccount& account : accounts_) {
    if (account.uid == uid) return &account;
  }
  return nullptr;
}

// A pinned time wins, and offset_ is then left out.
qint64 World::Now() const {
  if (fixedNow_) return *fixedNow_;
  return QDateTime::currentSecsSinceEpoch() + offset_;
}

void World::SetNow(qint64 unixSeconds) { fixedNow_ = unixSeconds; }

// Moves whichever clock is in use: after SetNow(1000), Advance(60) makes Now() return 1060, while
// an unpinned clock runs on 60 seconds ahead of the system.
void World::Advance(qint64 seconds) {
  if (fixedNow_) {
    *fixedNow_ += seconds;
  } else {
    offset_ += seconds;
  }
}

quint32 World::Draw() { return random_.generate(); }

// Returns 0..bound - 1. A bound of 0 gives 0 and leaves the generator where it was.
quint32 World::Draw(quint32 bound) { return bound == 0 ? 0 : random_.bounded(bound); }

}  // namespace vantuo::demo

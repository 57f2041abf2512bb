#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QVector>
#include <optional>

namespace vantuo::demo {

struct DemoOptions {
  quint32 seed = 1;
  int accountCount = 5;
  QByteArray charset = "utf-8";  // "gbk": every reply is encoded as GBK and declared so
};

// The applications the site offers out of the box. Game modules may register
// more (DemoSite::RegisterApp).
namespace apps {
inline constexpr int kParking = 1040;
inline constexpr int kFriendTrading = 1028;
inline constexpr int kHouse = 1062;
inline constexpr int kBite = 1048;
}  // namespace apps

struct DemoApp {
  int aid = 0;
  QString name;       // shown on the home and install pages
  QString indexPath;  // the game's own page, linked absolutely from the installed app page
};

// The four applications above with their names and game pages.
QVector<DemoApp> StandardApps();

struct DemoAccount {
  QString email;
  QString password;
  QString uid;
  QString name;  // display name
  QSet<int> installedApps;
};

// The same seed and count always give the same accounts: e-mails
// "demo1@vantuo.demo" and on, passwords, uids and Chinese names drawn from the
// seed. With two accounts or more, the first has every standard application
// installed and the second none.
QVector<DemoAccount> MakeDemoAccounts(quint32 seed, int count);

// The site's state: accounts, the demo clock and the world's own random
// numbers. Not thread-safe by itself; DemoSite hands it out only under its lock.
class World {
 public:
  explicit World(const DemoOptions& options);

  quint32 seed() const { return seed_; }
  const QByteArray& charset() const { return charset_; }

  // "http://127.0.0.1:PORT" once the site listens; game pages link absolute
  // addresses below it.
  const QString& root() const { return root_; }
  void SetRoot(const QString& root) { root_ = root; }

  QVector<DemoAccount>& accounts() { return accounts_; }
  const QVector<DemoAccount>& accounts() const { return accounts_; }
  DemoAccount* FindByEmail(const QString& email);  // e-mail compared without regard to case
  DemoAccount* FindByUid(const QString& uid);

  // The demo clock in Unix seconds. It follows the real clock (plus what
  // Advance added) until SetNow fixes it; a fixed clock moves only by Advance.
  qint64 Now() const;
  void SetNow(qint64 unixSeconds);
  void Advance(qint64 seconds);

  // The world's own random numbers: the same seed and the same order of
  // calls give the same numbers, so a replayed run meets the same world.
  quint32 Draw();
  quint32 Draw(quint32 bound);  // from 0 to bound - 1

 private:
  quint32 seed_;
  QByteArray charset_;
  QString root_;
  QVector<DemoAccount> accounts_;
  std::optional<qint64> fixedNow_;
  qint64 offset_ = 0;
  QRandomGenerator random_;
};

}  // namespace vantuo::demo

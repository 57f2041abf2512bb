// Writes real pages of the built-in demo site as seeds for the fuzz targets:
// one demo account logs in over loopback and its game pages are saved as the
// readers get them (the parking target's inputs start with the byte that
// picks its reader).
//
//   demo_pages FOLDER      writes FOLDER/TARGET/NAME for each target fed

#include "demosite/demo_site.h"
#include "session/site_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

using namespace vantuo;

bool Save(const QString& folder, const QString& target, const QString& name, const QByteArray& bytes) {
  if (!QDir().mkpath(QDir(folder).filePath(target))) return false;
  QFile file(QDir(folder).filePath(target + QLatin1Char('/') + name));
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_pages FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  demo::DemoSite site(demo::DemoOptions{.seed = 7, .accountCount = 8});
  if (!site.Start()) return 1;
  ClientSettings client;
  client.siteRoot = site.root();
  SiteSession session(client);
  const demo::DemoAccount account = site.Accounts().value(0);
  if (!session.Login(account.email, account.password)) return 1;

  struct Page {
    const char* path;
    const char* target;
    const char* name;
    char selector;  // 0: none
  };
  const Page pages[] = {
      {"/app/app.php?aid=1040", "parking_readers_fuzz", "demo_parking_home", '\0'},
      {"/app/app.php?aid=1040", "parking_readers_fuzz", "demo_parking_own_lot", '\2'},
      {"/app/app.php?aid=1040", "scraping_fuzz", "demo_parking_home", 0},
      {"/app/app.php?aid=1040", "page_script_fuzz", "demo_parking_home", 0},
      {"/app/app.php?aid=1062", "house_readers_fuzz", "demo_house_home", 0},
      {"/app/app.php?aid=1062", "scraping_fuzz", "demo_house_home", 0},
      {"/friend/", "scraping_fuzz", "demo_friends", 0},
  };
  int saved = 0;
  for (const Page& page : pages) {
    const std::optional<QString> text = session.Get(QString::fromLatin1(page.path));
    if (!text) continue;
    QByteArray bytes = text->toUtf8();
    if (QByteArray(page.target) == "parking_readers_fuzz") bytes.prepend(page.selector);
    if (Save(folder, QString::fromLatin1(page.target), QString::fromLatin1(page.name), bytes)) ++saved;
  }
  std::printf("demo_pages: %d pages saved\n", saved);
  return saved > 0 ? 0 : 1;
}

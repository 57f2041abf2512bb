#pragma once

// The demo mode of both programs (`vantuo --demo`, `vantuo-cli --demo`): the
// built-in demo site on 127.0.0.1 and, unless a data folder is given, a fresh
// temporary data folder holding the demo site's accounts. The only unit of
// this folder that knows the client's stored files; the demo site itself
// shares no code with the client.

#include "demosite/demo_site.h"
#include "storage/container.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vantuo {

class DemoLaunch {
 public:
  static constexpr quint32 kSeed = 1;
  static constexpr int kAccounts = 5;

  DemoLaunch();
  ~DemoLaunch();
  DemoLaunch(const DemoLaunch&) = delete;
  DemoLaunch& operator=(const DemoLaunch&) = delete;

  // Starts the site on a free port; with dataDir empty, makes a fresh
  // temporary data folder. False when either fails.
  bool Start(const QString& dataDir);
  QString siteRoot() const { return site_.root(); }
  // The given folder, or the fresh one.
  QString dataDir() const { return dataDir_; }
  bool MadeFolder() const { return freshFolder_ != nullptr; }

  // Writes the site's accounts as "user.db" of the fresh folder, under the
  // cipher constant of location; nothing to do (true) for a given folder.
  bool FillFreshFolder(const StorageLocation& location) const;
  // Removes the fresh folder now (a program ending without unwinding).
  void RemoveFreshFolder();

  demo::DemoSite& site() { return site_; }

 private:
  demo::DemoSite site_;
  std::unique_ptr<QTemporaryDir> freshFolder_;
  QString dataDir_;
};

}  // namespace vantuo

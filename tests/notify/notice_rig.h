#pragma once

// vantuo-cli against the demo site with the notice channels pointed at
// receivers on 127.0.0.1, and the search for secrets in everything the
// program leaves behind: its output, its log files, its run history.

#include "demosite/demo_site.h"
#include "storage/records.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace vantuo::testing {

struct CliOutcome {
  int exitCode = -1;
  QString out;
  QString err;
};

class NoticeRig {
 public:
  // accounts demo accounts; the one at wrongPassword (if any) with a wrong one.
  NoticeRig(int accounts, int wrongPassword);

  bool ready() const { return started_ && saved_; }
  QString folder() const { return folder_.path(); }
  QString iniPath() const { return folder_.filePath(QStringLiteral("vantuo.ini")); }

  // Settings written to vantuo.ini (owner-only, as a user would keep it).
  bool WriteSettings(const QStringList& assignments) const;
  CliOutcome Cli(const QStringList& command) const;

  // Every secret of the accounts and of these texts, looked for in what the
  // runs so far printed, in the log files and in the history files; the
  // places it was found, empty when none.
  QStringList SecretsFound(const QStringList& secrets) const;

  AccountList list;

 private:
  demo::DemoSite site_;
  QTemporaryDir folder_;
  bool started_ = false;
  bool saved_ = false;
  mutable QByteArray printed_;
};

}  // namespace vantuo::testing

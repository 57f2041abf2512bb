#pragma once

// vantuo-cli as a person runs it: a data folder of its own, a process per
// command, an optional standard input; and the demo parking site with its
// accounts stored in that folder.

#include "parking_run/demo_parking_rig.h"
#include "support/program_run.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vantuo::testing {

using CliOutcome = ProgramOutcome;

// Runs vantuo-cli with arguments, input written to its standard input (then
// closed), and waits for it.
CliOutcome RunCli(const QStringList& arguments, const QByteArray& input = {});

// A data folder, and the demo parking site (four accounts) when asked for.
class CliSetupRig {
 public:
  QString folder() const { return folder_.path(); }
  QString IniPath() const { return folder_.filePath(QStringLiteral("vantuo.ini")); }
  void WriteIni(const QByteArray& text) const;
  QString ReadIni() const;

  // vantuo-cli with --data-dir (and --site when the site runs) before command.
  CliOutcome Cli(const QStringList& command, const QByteArray& input = {}) const;

  DemoParkingRig& StartSite();
  // The site's accounts stored in the folder, as "accounts add" would.
  bool StoreSiteAccounts();
  // The stored accounts.
  AccountList Stored() const;

 private:
  QTemporaryDir folder_;
  std::unique_ptr<DemoParkingRig> site_;
};

}  // namespace vantuo::testing

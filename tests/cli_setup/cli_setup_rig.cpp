/*
 * Gives the tests one temporary data folder and runs each command as a separate process on it.
 * State passes between commands, and between a test and the program, only through the files there
 * and the demo site. StartSite has to come before StoreSiteAccounts, and before a Cli call that
 * should get the site's address.
 */
#include "cli_setup/cli_setup_rig.h"

#include "storage/list_stores.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace vantuo::testing {

CliOutcome RunCli(const QStringList& arguments, const QByteArray& input) {
  ProgramRun run;
  run.input = input;
  return RunProgram(QStringLiteral(VANTUO_CLI_PROGRAM), arguments, run);
}

void CliSetupRig::WriteIni(const QByteArray& text) const {
  QFile file(IniPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(text), text.size());
}

QString CliSetupRig::ReadIni() const {
  QFile file(IniPath());
  // A file that cannot be opened reads as an empty string, so a missing ini looks like an empty
  // one.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

CliOutcome CliSetupRig::Cli(const QStringList& command, const QByteArray& input) const {
  QStringList arguments{QStringLiteral("--data-dir"), folder()};
  if (site_) arguments << QStringLiteral("--site") << site_->site.root();
  return RunCli(arguments + command, input);
}

DemoParkingRig& CliSetupRig::StartSite() {
  site_ = std::make_unique<DemoParkingRig>(4);
  return *site_;
}

// False, with nothing saved, when StartSite has not run: site_ is tested before it is used.
bool CliSetupRig::StoreSiteAccounts() {
  AccountStore store(StorageLocation::InFolder(folder(), Settings()));
  return site_ && store.Save(site_->SiteAccounts()) == StorageResult::Done;
}

AccountList CliSetupRig::Stored() const {
  AccountStore store(StorageLocation::InFolder(folder(), Settings()));
  store.Load();
  return store.Snapshot();
}

}  // namespace vantuo::testing

#pragma once

// Controller: the two companion programs beside the executable ("Browser.exe"
// opens one account in a browser, "Vote.exe" gets every account), started
// with an argument list, never through a shell.

#include "platform/settings.h"
#include "shell/shell_services.h"

namespace vantuo {

class CompanionPrograms {
 public:
  CompanionPrograms(const ShellServices& services, const Settings& settings)
      : services_(services), settings_(settings) {}

  void OpenInBrowser(const QString& email, const QString& password) const;
  void StartVote(const AccountList& accounts) const;
  // Whether the main account is one of the maker's (the vote and the
  // invitation text are shown then).
  bool IsMakerAccount(const AccountList& accounts) const;

 private:
  QString ProgramPath(const QString& name) const;

  const ShellServices& services_;
  const Settings& settings_;
};

}  // namespace vantuo

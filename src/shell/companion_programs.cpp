// Controller: starting the companion programs with their argument lists.

#include "shell/companion_programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vantuo {

QString CompanionPrograms::ProgramPath(const QString& name) const {
  // An empty programFolder means the folder of the running executable.
  const QString folder =
      services_.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : services_.programFolder;
  return QDir(folder).filePath(name);
}

void CompanionPrograms::OpenInBrowser(const QString& email, const QString& password) const {
  const QString program = ProgramPath(QStringLiteral("Browser.exe"));
  // The marker comes first, then e-mail and password as separate arguments, so blanks or quotes in
  // a password need no escaping here. The program's own folder is passed as the last argument.
  services_.startProgram(program, {settings_.Text(keys::kCompanionMarker), email, password},
                         QFileInfo(program).absolutePath());
}

void CompanionPrograms::StartVote(const AccountList& accounts) const {
  QStringList arguments{settings_.Text(keys::kCompanionMarker)};
  // Each account adds its e-mail and then its password after the marker, so two accounts make five
  // arguments.
  for (qsizetype i = 0; i < accounts.count(); ++i) arguments << accounts.emails.at(i) << accounts.passwords.at(i);
  const QString program = ProgramPath(QStringLiteral("Vote.exe"));
  services_.startProgram(program, arguments, QFileInfo(program).absolutePath());
}

bool CompanionPrograms::IsMakerAccount(const AccountList& accounts) const {
  if (accounts.count() == 0) return false;
  // Entries are separated by ";" and trimmed when compared, so "a; b" names "a" and "b". Only the
  // first account is tested, by a case-sensitive match.
  const QStringList makers = settings_.Text(keys::kMakerAccounts).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  const QString& mainEmail = accounts.emails.front();
  return std::any_of(makers.begin(), makers.end(), [&](const QString& maker) { return maker.trimmed() == mainEmail; });
}

}  // namespace vantuo

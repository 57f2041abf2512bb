#include "notice_rig.h"

#include "platform/settings.h"
#include "storage/list_stores.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>

namespace vantuo::testing {

NoticeRig::NoticeRig(int accounts, int wrongPassword)
    : site_(demo::DemoOptions{.seed = 3, .accountCount = accounts}) {
  started_ = site_.Start();
  const Settings settings(iniPath());
  AccountStore store(StorageLocation::InFolder(folder_.path(), settings));
  for (const demo::DemoAccount& account : site_.Accounts()) list.Append(account.email, account.password);
  if (wrongPassword >= 0) list.passwords[wrongPassword] = QStringLiteral("wrong+pw7");
  saved_ = store.Save(list) == StorageResult::Done;
}

bool NoticeRig::WriteSettings(const QStringList& assignments) const {
  {
    QSettings ini(iniPath(), QSettings::IniFormat);
    for (const QString& assignment : assignments) {
      const qsizetype eq = assignment.indexOf(QLatin1Char('='));
      ini.setValue(assignment.left(eq), assignment.mid(eq + 1));
    }
    ini.sync();
    if (ini.status() != QSettings::NoError) return false;
  }
  return QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
}

CliOutcome NoticeRig::Cli(const QStringList& command) const {
  QProcess process;
  process.start(QStringLiteral(VANTUO_CLI_PROGRAM),
                QStringList{QStringLiteral("--data-dir"), folder_.path(), QStringLiteral("--site"), site_.root(),
                            QStringLiteral("--pause-scale"), QStringLiteral("0")} +
                    command);
  process.closeWriteChannel();
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
  }
  const QByteArray out = process.readAllStandardOutput();
  const QByteArray err = process.readAllStandardError();
  printed_ += out + err;
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
          QString::fromUtf8(err)};
}

QStringList NoticeRig::SecretsFound(const QStringList& secrets) const {
  QList<QPair<QString, QByteArray>> places{{QStringLiteral("standard output or error"), printed_}};
  QDirIterator files(folder_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(QLatin1String("history.sqlite")) && !path.contains(QLatin1String("/logs/"))) continue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) places.append({name, file.readAll()});
  }
  QStringList found;
  for (const QString& secret : secrets + list.passwords) {
    for (const auto& [place, bytes] : places) {
      if (bytes.contains(secret.toUtf8())) found.append(secret + QStringLiteral(" in ") + place);
    }
  }
  return found;
}

}  // namespace vantuo::testing

#include "cli/config_command.h"

#include "platform/settings_check.h"

#include <QFile>
#include <QFileInfo>

namespace vantuo::cli {
namespace {

constexpr int kClean = 0;
constexpr int kProblems = 1;
constexpr int kNotWritten = 1;
constexpr int kRefused = 2;

const QString kUsage = QStringLiteral("usage: vantuo-cli config check | init");

int Check(const Settings& settings, QTextStream& out, QTextStream& err) {
  const QString path = settings.iniPath();
  const std::optional<SettingsFileText> file = ReadSettingsFile(path);
  if (!file) {
    err << "vantuo-cli: " << path << " cannot be read\n";
    return kProblems;
  }
  const bool rootGiven = !settings.Text(keys::kSiteRoot).trimmed().isEmpty();
  const QVector<SettingProblem> problems = CheckSettingsText(*file, rootGiven);
  if (!QFileInfo::exists(path)) out << path << ": no such file; every setting has its default\n";
  for (const SettingProblem& problem : problems) {
    out << path;
    if (problem.line > 0) out << ':' << problem.line;
    out << ": " << DescribeProblem(problem) << '\n';
  }
  if (problems.isEmpty()) out << path << ": no problems (" << file->entries.size() << " settings)\n";
  return problems.isEmpty() ? kClean : kProblems;
}

// A new file only: it is made exclusively (an existing file, or one made
// meanwhile, is never replaced) and owner-only, as every file of the data
// folder; one that is not written in full goes again.
int Init(const Settings& settings, QTextStream& out, QTextStream& err) {
  const QString path = settings.iniPath();
  const QString root = settings.Text(keys::kSiteRoot).trimmed();
  if (root.contains(QLatin1Char('\n')) || root.contains(QLatin1Char('\r'))) {
    err << "vantuo-cli: config init: the site's address cannot hold a line break\n";
    return kRefused;
  }
  QFile file(path);
  if (QFileInfo::exists(path) || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                            QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    if (QFileInfo::exists(path)) {
      err << "vantuo-cli: config init: " << path << " exists already; it is left as it is\n";
      return kRefused;
    }
    err << "vantuo-cli: config init: " << path << " cannot be written\n";
    return kNotWritten;
  }
  const QByteArray bytes = SampleSettingsText(root).toUtf8();
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.remove();
    err << "vantuo-cli: config init: " << path << " cannot be written\n";
    return kNotWritten;
  }
  file.close();
  out << "wrote " << path << '\n';
  if (root.isEmpty()) out << "site/root is not set yet: write the site's address after root= in [site]\n";
  return kClean;
}

}  // namespace

bool IsConfigCommand(const QString& name) { return name == QLatin1String("config"); }

int RunConfigCommand(const QStringList& words, const Settings& settings, QTextStream& out, QTextStream& err) {
  int status = kRefused;
  if (words.size() == 2 && words.at(1) == QLatin1String("check")) {
    status = Check(settings, out, err);
  } else if (words.size() == 2 && words.at(1) == QLatin1String("init")) {
    status = Init(settings, out, err);
  } else {
    err << kUsage << '\n';
  }
  out.flush();
  err.flush();
  return status;
}

}  // namespace vantuo::cli

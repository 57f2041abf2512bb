#include "platform/settings_check.h"

#include "platform/settings.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace vantuo {
namespace {

// Levenshtein distance, one row at a time.
int EditDistance(const QString& a, const QString& b) {
  QVector<int> row(b.size() + 1);
  for (qsizetype j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      const bool same = a.at(i - 1).toCaseFolded() == b.at(j - 1).toCaseFolded();
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

QString RangeText(const SettingEntry& entry) {
  return QStringLiteral("%1 to %2").arg(entry.min).arg(entry.max);
}

// "a","b": opens and closes with a quote but is no single quoted value.
bool IsQuotedPieces(const SettingsFileEntry& entry) {
  return !entry.quoted && entry.written.size() >= 2 && entry.written.startsWith(QLatin1Char('"')) &&
         entry.written.endsWith(QLatin1Char('"'));
}

// How a list value would be misread by the program, if it would.
std::optional<SettingProblemKind> ListProblem(const SettingEntry& setting, const QString& value) {
  if (setting.shape == SettingShape::Single || value.isEmpty()) return std::nullopt;
  if (value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char(';'))) return SettingProblemKind::CommaList;
  const bool framed = value.startsWith(QLatin1Char(';')) && value.endsWith(QLatin1Char(';'));
  if (setting.shape == SettingShape::FramedSemicolonList && !framed) return SettingProblemKind::UnframedList;
  return std::nullopt;
}

std::optional<SettingProblem> ValueProblem(const SettingEntry& setting, const SettingsFileEntry& entry) {
  const auto problem = [&entry](SettingProblemKind kind, const QString& detail = {}) {
    return SettingProblem{kind, entry.line, entry.key, detail};
  };
  if (IsQuotedPieces(entry)) return problem(SettingProblemKind::QuotedPieces);
  switch (CheckSetting(entry.key, entry.value)) {
    case SettingCheck::NotANumber:
      return problem(SettingProblemKind::NotANumber, RangeText(setting));
    case SettingCheck::OutOfRange:
      return problem(SettingProblemKind::OutOfRange, RangeText(setting));
    case SettingCheck::Valid:
    case SettingCheck::UnknownKey:
      break;
  }
  if (const auto list = ListProblem(setting, entry.value)) return problem(*list);
  return std::nullopt;
}

QString Section(const QString& key) { return key.section(QLatin1Char('/'), 0, 0); }
QString Name(const QString& key) { return key.section(QLatin1Char('/'), 1); }

// "; " before every line of a text.
QString Commented(const QString& text) { return QStringLiteral("; ") + text + QLatin1Char('\n'); }

QString DefaultText(const SettingEntry& entry) {
  if (entry.kind == SettingKind::Text) return QStringLiteral("empty");
  return entry.defaultValue;
}

QString RangeNote(const SettingEntry& entry) {
  if (entry.kind == SettingKind::Text) return {};
  return QStringLiteral(" (") + RangeText(entry) + QLatin1Char(')');
}

// A value as the file must hold it to read back as value: between quotes when
// blanks around it or a quote at its start would otherwise change it.
QString WrittenValue(const QString& value) {
  const bool plain = value.trimmed() == value && !value.startsWith(QLatin1Char('"'));
  if (plain) return value;
  QString escaped = value;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

QString NearestKnownKey(const QString& key) {
  QString nearest;
  int best = std::numeric_limits<int>::max();
  for (const SettingEntry& entry : KnownSettings()) {
    const int distance = EditDistance(key, entry.key);
    if (distance < best) {
      best = distance;
      nearest = entry.key;
    }
  }
  return nearest;
}

QVector<SettingProblem> CheckSettingsText(const SettingsFileText& file, bool siteRootGiven) {
  QVector<SettingProblem> problems;
  for (const int line : file.strayLines) problems.append({SettingProblemKind::StrayLine, line, {}, {}});
  QHash<QString, int> seenAt;
  for (const SettingsFileEntry& entry : file.entries) {
    if (const auto earlier = seenAt.constFind(entry.key); earlier != seenAt.cend()) {
      problems.append({SettingProblemKind::SetTwice, entry.line, entry.key, QString::number(*earlier)});
    }
    seenAt.insert(entry.key, entry.line);
    const SettingEntry* setting = FindSetting(entry.key);
    if (!setting) {
      problems.append({SettingProblemKind::UnknownKey, entry.line, entry.key, NearestKnownKey(entry.key)});
    } else if (const auto problem = ValueProblem(*setting, entry)) {
      problems.append(*problem);
    }
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const SettingProblem& a, const SettingProblem& b) { return a.line < b.line; });
  // The last line of a key is the one read.
  const auto root = std::find_if(file.entries.crbegin(), file.entries.crend(),
                                 [](const SettingsFileEntry& entry) { return entry.key == keys::kSiteRoot; });
  if (!siteRootGiven && (root == file.entries.crend() || root->value.trimmed().isEmpty())) {
    problems.append({SettingProblemKind::SiteRootUnset, 0, keys::kSiteRoot, {}});
  }
  return problems;
}

QString DescribeProblem(const SettingProblem& problem) {
  switch (problem.kind) {
    case SettingProblemKind::StrayLine:
      return QStringLiteral("not a setting: a line is a [section], key=value, or a comment after ; or #");
    case SettingProblemKind::UnknownKey:
      return QStringLiteral("unknown key %1 (nearest known key: %2)").arg(problem.key, problem.detail);
    case SettingProblemKind::NotANumber:
      return QStringLiteral("%1 takes a number from %2; the default is used").arg(problem.key, problem.detail);
    case SettingProblemKind::OutOfRange:
      return QStringLiteral("%1 is out of its range, %2; the default is used").arg(problem.key, problem.detail);
    case SettingProblemKind::CommaList:
      return QStringLiteral("%1 is a list separated by \";\", not \",\"").arg(problem.key);
    case SettingProblemKind::UnframedList:
      return QStringLiteral("%1 needs a \";\" before and after every name: ;name1;name2;").arg(problem.key);
    case SettingProblemKind::QuotedPieces:
      return QStringLiteral("%1 reads as written, quotes included; put the whole value between one pair of quotes")
          .arg(problem.key);
    case SettingProblemKind::SetTwice:
      return QStringLiteral("%1 is set again (first on line %2); this line is the one read").arg(problem.key,
                                                                                                 problem.detail);
    case SettingProblemKind::SiteRootUnset:
      return QStringLiteral("site/root is not set: the site's address, e.g. root=http://127.0.0.1:8080 in [site]");
  }
  return {};
}

QString SampleSettingsText(const QString& siteRoot) {
  QString text = QStringLiteral(
      "; vantuo.ini: the settings of 万拓网助手 (vantuo), written by `vantuo-cli config init`.\n"
      "; A value is the text after \"=\" as written, \";\" and \",\" included; between double quotes\n"
      "; it is what stands between them (\\\" a quote, \\\\ a backslash). A line that begins with \";\"\n"
      "; or \"#\" is a comment. Numbers are decimal or 0x hexadecimal. An empty host means the\n"
      "; feature is off. Remove the \";\" before a key to set it; `vantuo-cli config check`\n"
      "; reads the file back and names what it would misread.\n");
  // Keys grouped by section, the sections in the order the table first names them.
  QStringList sections;
  for (const SettingEntry& entry : KnownSettings()) {
    if (!sections.contains(Section(entry.key))) sections << Section(entry.key);
  }
  for (const QString& section : sections) {
    text += QStringLiteral("\n[") + section + QStringLiteral("]\n");
    for (const SettingEntry& entry : KnownSettings()) {
      if (Section(entry.key) != section) continue;
      text += Commented(entry.meaning + RangeNote(entry) + QStringLiteral("; default: ") + DefaultText(entry));
      if (entry.key == keys::kSiteRoot) {
        text += Name(entry.key) + QLatin1Char('=') + WrittenValue(siteRoot) + QLatin1Char('\n');
      } else {
        text += QLatin1Char(';') + Name(entry.key) + QLatin1Char('=') + WrittenValue(entry.defaultValue) +
                QLatin1Char('\n');
      }
    }
  }
  return text;
}

}  // namespace vantuo

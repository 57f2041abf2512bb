#include "platform/settings_file.h"

#include "platform/data_file.h"

#include <QFile>
#include <QRegularExpression>

namespace vantuo {
namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString WithoutBlanks(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlank(text.at(begin))) ++begin;
  while (end > begin && IsBlank(text.at(end - 1))) --end;
  return text.mid(begin, end - begin).toString();
}

// The text between the quotes of a value that opens with one and whose quote
// closes at its last character; nothing for any other value (one that is not
// quoted, or "a","b" which only begins and ends with a quote).
std::optional<QString> Unquoted(const QString& written) {
  if (written.size() < 2 || !written.startsWith(QLatin1Char('"'))) return std::nullopt;
  QString inner;
  for (qsizetype i = 1; i < written.size(); ++i) {
    const QChar c = written.at(i);
    if (c == QLatin1Char('"')) return i == written.size() - 1 ? std::optional<QString>(inner) : std::nullopt;
    const bool escape = c == QLatin1Char('\\') && i + 1 < written.size() &&
                        (written.at(i + 1) == QLatin1Char('"') || written.at(i + 1) == QLatin1Char('\\'));
    if (escape) ++i;
    inner += written.at(i);
  }
  return std::nullopt;  // no closing quote
}

bool IsComment(const QString& line) {
  return line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'));
}

}  // namespace

SettingsFileText ReadSettingsText(const QString& text) {
  static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
  SettingsFileText file;
  QString section;
  const QStringList lines = text.split(kLineBreak);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = WithoutBlanks(lines.at(i));
    const int number = static_cast<int>(i + 1);
    if (IsComment(line)) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      section = WithoutBlanks(QStringView(line).mid(1, line.size() - 2));
      if (section == QLatin1String("General")) section.clear();
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    QString key = eq > 0 ? WithoutBlanks(QStringView(line).left(eq)) : QString();
    if (key.isEmpty()) {
      file.strayLines << number;
      continue;
    }
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    SettingsFileEntry entry;
    entry.key = section.isEmpty() ? key : section + QLatin1Char('/') + key;
    entry.written = WithoutBlanks(QStringView(line).mid(eq + 1));
    const std::optional<QString> inner = Unquoted(entry.written);
    entry.quoted = inner.has_value();
    entry.value = inner.value_or(entry.written);
    entry.line = number;
    file.entries << entry;
  }
  return file;
}

std::optional<SettingsFileText> ReadSettingsFile(const QString& path) {
  DataFileOpening opening = OpenDataFile(path, DataFileAccess::Read);
  if (opening.result == DataFileOpen::Missing) return SettingsFileText{};
  if (opening.result != DataFileOpen::Opened) return std::nullopt;
  QFile file;
  if (!file.open(opening.handle.Release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  return ReadSettingsText(QString::fromUtf8(bytes));
}

}  // namespace vantuo

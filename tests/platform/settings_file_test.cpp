// vantuo.ini read as written: texts of the file against what the program reads,
// the README's own example as it stands there, what `config check` names and
// the sample file `config init` writes.

#include "platform/settings.h"
#include "platform/settings_check.h"
#include "platform/settings_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QString WriteIni(const QTemporaryDir& dir, const QByteArray& bytes) {
  const QString path = dir.filePath(S("vantuo.ini"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  return path;
}

struct ReadCase {
  const char* name;
  const char* ini;    // the whole file
  const char* key;
  const char* reads;  // what the program reads
  bool qtAgrees;      // QSettings reads the same (a quoted value: files quoted for it keep working)
};

TEST(SettingsFile, ValuesReadAsWritten) {
  const ReadCase cases[] = {
      {"framed names", "[parking]\nticket_exempt_names=;张三;李四;\n", "parking/ticket_exempt_names", ";张三;李四;",
       false},
      {"framed names quoted", "[parking]\nticket_exempt_names=\";张三;李四;\"\n", "parking/ticket_exempt_names",
       ";张三;李四;", true},
      {"comma list", "[maker]\naccounts=a@x.com,b@y.com\n", "maker/accounts", "a@x.com,b@y.com", false},
      {"comma list quoted", "[maker]\naccounts=\"a@x.com,b@y.com\"\n", "maker/accounts", "a@x.com,b@y.com", true},
      {"URL with a query", "[notify]\nwebhook=https://hook.example/send?to=a,b&key=k;v\n", "notify/webhook",
       "https://hook.example/send?to=a,b&key=k;v", false},
      {"blanks around are not kept", "[site]\nroot =   http://127.0.0.1:8080  \n", "site/root",
       "http://127.0.0.1:8080", true},
      {"blanks inside quotes are", "[maker]\ncompanion_marker=\"  两 个  \"\n", "maker/companion_marker",
       "  两 个  ", true},
      {"blanks inside a value", "[maker]\ncompanion_marker=a b  c\n", "maker/companion_marker", "a b  c", true},
      {"Chinese", "[maker]\ncompanion_marker=万拓网\n", "maker/companion_marker", "万拓网", true},
      {"quote and backslash escaped", "[maker]\ncompanion_marker=\"a\\\"b\\\\c\"\n", "maker/companion_marker",
       "a\"b\\c", true},
      {"quotes inside a value", "[maker]\ncompanion_marker=say \"hi\"\n", "maker/companion_marker", "say \"hi\"",
       false},
      {"quoted pieces stay as written", "[maker]\naccounts=\"a\",\"b\"\n", "maker/accounts", "\"a\",\"b\"", false},
      {"a semicolon after a blank is no comment", "[clock]\nserver=time.example ; the NIST one\n", "clock/server",
       "time.example ; the NIST one", false},
      {"comment lines", "; a comment\n# another\n[clock]\n  ; server=no\nserver=yes\n", "clock/server", "yes", true},
      {"empty value", "[site]\nroot=\n", "site/root", "", true},
      {"the last line wins", "[site]\nroot=http://a\nroot=http://b\n", "site/root", "http://b", true},
      {"section written twice", "[site]\nroot=http://a\n[log]\nkeep_days=3\n[site]\nroot=http://c\n", "site/root",
       "http://c", true},
      {"key path in General", "[General]\nsite\\root=http://g\n", "site/root", "http://g", true},
      {"key path before any section", "site/root=http://t\n", "site/root", "http://t", true},
      {"CRLF line ends and a BOM", "\xEF\xBB\xBF[site]\r\nroot=http://crlf\r\n", "site/root", "http://crlf", true},
      {"an equals sign in the value", "[counter]\ni=a=b\n", "counter/i", "a=b", true},
      {"a number", "[log]\nkeep_days=0x1F\n", "log/keep_days", "0x1F", true},
  };
  for (const ReadCase& c : cases) {
    QTemporaryDir dir;
    const QString path = WriteIni(dir, QByteArray(c.ini));
    const Settings settings(path);
    EXPECT_EQ(settings.Text(S(c.key)), S(c.reads)) << c.name;
    // Keys listed first, as the program read its file with QSettings before:
    // a key path of [General] is found by value() only after that.
    const QSettings qt(path, QSettings::IniFormat);
    const QVariant qtValue = qt.allKeys().contains(S(c.key)) ? qt.value(S(c.key)) : QVariant();
    const bool agrees = qtValue.typeId() == QMetaType::QString && qtValue.toString() == S(c.reads);
    EXPECT_EQ(agrees, c.qtAgrees) << c.name << ": QSettings reads " << qtValue.toString().toStdString();
  }
}

TEST(SettingsFile, NumbersAndOverridesOnTopOfTheFile) {
  QTemporaryDir dir;
  const Settings settings(WriteIni(dir, "[log]\nkeep_days=0x1F\n[site]\nconnect_timeout_ms=\"2500\"\n"));
  EXPECT_EQ(settings.Number(keys::kLogKeepDays), 31);
  EXPECT_EQ(settings.Number(keys::kConnectTimeoutMs), 2500);
  Settings overridden(settings);
  overridden.Override(S("log/keep_days=2"));
  EXPECT_EQ(overridden.Number(keys::kLogKeepDays), 2);
  EXPECT_EQ(overridden.FileValue(keys::kLogKeepDays), S("0x1F"));
  EXPECT_FALSE(overridden.FileValue(keys::kSiteRoot).has_value());
}

// The README's example of the file, as it stands there, reads as it says.
TEST(SettingsFile, TheReadmeExampleReadsAsTheReadmeSays) {
  QFile readme(S(VANTUO_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  static const QRegularExpression block(S("```ini\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = block.match(text);
  ASSERT_TRUE(match.hasMatch()) << "no ini block in the README";
  QTemporaryDir dir;
  const Settings settings(WriteIni(dir, match.captured(1).toUtf8()));
  EXPECT_EQ(settings.Text(keys::kSiteRoot), S("http://127.0.0.1:8080"));
  EXPECT_EQ(settings.Text(keys::kTicketExemptNames), S(";张三;李四;"));
  EXPECT_EQ(settings.Text(keys::kMakerAccounts), S("a@x.com;b@y.com"));
  EXPECT_EQ(settings.Text(keys::kNotifyWebhook), S("https://hook.example/send?to=ops,dev&key=k1"));
  EXPECT_EQ(settings.Text(keys::kCompanionMarker), S("  万拓  "));
  EXPECT_EQ(settings.Number(keys::kLogKeepDays), 30);
  const std::optional<SettingsFileText> file = ReadSettingsFile(settings.iniPath());
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(CheckSettingsText(*file, false).isEmpty());
}

// The README's table of settings names every key of the program's table.
TEST(SettingsFile, TheReadmeTableNamesEveryKey) {
  QFile readme(S(VANTUO_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
  for (const SettingEntry& entry : KnownSettings()) {
    const QString quoted = S("`") + entry.key + S("`");
    const bool inTable = std::any_of(lines.cbegin(), lines.cend(), [&quoted](const QString& line) {
      return line.startsWith(S("| `")) && line.section(QLatin1Char('|'), 1, 1).contains(quoted);
    });
    EXPECT_TRUE(inTable) << entry.key.toStdString();
    EXPECT_FALSE(entry.meaning.isEmpty()) << entry.key.toStdString();
  }
}

struct CheckCase {
  const char* name;
  const char* ini;
  // Each problem as "LINE KIND KEY DETAIL" ("0" for the whole file).
  QStringList problems;
};

QString KindName(SettingProblemKind kind) {
  switch (kind) {
    case SettingProblemKind::StrayLine: return S("stray");
    case SettingProblemKind::UnknownKey: return S("unknown");
    case SettingProblemKind::NotANumber: return S("nan");
    case SettingProblemKind::OutOfRange: return S("range");
    case SettingProblemKind::CommaList: return S("comma");
    case SettingProblemKind::UnframedList: return S("unframed");
    case SettingProblemKind::QuotedPieces: return S("pieces");
    case SettingProblemKind::SetTwice: return S("twice");
    case SettingProblemKind::SiteRootUnset: return S("noroot");
  }
  return {};
}

TEST(SettingsCheck, NamesWhatWouldBeRefusedOrMisread) {
  const QString root = S("[site]\nroot=http://127.0.0.1:8080\n");
  const CheckCase cases[] = {
      {"clean", "[site]\nroot=http://127.0.0.1:8080\n[parking]\nticket_exempt_names=;张三;\n", {}},
      {"typo of a key", "[site]\nrooot=http://x\n", {S("2 unknown site/rooot site/root"), S("0 noroot site/root ")}},
      {"typo of a group", "[sit]\nroot=http://x\n[log]\nkeepdays=3\n",
       {S("2 unknown sit/root site/root"), S("4 unknown log/keepdays log/keep_days"), S("0 noroot site/root ")}},
      {"numbers", "[site]\nroot=http://x\nconnect_timeout_ms=0\nrequest_timeout_ms=soon\n",
       {S("3 range site/connect_timeout_ms 1 to 2147483647"),
        S("4 nan site/request_timeout_ms 1 to 2147483647")}},
      {"comma lists", "[site]\nroot=http://x\n[maker]\naccounts=a@x.com,b@y.com\n[parking]\nticket_exempt_names=张三,李四\n",
       {S("4 comma maker/accounts "), S("6 comma parking/ticket_exempt_names ")}},
      {"unframed names", "[site]\nroot=http://x\n[parking]\nticket_exempt_names=张三;李四\n",
       {S("4 unframed parking/ticket_exempt_names ")}},
      {"a URL's commas are no list", "[site]\nroot=http://x\n[notify]\nwebhook=https://h/x?a=1,2\n", {}},
      {"quoted pieces", "[site]\nroot=http://x\n[maker]\naccounts=\"a@x.com\",\"b@y.com\"\n",
       {S("4 pieces maker/accounts ")}},
      {"set twice", "[site]\nroot=http://x\nroot=http://y\n", {S("3 twice site/root 2")}},
      {"stray line", "[site]\nroot=http://x\njust words\n", {S("3 stray  ")}},
      {"empty root", "[site]\nroot=  \n", {S("0 noroot site/root ")}},
  };
  for (const CheckCase& c : cases) {
    QStringList found;
    for (const SettingProblem& p : CheckSettingsText(ReadSettingsText(S(c.ini)), false)) {
      found << QStringLiteral("%1 %2 %3 %4").arg(p.line).arg(KindName(p.kind), p.key, p.detail);
    }
    EXPECT_EQ(found, c.problems) << c.name;
  }
  // The site given on the command line counts as set.
  EXPECT_TRUE(CheckSettingsText(ReadSettingsText(QString()), true).isEmpty());
  EXPECT_EQ(DescribeProblem({SettingProblemKind::UnknownKey, 2, S("site/rooot"), S("site/root")}),
            S("unknown key site/rooot (nearest known key: site/root)"));
}

// The sample names every key with its meaning and default, reads back clean
// once the site is known, and sets nothing but the site's root.
TEST(SettingsCheck, TheSampleFileHoldsEveryKeyAndReadsBackClean) {
  const QString sample = SampleSettingsText(S("http://127.0.0.1:8080"));
  for (const SettingEntry& entry : KnownSettings()) {
    const QString name = entry.key.section(QLatin1Char('/'), 1);
    EXPECT_TRUE(sample.contains(S("\n;") + name + S("=") + entry.defaultValue + S("\n")) ||
                entry.key == keys::kSiteRoot)
        << entry.key.toStdString();
    EXPECT_TRUE(sample.contains(S("; ") + entry.meaning)) << entry.key.toStdString();
  }
  const SettingsFileText file = ReadSettingsText(sample);
  ASSERT_EQ(file.entries.size(), 1);
  EXPECT_EQ(file.entries.front().key, keys::kSiteRoot);
  EXPECT_EQ(file.entries.front().value, S("http://127.0.0.1:8080"));
  EXPECT_TRUE(CheckSettingsText(file, false).isEmpty());

  // Uncommented, every default reads back as itself and is clean too.
  QString uncommented = sample;
  uncommented.replace(QRegularExpression(S("\n;([\\w/]+=)")), S("\n\\1"));  // "generic/url=" too
  const SettingsFileText all = ReadSettingsText(uncommented);
  EXPECT_EQ(all.entries.size(), KnownSettings().size());
  for (const SettingsFileEntry& entry : all.entries) {
    if (entry.key != keys::kSiteRoot) {
      EXPECT_EQ(entry.value, Settings::DefaultOf(entry.key)) << entry.key.toStdString();
    }
  }
  EXPECT_TRUE(CheckSettingsText(all, false).isEmpty());

  // A root that needs quotes reads back as it was given.
  const SettingsFileText quoted = ReadSettingsText(SampleSettingsText(S(" \"odd\" ")));
  ASSERT_EQ(quoted.entries.size(), 1);
  EXPECT_EQ(quoted.entries.front().value, S(" \"odd\" "));
}

}  // namespace
}  // namespace vantuo

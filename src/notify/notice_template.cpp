/*
 * Fills notice templates and supplies the texts they draw on. One pattern finds the fields both
 * for the check of a template and for the filling, so the two agree on what a field is.
 * FillTemplate takes each value from NoticeField, which passes the run's figures on to RunFigure,
 * and escapes it for the body format before it goes in. The title and the summary are fields
 * themselves, composed from the other parts of the notice.
 */
#include "notify/notice_template.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

namespace vantuo {
namespace {

// Compiled once and shared. The brace must be followed directly by lower-case letters or "_" and
// then closed, so in {"a":"{event}"} only {event} matches: the outer brace is followed by a quote.
const QRegularExpression& FieldPattern() {
  static const QRegularExpression pattern(QStringLiteral("\\{([a-z_]+)\\}"));
  return pattern;
}

// One decimal: 1500 ms gives "1.5".
QString Seconds(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1); }

QString RunFigure(const Notice& notice, const QString& name) {
  if (!notice.run) return {};
  const RunSummary& run = *notice.run;
  if (name == QLatin1String("accounts")) return QString::number(run.accountsServed);
  if (name == QLatin1String("failed")) return QString::number(run.loginsFailed);
  // An unknown gain becomes an empty text, which a template can tell from a gain of 0.
  if (name == QLatin1String("gained")) return run.moneyGained ? QString::number(*run.moneyGained) : QString();
  if (name == QLatin1String("requests")) return QString::number(run.requestsSent);
  if (name == QLatin1String("duration")) return Seconds(run.durationMs);
  return {};
}

QString Escaped(const QString& value, BodyFormat format) {
  switch (format) {
    case BodyFormat::Json: return JsonEscaped(value);
    // Encodes the UTF-8 bytes, so a value cannot end its form field early: "a b&c" becomes
    // "a%20b%26c". The result is pure ASCII, which makes fromLatin1 lossless.
    case BodyFormat::Form: return QString::fromLatin1(QUrl::toPercentEncoding(value));
    case BodyFormat::Text: return value;
  }
  return value;
}

}  // namespace

std::optional<BodyFormat> BodyFormatNamed(const QString& name) {
  // Spaces around the name are forgiven, upper case is not: " json " is found, "JSON" is none.
  const QString trimmed = name.trimmed();
  if (trimmed == QLatin1String("json")) return BodyFormat::Json;
  if (trimmed == QLatin1String("form")) return BodyFormat::Form;
  if (trimmed == QLatin1String("text")) return BodyFormat::Text;
  return std::nullopt;
}

// Must stay in step with NoticeField and RunFigure. A name known only there is refused in
// templates; a name listed only here is accepted but always filled with nothing.
const QStringList& TemplateFieldNames() {
  static const QStringList names = {
      QStringLiteral("event"),    QStringLiteral("account"),  QStringLiteral("kind"),     QStringLiteral("time"),
      QStringLiteral("local_time"), QStringLiteral("reason"), QStringLiteral("title"),    QStringLiteral("summary"),
      QStringLiteral("accounts"), QStringLiteral("failed"),   QStringLiteral("gained"),   QStringLiteral("requests"),
      QStringLiteral("duration")};
  return names;
}

QStringList UnknownTemplateFields(const QString& text) {
  QStringList unknown;
  for (const QRegularExpressionMatch& match : FieldPattern().globalMatch(text)) {
    const QString name = match.captured(1);
    if (!TemplateFieldNames().contains(name) && !unknown.contains(name)) unknown.append(name);
  }
  return unknown;
}

QString NoticeField(const Notice& notice, const QString& name) {
  if (name == QLatin1String("event")) return NoticeEventName(notice.event);
  if (name == QLatin1String("account")) return notice.account;
  if (name == QLatin1String("kind")) return notice.kind ? RunKindName(*notice.kind) : QString();
  if (name == QLatin1String("time")) {
    // Ends in "Z", the mark of UTC: time 0 gives "1970-01-01T00:00:00Z".
    return QDateTime::fromSecsSinceEpoch(notice.time, Qt::UTC).toString(Qt::ISODate);
  }
  if (name == QLatin1String("local_time")) {
    return QDateTime::fromSecsSinceEpoch(notice.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  if (name == QLatin1String("reason")) return notice.reason;
  if (name == QLatin1String("title")) return NoticeTitle(notice);
  if (name == QLatin1String("summary")) return NoticeSummary(notice);
  return RunFigure(notice, name);
}

QString NoticeTitle(const Notice& notice) { return QStringLiteral("万拓网助手：") + notice.reason; }

QString NoticeSummary(const Notice& notice) {
  // Only the reason and the local time always have a line; the others appear when the notice holds
  // them. The lines are joined with plain newlines, which the escaping of a JSON or form body
  // takes care of later.
  QStringList lines{notice.reason};
  if (!notice.account.isEmpty()) lines.append(QStringLiteral("帐户：") + notice.account);
  if (notice.kind) lines.append(QStringLiteral("运行：") + RunKindName(*notice.kind));
  if (notice.run) {
    const RunSummary& run = *notice.run;
    lines.append(QStringLiteral("服务帐户：%1，登录失败：%2").arg(run.accountsServed).arg(run.loginsFailed));
    if (run.moneyGained) lines.append(QStringLiteral("盈利：%1元").arg(*run.moneyGained));
    lines.append(QStringLiteral("用时：%1秒").arg(Seconds(run.durationMs)));
  }
  if (!notice.details.isEmpty()) lines.append(notice.details);
  lines.append(QStringLiteral("时间：") + NoticeField(notice, QStringLiteral("local_time")));
  return lines.join(QLatin1Char('\n'));
}

// Works in one pass over the template and never searches the inserted values, so a reason that
// happens to contain "{account}" is sent as it is.
QByteArray FillTemplate(const QString& text, const Notice& notice, BodyFormat format) {
  QString filled;
  qsizetype from = 0;
  for (const QRegularExpressionMatch& match : FieldPattern().globalMatch(text)) {
    // Copies the text between the last match and this one. In "Hi {event}!" the match runs from 3
    // to 10: "Hi " is copied first, then the value, and the rest from 10 on, "!", after the loop.
    filled += QStringView(text).mid(from, match.capturedStart() - from);
    const QString name = match.captured(1);
    filled += TemplateFieldNames().contains(name) ? Escaped(NoticeField(notice, name), format) : match.captured(0);
    from = match.capturedEnd();
  }
  filled += QStringView(text).mid(from);
  return filled.toUtf8();
}

QString JsonEscaped(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '"': escaped += QLatin1String("\\\""); break;
      case '\\': escaped += QLatin1String("\\\\"); break;
      case '\n': escaped += QLatin1String("\\n"); break;
      case '\r': escaped += QLatin1String("\\r"); break;
      case '\t': escaped += QLatin1String("\\t"); break;
      default:
        if (c.unicode() < 0x20) {
          escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

}  // namespace vantuo

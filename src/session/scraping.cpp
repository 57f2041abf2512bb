#include "session/scraping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QUrl>

namespace vantuo {

QString ExtractBetween(const QString& source, const QString& startMarker, const QString& endMarker) {
  if (startMarker.isEmpty()) return {};
  const qsizetype start = source.indexOf(startMarker);
  if (start < 0) return {};
  const qsizetype contentStart = start + startMarker.size();
  const qsizetype end = source.indexOf(endMarker, contentStart);
  if (end < 0) return {};
  return source.mid(contentStart, end - contentStart);
}

QString TrimSpacesAndControls(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= 0x20) ++first;
  while (last > first && text[last - 1].unicode() <= 0x20) --last;
  return text.mid(first, last - first);
}

QString QueryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }


qsizetype MarkerCursor::NextFrom(qsizetype from) {
  if (searched_ && (hit_ < 0 || hit_ >= from)) return hit_;
  hit_ = text_.indexOf(marker_, from);
  searched_ = true;
  return hit_;
}

// The blocks are taken in the order of their start markers; the end of each is
// the first end marker at or after its start, and it contains mustContain when
// the first occurrence of mustContain at or after its start ends before that
// end. Both "first at or after" move forward only, so the walk is one pass.
QString ExtractBlockContaining(const QString& source, const QString& startMarker,
                               const QString& endMarker, const QString& mustContain) {
  if (startMarker.isEmpty()) return {};
  MarkerCursor starts(source, startMarker);
  MarkerCursor ends(source, endMarker);
  MarkerCursor wanted(source, mustContain);
  qsizetype blockStart = -1;
  qsizetype blockEnd = -1;
  qsizetype from = 0;
  while (true) {
    const qsizetype start = starts.NextFrom(from);
    if (start < 0) break;
    const qsizetype end = ends.NextFrom(start);
    if (end < 0) break;
    blockStart = start;
    blockEnd = end;
    const qsizetype inside = wanted.NextFrom(start);
    if (inside >= 0 && inside + mustContain.size() <= end) break;
    from = start + 1;
  }
  if (blockStart < 0) return {};
  return source.mid(blockStart, blockEnd - blockStart);
}

QString MakeCacheBuster() {
  return QStringLiteral("t=") + QString::number(QRandomGenerator::global()->bounded(100));
}

std::optional<QJsonObject> ParseJsonObject(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return document.object();
}

std::optional<QString> JsonText(const QJsonObject& object, const QString& key) {
  const auto it = object.constFind(key);
  if (it == object.constEnd()) return std::nullopt;
  const QJsonValue value = *it;
  if (value.isString()) return value.toString();
  if (value.isObject()) {
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  }
  if (value.isArray()) {
    return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
  }
  // A scalar's JSON notation: written inside an array and taken out again.
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

std::optional<QJsonObject> JsonObject(const QJsonObject& object, const QString& key) {
  const auto it = object.constFind(key);
  if (it == object.constEnd() || !it->isObject()) return std::nullopt;
  return it->toObject();
}

std::optional<FlatObject> TakeNextFlatObject(QString& list) {
  const qsizetype open = list.indexOf(QLatin1Char('{'));
  if (open < 0) return std::nullopt;
  const qsizetype close = list.indexOf(QLatin1Char('}'), open);
  FlatObject element;
  if (close < 0) {
    // A list cut short: the element is unreadable and nothing follows it.
    element.text = list.mid(open);
    list.clear();
  } else {
    element.text = list.mid(open, close - open + 1);
    list.remove(0, close + 1);
  }
  element.object = ParseJsonObject(element.text);
  return element;
}

}  // namespace vantuo

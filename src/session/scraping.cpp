// Cutting game pages apart by markers, and JSON as the pages carry it.
#include "session/scraping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace vantuo {

QString QueryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }


QString MakeCacheBuster() {
  return QStringLiteral("t=") + QString::number(QRandomGenerator::global()->bounded(100));
}

std::optional<QJsonObject> ParseJsonObject(QStringView text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return document.object();
}

// A number, true, false or null in the notation QJsonDocument writes: a whole
// number read as one in full, any other number in its shortest form that reads
// back the same, one that is not finite as null.
QString ScalarJsonText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const QVariant number = value.toVariant();  // a whole number read as one stays a qint64
      if (number.typeId() == QMetaType::LongLong) return QString::number(number.toLongLong());
      const double real = value.toDouble();
      if (!std::isfinite(real)) return QStringLiteral("null");
      return QString::number(real, 'g', QLocale::FloatingPointShortest);
    }
    default:
      return QStringLiteral("null");
  }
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
  return ScalarJsonText(value);
}

std::optional<QJsonObject> JsonObject(const QJsonObject& object, const QString& key) {
  const auto it = object.constFind(key);
  if (it == object.constEnd() || !it->isObject()) return std::nullopt;
  return it->toObject();
}

std::optional<QString> TakeNextFlatText(QString& list) {
  const qsizetype open = list.indexOf(QLatin1Char('{'));
  if (open < 0) return std::nullopt;
  const qsizetype close = list.indexOf(QLatin1Char('}'), open);
  QString text;
  if (close < 0) {
    // A list cut short: the element is unreadable and nothing follows it.
    text = list.mid(open);
    list.clear();
  } else {
    text = list.mid(open, close - open + 1);
    list.remove(0, close + 1);
  }
  return text;
}

std::optional<FlatObject> TakeNextFlatObject(QString& list) {
  std::optional<QString> text = TakeNextFlatText(list);
  if (!text) return std::nullopt;
  FlatObject element;
  element.object = ParseJsonObject(*text);
  element.text = std::move(*text);
  return element;
}

namespace {

// Text that reads back the same once QJsonDocument wrote it and that cannot
// move where a walk over the written text cuts: no brace, no surrogate.
bool IsPlainText(const QString& text) {
  for (const QChar c : text) {
    if (c == QLatin1Char('{') || c == QLatin1Char('}') || c.isSurrogate()) return false;
  }
  return true;
}

// A member value whose written notation reads back as the same notation: a
// plain string, a whole number read as one, true, false or null. (A fraction
// may not: -0.0 is written "-0", which reads back as the whole number 0.)
bool IsPlainMemberValue(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return IsPlainText(value.toString());
    case QJsonValue::Double:
      return value.toVariant().typeId() == QMetaType::LongLong;
    case QJsonValue::Bool:
    case QJsonValue::Null:
      return true;
    default:
      return false;
  }
}

// The objects of array as the walk over its written text would find them, when
// it is sure to find them so: objects with plain members only, and between
// them numbers, true, false, null and plain strings, which the walk passes over.
std::optional<QVector<std::optional<QJsonObject>>> PlainFlatObjects(const QJsonArray& array) {
  QVector<std::optional<QJsonObject>> objects;
  objects.reserve(array.size());
  for (const QJsonValue& element : array) {
    if (element.isString() && !IsPlainText(element.toString())) return std::nullopt;
    if (element.isArray()) return std::nullopt;
    if (!element.isObject()) continue;
    QJsonObject object = element.toObject();
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
      if (!IsPlainText(member.key()) || !IsPlainMemberValue(member.value())) return std::nullopt;
    }
    objects.append(std::move(object));
  }
  return objects;
}

}  // namespace

std::optional<QVector<std::optional<QJsonObject>>> FlatObjectsIn(const QJsonObject& object, const QString& key) {
  const auto member = object.constFind(key);
  if (member == object.constEnd()) return std::nullopt;
  if (member->isArray()) {
    if (std::optional<QVector<std::optional<QJsonObject>>> plain = PlainFlatObjects(member->toArray())) return plain;
  }
  QString rest = JsonText(object, key).value_or(QString());
  QVector<std::optional<QJsonObject>> objects;
  while (std::optional<FlatObject> element = TakeNextFlatObject(rest)) objects.append(std::move(element->object));
  return objects;
}

}  // namespace vantuo

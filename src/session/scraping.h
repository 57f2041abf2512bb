#pragma once

// What the page readers share: values made safe for a query, cache busters,
// JSON as the pages carry it, and (from platform/text_markers.h) the marker
// helpers that cut a page apart.

#include "platform/text_markers.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

#include <optional>

namespace vantuo {

// A value cut out of a page, made safe for the query of a request address:
// everything but letters, digits and "-._~" is percent-encoded as UTF-8, so
// the value can neither end the query nor add a parameter. The ids and tokens
// the pages carry are letters and digits and stay as they are.
QString QueryValue(const QString& text);

// "t=" and a number from 0 to 99; safe to call from several threads at once.
QString MakeCacheBuster();

// JSON as the pages carry it. A failure is an empty optional.
std::optional<QJsonObject> ParseJsonObject(QStringView text);
// A string member without its quotes; a number, true, false or null as its JSON
// notation; an object or array as its JSON text.
std::optional<QString> JsonText(const QJsonObject& object, const QString& key);
std::optional<QJsonObject> JsonObject(const QJsonObject& object, const QString& key);

// One element of a flat object list (an array of objects without nested
// objects), walked as text.
struct FlatObject {
  QString text;                       // from "{" to the first "}" after it
  std::optional<QJsonObject> object;  // empty when the text is no JSON object
};

// Takes the next element off the front of list, or nothing when list holds no
// "{" any more. The list keeps what follows the element's "}".
std::optional<FlatObject> TakeNextFlatObject(QString& list);
// The same without reading the element as JSON: its text only.
std::optional<QString> TakeNextFlatText(QString& list);

// The objects TakeNextFlatObject finds walking JsonText(object, key), in
// order (each empty when its text is no JSON object); empty when the member is
// missing. An array whose objects are flat, and whose text as QJsonDocument
// writes it could not cut them otherwise, is taken as it is, without being
// written out and read back.
std::optional<QVector<std::optional<QJsonObject>>> FlatObjectsIn(const QJsonObject& object, const QString& key);

}  // namespace vantuo

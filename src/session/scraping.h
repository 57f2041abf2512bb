#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

#include <optional>

namespace vantuo {

// Cutting game pages apart by markers. All searches are exact and
// case-sensitive; nothing here parses HTML as a tree. Every helper costs time
// linear in the page: a hostile page may hold any number of markers.

// The text strictly between the first startMarker and the first endMarker after
// it; empty when either is missing or startMarker is empty.
QString ExtractBetween(QStringView source, QStringView startMarker, QStringView endMarker);
// The same as a view into source (no copy of a part that may be most of the
// page); a null view when either marker is missing.
QStringView ViewBetween(QStringView source, QStringView startMarker, QStringView endMarker);

// The first block running from an occurrence of startMarker to the next
// endMarker (start included, end excluded) that contains mustContain. When no
// block contains it, the last block taken; empty when none was taken.
QString ExtractBlockContaining(const QString& source, const QString& startMarker,
                               const QString& endMarker, const QString& mustContain);

// The occurrences of one marker in one text, asked for at positions that never
// go back: a search is only repeated past the last hit, and a marker found
// missing stays missing, so walking a whole page costs one pass over it. The
// text must outlive the cursor.
class MarkerCursor {
 public:
  MarkerCursor(const QString& text, const QString& marker) : text_(text), marker_(marker) {}

  // The first occurrence at or after from (which never decreases between
  // calls); -1 when there is none.
  qsizetype NextFrom(qsizetype from);
  qsizetype markerSize() const { return marker_.size(); }

 private:
  const QString& text_;
  const QString marker_;
  qsizetype hit_ = -1;
  bool searched_ = false;
};

// text without the spaces and control characters (U+0000 to U+0020) before and
// after it; other white space (an ideographic space, say) stays.
QString TrimSpacesAndControls(const QString& text);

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

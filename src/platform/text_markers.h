#pragma once

// Cutting texts apart by markers: what the session's page readers and the
// stored run settings both use.

#include <QString>
#include <QStringView>

namespace vantuo {

// Cutting texts (game pages, stored sections) apart by markers. All searches are exact and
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

}  // namespace vantuo

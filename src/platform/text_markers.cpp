#include "platform/text_markers.h"

namespace vantuo {

QStringView ViewBetween(QStringView source, QStringView startMarker, QStringView endMarker) {
  if (startMarker.isEmpty()) return {};
  const qsizetype start = source.indexOf(startMarker);
  if (start < 0) return {};
  const qsizetype contentStart = start + startMarker.size();
  const qsizetype end = source.indexOf(endMarker, contentStart);
  if (end < 0) return {};
  return source.sliced(contentStart, end - contentStart);
}

QString ExtractBetween(QStringView source, QStringView startMarker, QStringView endMarker) {
  return ViewBetween(source, startMarker, endMarker).toString();
}

QString TrimSpacesAndControls(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= 0x20) ++first;
  while (last > first && text[last - 1].unicode() <= 0x20) --last;
  return text.mid(first, last - first);
}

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

}  // namespace vantuo

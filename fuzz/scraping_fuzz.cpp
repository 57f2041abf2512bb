// Feeds arbitrary text to the scraping helpers. The input is cut at its first
// four NUL characters into the source text and three markers. Besides crashes
// and memory errors it stops on broken promises:
//   - ExtractBlockContaining gives what the copying steps it is defined by give
//     (on short sources, where those steps are cheap);
//   - an ExtractBetween result lies between its markers in the source;
//   - TakeNextFlatObject walks off the whole list, every element from "{" to
//     its first "}", and ends.

#include "session/scraping.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vantuo;

void Require(bool condition) {
  if (!condition) std::abort();
}

QString BlockByCopies(const QString& source, const QString& startMarker, const QString& endMarker,
                      const QString& mustContain) {
  QString working = source;
  QString result;
  while (!startMarker.isEmpty()) {
    const qsizetype start = working.indexOf(startMarker);
    if (start < 0) break;
    working = working.mid(start);
    const qsizetype end = working.indexOf(endMarker);
    if (end < 0) break;
    result = working.left(end);
    working = working.mid(1);
    if (result.contains(mustContain)) break;
  }
  return result;
}

void CheckBetween(const QString& source, const QString& start, const QString& end) {
  const QString between = ExtractBetween(source, start, end);
  if (between.isEmpty()) return;
  Require(source.contains(start + between + end));
}

void CheckFlatObjects(QString list) {
  qsizetype before = list.size();
  int taken = 0;
  while (const std::optional<FlatObject> element = TakeNextFlatObject(list)) {
    Require(element->text.startsWith(QLatin1Char('{')));
    Require(element->text.count(QLatin1Char('}')) <= 1);
    Require(list.size() < before);
    before = list.size();
    Require(++taken <= 1'000'000);
  }
  Require(!list.contains(QLatin1Char('{')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList parts = input.split(QChar(0));
  const QString source = parts.value(0);
  const QString start = parts.value(1);
  const QString end = parts.value(2);
  const QString must = parts.value(3);

  const QString block = ExtractBlockContaining(source, start, end, must);
  if (source.size() <= 2000) Require(block == BlockByCopies(source, start, end, must));
  CheckBetween(source, start, end);
  CheckFlatObjects(source);
  return 0;
}

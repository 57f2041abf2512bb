/*
 * Checks the text and JSON helpers that read values out of site replies: marker search, trimming,
 * address escaping, cache busters and walks over flat objects. Most tests run a table of rows
 * through one helper and print the failing row's input. Two helpers are instead held against a
 * second way to the same result: the block search against a plain copying version on random texts,
 * and the object list against a walk over the member's text. Everything works on strings in
 * memory, so no server is needed.
 */
#include "session/scraping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace vantuo {
namespace {

// The literals here hold Chinese text as UTF-8 bytes, so they go through an explicit conversion.
// Reading stops at the first NUL byte.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The end marker counts only after the start marker. In the first row "]" is at 4, "b=[" begins at
// 6 and its content at 9, so the search for the end starts at 9, finds 10 and gives "2". An absent
// marker and an empty content both give "", so the result alone can't tell them apart.
TEST(ExtractBetween, Cases) {
  struct Case {
    const char* source;
    const char* start;
    const char* end;
    const char* expected;
  };
  const Case cases[] = {
      {"a=[1];b=[2];", "b=[", "]", "2"},  // the "]" before the start is not used
      {"a=[1];", "b=[", "]", ""},         // start missing, end present
      {"x<>y", "<", ">", ""},             // adjacent markers
      {"abc", "", "c", ""},               // empty start marker
      {"a<1", "<", ">", ""},              // end missing
      {"<1><2>", "<", ">", "1"},          // first occurrences
      {"车位[停车]", "[", "]", "停车"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractBetween(S(c.source), S(c.start), S(c.end)), S(c.expected)) << c.source;
  }
}

// A block runs from the start marker, which it includes, up to the end marker, which it leaves
// out. Markers are matched literally, so the two spaces in "var  g" and "function  acc()" count.
TEST(ExtractBlockContaining, Cases) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      // Two blocks, only the second defines acc: the second.
      {"var  g=1;END var  g=2;function  acc(){}END", "var  g=2;function  acc(){}"},
      // No block contains it: the last block taken.
      {"var  g=1;END var  g=2;END", "var  g=2;"},
      {"nothing here", ""},
      {"var  g=1; no end", ""},
      // Overlapping blocks share one end marker; the first with the text wins.
      {"var  g=1;var  g=2;function  acc()END", "var  g=1;var  g=2;function  acc()"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractBlockContaining(S(c.source), S("var  g"), S("END"), S("function  acc()")), S(c.expected))
        << c.source;
  }
}

// The steps as they read: cut copies of the working text, block by block.
QString BlockByCopies(const QString& source, const QString& startMarker, const QString& endMarker,
                      const QString& mustContain) {
  QString working = source;
  QString result;
  while (true) {
    // indexOf finds an empty marker at 0, which would make every position a start. Turning it into
    // -1 makes an empty start marker give no block.
    const qsizetype start = startMarker.isEmpty() ? -1 : working.indexOf(startMarker);
    if (start < 0) break;
    // After this cut the start marker stands at index 0, so left(end) below keeps it in the
    // result.
    working = working.mid(start);
    // The search begins on the start marker itself, not behind it, so the two may overlap: with
    // start "ab", end "b" and text "ab", end is 1 and the block is "a".
    const qsizetype end = working.indexOf(endMarker);
    // The result is left alone here, so a start without an end still returns the last complete
    // block from an earlier pass.
    if (end < 0) break;
    result = working.left(end);
    // Dropping one character, not the whole block, lets the next pass find a start marker inside
    // the current block. It also makes the text shorter on each pass, so the loop ends.
    working = working.mid(1);
    // An empty mustContain is part of any text, so then the first block is the result.
    if (result.contains(mustContain)) break;
  }
  return result;
}

// Random texts over a few letters, with markers that overlap each other and
// themselves: the walk gives what the copying steps give.
TEST(ExtractBlockContaining, SameBlockAsTheCopyingStepsOnRandomTexts) {
  // The fixed seed makes the same texts on each run, so a failing round can be repeated.
  QRandomGenerator random(7);
  const auto text = [&random](qsizetype longest) {
    QString made;
    const qsizetype size = random.bounded(longest + 1);
    // Three letters and markers of at most two characters make matches and overlaps frequent. A
    // size of 0 is possible too, which covers empty texts and empty markers.
    for (qsizetype i = 0; i < size; ++i) made += QChar(u'a' + random.bounded(3));
    return made;
  };
  for (int round = 0; round < 20000; ++round) {
    const QString source = text(30);
    const QString start = text(2);
    const QString end = text(2);
    const QString must = text(3);
    // ASSERT stops at the first difference, which would otherwise be reported again in many of the
    // 20000 rounds.
    ASSERT_EQ(ExtractBlockContaining(source, start, end, must), BlockByCopies(source, start, end, must))
        << source.toStdString() << " | " << start.toStdString() << " | " << end.toStdString() << " | "
        << must.toStdString();
  }
}

// "ab" stands at 0, 3 and 6. The position asked for is included, so 3 gives 3, and asking twice
// from the same place gives the same answer. From 7 on there is no further occurrence, and -1
// stays the answer. The positions asked for never go down.
TEST(MarkerCursor, FindsEachOccurrenceOnceAndRemembersAMissingOne) {
  const QString text = S("ab ab ab");
  MarkerCursor cursor(text, S("ab"));
  EXPECT_EQ(cursor.NextFrom(0), 0);
  EXPECT_EQ(cursor.NextFrom(0), 0);
  EXPECT_EQ(cursor.NextFrom(1), 3);
  EXPECT_EQ(cursor.NextFrom(3), 3);
  EXPECT_EQ(cursor.NextFrom(7), -1);
  EXPECT_EQ(cursor.NextFrom(8), -1);
}

TEST(TrimSpacesAndControls, Cases) {
  // The literal is split after \x01 because a hex escape takes as many hex digits as follow, and
  // the "a" would become part of it.
  const struct {
    QString text;
    QString expected;
  } cases[] = {
      {S("  我的奴隶 \t\r\n"), S("我的奴隶")},
      {S("\x01" "a b\x1f"), S("a b")},                  // control characters go, inner spaces stay
      {S("\u3000名\u3000"), S("\u3000名\u3000")},  // an ideographic space is no space here
      {S(" \t "), QString()},
      {QString(), QString()},
  };
  // A null QString equals an empty one in Qt, so the last two rows don't tell which of the two
  // comes back.
  for (const auto& c : cases) EXPECT_EQ(TrimSpacesAndControls(c.text), c.expected) << c.text.toStdString();
}

// Letters, digits and "-._~" pass. A space becomes %20, not "+", and "%" is escaped as well, so a
// value that is already escaped would be escaped a second time. Other characters go byte by byte
// as UTF-8: 万 is three bytes, hence three escapes.
TEST(QueryValue, LeavesIdsAndTokensAndEscapesWhatWouldChangeTheAddress) {
  EXPECT_EQ(QueryValue(S("10086aF-._~")), S("10086aF-._~"));
  EXPECT_EQ(QueryValue(S("1&verify=x#y")), S("1%26verify%3Dx%23y"));
  EXPECT_EQ(QueryValue(S("a b/?%")), S("a%20b%2F%3F%25"));
  EXPECT_EQ(QueryValue(S("万")), S("%E4%B8%87"));
}

TEST(CacheBuster, IsTEqualsANumberBelowAHundredAndSafeAcrossThreads) {
  std::set<QString> seen;
  std::mutex lock;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // The value is made before the lock is taken, so the four threads can really be in the
        // call at once. The lock protects only the set.
        const QString value = MakeCacheBuster();
        const std::lock_guard guard(lock);
        seen.insert(value);
      }
    });
  }
  // All threads must be joined before the set is read below without the lock.
  for (auto& thread : threads) thread.join();
  // 4 x 500 = 2000 draws from 100 possible values should reach nearly all of them. The bound of 50
  // leaves ample room for chance.
  EXPECT_GT(seen.size(), 50u);
  for (const QString& value : seen) {
    ASSERT_TRUE(value.startsWith(QStringLiteral("t="))) << value.toStdString();
    bool ok = false;
    const int number = value.mid(2).toInt(&ok);
    // Writing the number back and comparing rejects other spellings of it: "07" reads as 7, which
    // is written "7".
    EXPECT_TRUE(ok && number >= 0 && number < 100 && QString::number(number) == value.mid(2));
  }
}

// A null member still has a text, "null", whereas an absent member gives no value at all. Nested
// objects and arrays come back as compact JSON. JsonObject gives a value only when the member is
// itself an object.
TEST(Json, MembersAsText) {
  const auto object = ParseJsonObject(S(R"({"s":"停车","i":123,"f":1.5,"t":true,"n":null,"o":{"a":1},"a":[1,"x"]})"));
  ASSERT_TRUE(object);
  struct Case {
    const char* key;
    const char* text;
  };
  for (const Case& c : {Case{"s", "停车"}, Case{"i", "123"}, Case{"f", "1.5"}, Case{"t", "true"}, Case{"n", "null"},
                        Case{"o", R"({"a":1})"}, Case{"a", R"([1,"x"])"}}) {
    EXPECT_EQ(JsonText(*object, S(c.key)), S(c.text)) << c.key;
  }
  EXPECT_FALSE(JsonText(*object, S("missing")));
  EXPECT_TRUE(JsonObject(*object, S("o")));
  EXPECT_FALSE(JsonObject(*object, S("s")));
  EXPECT_FALSE(JsonObject(*object, S("missing")));
}

// A number, true, false or null as QJsonDocument writes it: inside an array,
// taken out again.
QString ScalarAsQtWritesIt(const QJsonValue& value) {
  // The scalar is wrapped because QJsonDocument takes an array or an object at the top. For 1.5
  // the text is "[1.5]", 5 bytes, and mid(1, 3) gives "1.5".
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

TEST(Json, ScalarsInTheNotationQtWrites) {
  for (const char* notation :
       {"0", "-0", "0.0", "-0.0", "1", "-1", "42", "1.5", "-2.25", "0.1", "1e3", "1E3", "2.50", "1e15", "1e16", "1e21",
        "1.5e-7", "1000000000000000", "9007199254740993", "9223372036854775807", "-9223372036854775808",
        "9223372036854775808", "18446744073709551616", "1.7976931348623157e308", "5e-324", "123456789.123456789",
        "true", "false", "null"}) {
    // The notation is put into the JSON as text, so the parser sees it exactly as listed. The list
    // includes 9007199254740993, which a double can't hold exactly, and both sides of the largest
    // signed 64-bit integer.
    const auto object = ParseJsonObject(S("{\"v\":") + S(notation) + S("}"));
    ASSERT_TRUE(object) << notation;
    EXPECT_EQ(JsonText(*object, S("v")), ScalarAsQtWritesIt(object->value(S("v")))) << notation;
  }
}

// "[1,2]" and "42" are valid JSON, but their top value is no object, so they fail just like broken
// text.
TEST(Json, TextThatIsNoObjectFails) {
  for (const char* text : {"", "[1,2]", "{\"a\":", "42", "<html>"}) {
    EXPECT_FALSE(ParseJsonObject(S(text))) << text;
  }
}

// Each call removes what it has read from the front of the list, so repeated calls with the same
// variable move forward until no object is left.
TEST(TakeNextFlatObject, WalksTheElementsInOrder) {
  QString list = S(R"([{"uid":1,"name":"甲"},{"uid":2,"name":"乙"}])");
  const auto first = TakeNextFlatObject(list);
  ASSERT_TRUE(first && first->object);
  EXPECT_EQ(first->text, S(R"({"uid":1,"name":"甲"})"));
  EXPECT_EQ(JsonText(*first->object, S("name")), S("甲"));
  const auto second = TakeNextFlatObject(list);
  ASSERT_TRUE(second && second->object);
  EXPECT_EQ(JsonText(*second->object, S("uid")), S("2"));
  EXPECT_FALSE(TakeNextFlatObject(list));
}

// The element ends at the first "}", even within a string, so here it is {"name":"a} and doesn't
// parse. The outer optional says that an element was found, the inner one that it parsed. An
// element without any "}" also counts once and is then used up, so a loop over the walk ends.
TEST(TakeNextFlatObject, BraceInsideAStringCutsTheElementShort) {
  QString list = S(R"([{"name":"a}b","uid":1}])");
  const auto element = TakeNextFlatObject(list);
  ASSERT_TRUE(element);
  EXPECT_FALSE(element->object);
  QString truncated = S(R"([{"uid":1)");
  const auto cut = TakeNextFlatObject(truncated);
  ASSERT_TRUE(cut);
  EXPECT_FALSE(cut->object);
  EXPECT_FALSE(TakeNextFlatObject(truncated));
}

// Each object as the JSON text it gives its members' texts from; "-" for none.
QStringList Written(const std::optional<QVector<std::optional<QJsonObject>>>& objects) {
  QStringList texts;
  for (const std::optional<QJsonObject>& object : objects.value_or(QVector<std::optional<QJsonObject>>())) {
    // QJsonObject keeps its keys sorted, so the order in which members were written doesn't affect
    // the comparison.
    texts.append(object ? QString::fromUtf8(QJsonDocument(*object).toJson(QJsonDocument::Compact)) : S("-"));
  }
  return texts;
}

// The objects FlatObjectsIn gives are the ones the walk over the member's
// text finds, whether the member is taken as it is or walked.
TEST(FlatObjectsIn, FindsWhatTheWalkOverTheMembersTextFinds) {
  // The rows mix plain lists with ones where braces in strings, keys or nested values disturb the
  // walk. In the "inner" row the first "{" to the first "}" gives {"inner":{"uid":1}, which is no
  // object, so "-" is expected.
  const char* const members[] = {
      R"([{"uid":1,"name":"甲"},{"uid":2,"name":"乙","on":true,"off":null}])",
      R"([])",
      R"([{}])",
      R"([1,"text",{"uid":1},null,false,2.5,{"uid":2}])",
      R"([{"name":"a}b","uid":1},{"uid":2}])",
      R"([{"name":"{","uid":1}])",
      R"(["}{",{"uid":1}])",
      R"([{"a}":1}])",
      R"([{"inner":{"uid":1},"uid":2}])",
      R"([{"list":[1,2],"uid":2}])",
      R"([[{"uid":1}],{"uid":2}])",
      R"([{"money":1.5},{"zero":-0.0},{"big":1e21},{"huge":18446744073709551616},{"whole":5.0}])",
      R"([{"name":"𠀀"}])",
      R"({"uid":1,"name":"甲"})",
      R"({"inner":{"uid":1}})",
      R"("{\"uid\":1}")",
      R"(42)",
      R"(null)",
  };
  for (const char* member : members) {
    const auto object = ParseJsonObject(S(R"({"list":)") + S(member) + S("}"));
    ASSERT_TRUE(object) << member;
    // The walk consumes this copy of the text, while FlatObjectsIn below gets the parsed object
    // itself.
    QString rest = JsonText(*object, S("list")).value();
    QVector<std::optional<QJsonObject>> walked;
    while (std::optional<FlatObject> element = TakeNextFlatObject(rest)) walked.append(element->object);
    const auto taken = FlatObjectsIn(*object, S("list"));
    ASSERT_TRUE(taken) << member;
    EXPECT_EQ(Written(taken), Written(walked)) << member;
  }
  // An absent member gives no list. A member that is present but holds no object, such as [] or
  // 42, gives an empty one.
  EXPECT_FALSE(FlatObjectsIn(QJsonObject(), S("list")));
}

}  // namespace
}  // namespace vantuo

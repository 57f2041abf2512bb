/*
 * Checks how form lines become the body of a POST. The line encoding and the body builder are
 * first tested on their own, as text in and bytes out. The last test then sends a form through a
 * SiteSession to a local server and compares the body and headers that arrive. Two encodings are
 * at work: plain lines keep "&", "=" and "+", while typed values have them escaped.
 */
#include "session/site_session.h"

#include "test_site.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::PrintTo;
using testing::TestSite;

struct FormLineCase {
  const char* name;
  QString line;
  QByteArray encoded;
};

class FormLineEncoding : public ::testing::TestWithParam<FormLineCase> {};

TEST_P(FormLineEncoding, EncodesTheLineAsTheSiteExpects) {
  EXPECT_EQ(EncodeFormLine(GetParam().line), GetParam().encoded);
}

// Only the part after the first "=" is encoded: "a b=c=d e" keeps its name and second "=" and
// becomes "a b=c=d%20e". Without any "=" the whole line is encoded. Characters up to U+20AC, the
// euro sign, go out as raw UTF-8 unless they are reserved or control characters. Later ones such
// as U+2122 are escaped byte by byte. A surrogate pair counts as one character and gives four
// escapes, while a lone half is sent as U+FFFD, %EF%BF%BD.
INSTANTIATE_TEST_SUITE_P(
    Lines, FormLineEncoding,
    ::testing::Values(
        FormLineCase{"Space", QStringLiteral("msg=a b"), "msg=a%20b"},
        FormLineCase{"EightReservedCharacters", QStringLiteral("msg=*#%<> []"), "msg=%2A%23%25%3C%3E%20%5B%5D"},
        FormLineCase{"AmpersandEqualsPlusSlashQuestionMarkUnchanged", QStringLiteral("q=a&b=c+d/e?f"),
                     "q=a&b=c+d/e?f"},
        FormLineCase{"ChineseTextEscaped", QStringLiteral("name=万拓网"), "name=%E4%B8%87%E6%8B%93%E7%BD%91"},
        FormLineCase{"LatinLetterUnchangedAsUtf8", QStringLiteral("p=é"), "p=\xC3\xA9"},
        FormLineCase{"EuroSignIsTheLastUnchanged", QStringLiteral("p=€"), "p=\xE2\x82\xAC"},
        FormLineCase{"TradeMarkSignEscaped", QStringLiteral("p=™"), "p=%E2%84%A2"},
        FormLineCase{"CharacterAboveFFFFIsOneCharacter", QStringLiteral("p=😀"), "p=%F0%9F%98%80"},
        FormLineCase{"LoneSurrogateBecomesReplacementCharacter", QStringLiteral("p=") + QChar(0xD83D),
                     "p=%EF%BF%BD"},
        FormLineCase{"ControlCharactersEscaped", QStringLiteral("p=a\tb\n"), "p=a%09b%0A"},
        FormLineCase{"EmptyValue", QStringLiteral("_="), "_="},
        FormLineCase{"ConstantLine", QStringLiteral("first_fee_parking=0"), "first_fee_parking=0"},
        FormLineCase{"NameSentUnchangedValueKeepsItsOwnEquals", QStringLiteral("a b=c=d e"), "a b=c=d%20e"},
        FormLineCase{"LineWithoutEqualsEncodedWhole", QStringLiteral("a b&c*"), "a%20b&c%2A"},
        FormLineCase{"EmptyLine", QString(), ""}),
    [](const ::testing::TestParamInfo<FormLineCase>& info) { return std::string(info.param.name); });

// A value the user typed cannot add or change a field, and "+" is no space:
// the three characters of the form syntax are escaped in it, and only in it.
TEST(FormBody, TypedValueEscapesTheFormSyntaxOnlyInItsOwnLine) {
  const struct {
    const char* name;
    QString typed;
    QByteArray encoded;
  } cases[] = {
      {"chinese", QStringLiteral("我的奴隶"), "nick=%E6%88%91%E7%9A%84%E5%A5%B4%E9%9A%B6"},
      {"ampersand and equals", QStringLiteral("a&verify=x"), "nick=a%26verify%3Dx"},
      {"plus", QStringLiteral("1+1"), "nick=1%2B1"},
      {"site rule otherwise", QStringLiteral("a b%/?"), "nick=a%20b%25/?"},
      {"empty", QString(), "nick="},
  };
  for (const auto& c : cases) {
    FormBody body;
    // The typed value stands between two plain lines, so a separator leaking out of it would
    // change what follows. The first line also shows that "&" and "+" remain as they are there.
    body.Line(QStringLiteral("acc=a&b=c+d")).TypedLine(QStringLiteral("nick"), c.typed).Line(QStringLiteral("v=1"));
    EXPECT_EQ(body.bytes(), QByteArray("acc=a&b=c+d&") + c.encoded + "&v=1") << c.name;
  }
  // A body without lines is empty, with no stray "&".
  EXPECT_EQ(FormBody().bytes(), QByteArray());
  EXPECT_EQ(FormBody().TypedLine(QStringLiteral("n"), QStringLiteral("=")).bytes(), QByteArray("n=%3D"));
  // A fixed lead keeps the site's rule, the typed value after it does not.
  EXPECT_EQ(FormBody().TypedLine(QStringLiteral("content"), QStringLiteral("+++"), QStringLiteral("a+b c")).bytes(),
            QByteArray("content=+++a%2Bb%20c"));
  // An empty typed value leaves just the lead, which is still encoded by the site's rule: "x y"
  // becomes "x%20y".
  EXPECT_EQ(FormBody().TypedLine(QStringLiteral("c"), QStringLiteral("x y"), QString()).bytes(), QByteArray("c=x%20y"));
}

TEST(FormBody, ReachesTheSiteJoinedByAmpersandsWithTheFormContentType) {
  TestSite site([](TestSite&, httplib::Server& server) {
    server.Post("/echo", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("ok", "text/plain");
    });
  });
  SiteSession session(testing::ForSite(site.Root()));

  // The last entry is one line that carries two fields. It works because "&" is kept in plain
  // lines, so the site receives fid and type separately.
  const auto reply = session.PostForm(QStringLiteral("/echo"),
                                      {QStringLiteral("email=user@example.com"), QStringLiteral("note=万 tuo"),
                                       QStringLiteral("_="), QStringLiteral("fid=1&type=2")});

  ASSERT_EQ(reply, QStringLiteral("ok"));
  const auto received = site.RequestsTo("POST", "/echo");
  // Stops the test before received[0] is read if the request didn't arrive exactly once.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].body, "email=user@example.com&note=%E4%B8%87%20tuo&_=&fid=1&type=2");
  EXPECT_EQ(received[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // libcurl can add "Expect: 100-continue" to a POST and then wait for the server's go-ahead
  // before it sends the body. The session must not send that header.
  EXPECT_FALSE(received[0].HasHeader("Expect"));
}

}  // namespace
}  // namespace vantuo

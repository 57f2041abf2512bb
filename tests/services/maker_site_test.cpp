#include "services/maker_site.h"

#include "support/maker_test_site.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::MakerTestSite;

const QString kHome = QStringLiteral("http://maker.example/");

QString Page(const std::string& html) { return QString::fromStdString(html); }

QString NoticePage(const char* text, const char* link, const char* textColor, const char* backColor) {
  return Page(MakerTestSite::NoticePage(text, link, textColor, backColor));
}

TEST(MakerPages, TheVersionPageNamesThisBuildsVersionOrAnother) {
  const struct {
    const char* name;
    QString page;
    VersionCheck expected;
  } cases[] = {
      {"this build's version", Page(MakerTestSite::VersionPage("V1.0.9")), VersionCheck::Current},
      {"the window title's version", Page(MakerTestSite::VersionPage("V1.0.10Beta5")), VersionCheck::Other},
      {"an older one", Page(MakerTestSite::VersionPage("V1.0.8")), VersionCheck::Other},
      {"another case", Page(MakerTestSite::VersionPage("v1.0.9")), VersionCheck::Other},
      {"an empty field", Page(MakerTestSite::VersionPage("")), VersionCheck::NoAnswer},
      {"no field", QStringLiteral("<html>维护中</html>"), VersionCheck::NoAnswer},
      {"an unclosed field", QStringLiteral("<input name=\"txtVer\" type=\"text\" value=\"V1.0.9"), VersionCheck::NoAnswer},
      {"binary content", Page(MakerTestSite::VersionPage("V1.0.9")) + QChar(0), VersionCheck::NoAnswer},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionOfPage(c.page), c.expected) << c.name;
}

TEST(MakerPages, ANoticeIsTakenOverWholeOrNotAtAll) {
  const QString shown = QStringLiteral("欢迎");
  const struct {
    const char* name;
    QString page;
    NoticeFetch status;
    MakerNotice notice;
  } cases[] = {
      {"a new notice", NoticePage("新版本发布", "http://maker.example/news", "255", "16777215"), NoticeFetch::New,
       {QStringLiteral("新版本发布"), QStringLiteral("http://maker.example/news"), 255, 0xFFFFFF}},
      {"no link: the home page", NoticePage("公告", "", "65280", "0"), NoticeFetch::New,
       {QStringLiteral("公告"), kHome, 0x00FF00, 0}},
      {"blanks around a colour", NoticePage("公告", "https://maker.example", " 12 ", "0"), NoticeFetch::New,
       {QStringLiteral("公告"), QStringLiteral("https://maker.example"), 12, 0}},
      {"the text on the screen", NoticePage("欢迎", "http://maker.example/other", "1", "2"), NoticeFetch::Same, {}},
      {"the text on the screen comes before the colours", NoticePage("欢迎", "", "red", "2"), NoticeFetch::Same, {}},
      {"no text", NoticePage("", "", "1", "2"), NoticeFetch::Unusable, {}},
      {"no text colour", NoticePage("公告", "", "", "2"), NoticeFetch::Unusable, {}},
      {"no background colour", NoticePage("公告", "", "1", ""), NoticeFetch::Unusable, {}},
      {"a colour that is no integer", NoticePage("公告", "", "12abc", "0"), NoticeFetch::Unusable, {}},
      {"a hexadecimal colour", NoticePage("公告", "", "0xFF", "0"), NoticeFetch::Unusable, {}},
      {"a negative colour", NoticePage("公告", "", "-16777201", "0"), NoticeFetch::Unusable, {}},
      {"a colour beyond 0x00BBGGRR", NoticePage("公告", "", "16777216", "0"), NoticeFetch::Unusable, {}},
      {"a link that is no web address", NoticePage("公告", "file:///etc/passwd", "1", "2"), NoticeFetch::Unusable, {}},
      {"a script link", NoticePage("公告", "javascript:alert(1)", "1", "2"), NoticeFetch::Unusable, {}},
      {"an overlong text", NoticePage(std::string(kMaxNoticeChars + 1, 'x').c_str(), "", "1", "2"),
       NoticeFetch::Unusable, {}},
      {"binary content", NoticePage("公告", "", "1", "2").replace(QStringLiteral("form"), QString(QChar(1))),
       NoticeFetch::Unusable, {}},
      {"no fields", QStringLiteral("<html></html>"), NoticeFetch::Unusable, {}},
  };
  for (const auto& c : cases) {
    const NoticeRead read = NoticeOfPage(c.page, shown, kHome);
    EXPECT_EQ(read.status, c.status) << c.name;
    if (c.status == NoticeFetch::New) {
      EXPECT_EQ(read.notice, c.notice) << c.name;
    }
  }
  const QString longest(kMaxNoticeChars, QLatin1Char('y'));
  EXPECT_EQ(NoticeOfPage(NoticePage(longest.toStdString().c_str(), "", "1", "2"), shown, kHome).status, NoticeFetch::New);
}

MakerSite SiteAt(const QString& address) {
  Settings settings;
  settings.Set(keys::kMakerSite, address);
  settings.Set(keys::kMakerHome, kHome);
  settings.Set(keys::kRequestTimeoutMs, QStringLiteral("10000"));
  return MakerSite::FromSettings(settings, ProxySettings{});
}

TEST(MakerSite, EveryRequestIsBoundedAndGoesThroughTheProxy) {
  Settings settings;
  settings.Set(keys::kMakerSite, QStringLiteral("maker.example:8080/"));
  settings.Set(keys::kMakerHome, QStringLiteral(" http://maker.example/ "));
  settings.Set(keys::kConnectTimeoutMs, QStringLiteral("3000"));
  const MakerSite site = MakerSite::FromSettings(settings, ProxySettings{true, QStringLiteral("10.0.0.1"), 3128});
  EXPECT_EQ(site.base, QStringLiteral("http://maker.example:8080"));
  EXPECT_EQ(site.home, QStringLiteral("http://maker.example/"));
  EXPECT_EQ(site.client.connectTimeoutMs, 3000);
  EXPECT_EQ(site.client.readTimeoutMs, 60000);
  EXPECT_EQ(site.client.requestTimeoutMs, 120000);
  EXPECT_EQ(site.client.maxReplyBytes, kMaxMakerPageBytes);
  EXPECT_TRUE(site.client.proxy.proxyEnabled);
  EXPECT_EQ(site.client.proxy.proxyPort, 3128);
  EXPECT_TRUE(MakerSite::FromSettings(Settings(), ProxySettings{}).base.isEmpty());
  EXPECT_TRUE(SiteAt(QStringLiteral("ftp://maker.example")).base.isEmpty());
}

TEST(MakerSite, AsksBothPagesOverHttp) {
  MakerTestSite maker;
  maker.SetPage("/maker/ver.aspx", MakerTestSite::VersionPage("V1.0.9"));
  maker.SetPage("/maker/sms.aspx", MakerTestSite::NoticePage("今日公告", "", "255", "0"));
  const MakerSite site = SiteAt(maker.Root() + QStringLiteral("/maker/"));
  EXPECT_EQ(CheckVersion(site), VersionCheck::Current);
  const NoticeRead read = FetchNotice(site, QStringLiteral("欢迎"));
  EXPECT_EQ(read.status, NoticeFetch::New);
  EXPECT_EQ(read.notice, (MakerNotice{QStringLiteral("今日公告"), kHome, 255, 0}));
  EXPECT_EQ(FetchNotice(site, QStringLiteral("今日公告")).status, NoticeFetch::Same);
  EXPECT_EQ(maker.Asked(), (QStringList{QStringLiteral("/maker/ver.aspx"), QStringLiteral("/maker/sms.aspx"),
                                        QStringLiteral("/maker/sms.aspx")}));

  maker.SetPage("/maker/ver.aspx", MakerTestSite::VersionPage("V1.1.0"));
  EXPECT_EQ(CheckVersion(site), VersionCheck::Other);
}

TEST(MakerSite, PagesThatAreNoneAreIgnored) {
  MakerTestSite maker;
  const MakerSite site = SiteAt(maker.Root());
  const std::string notice = MakerTestSite::NoticePage("公告", "", "1", "2");
  std::string binary = notice;
  binary[10] = '\0';
  const struct {
    const char* name;
    std::string body;
    std::string contentType;
  } cases[] = {
      {"a huge page", std::string(kMaxMakerPageBytes, ' ') + notice, "text/html"},
      {"binary content", binary, "application/octet-stream"},
      {"control characters in a page", notice + "\x1b[2J", "text/html"},
  };
  for (const auto& c : cases) {
    maker.SetPage("/sms.aspx", c.body, c.contentType);
    EXPECT_EQ(FetchNotice(site, QString()).status, NoticeFetch::Unusable) << c.name;
  }
  maker.SetPage("/ver.aspx", std::string(kMaxMakerPageBytes, ' ') + MakerTestSite::VersionPage("V2"));
  EXPECT_EQ(CheckVersion(site), VersionCheck::NoAnswer);
  maker.SetPage("/ver.aspx", MakerTestSite::VersionPage("V2") + std::string(1, '\0'));
  EXPECT_EQ(CheckVersion(site), VersionCheck::NoAnswer);
}

TEST(MakerSite, NoAnswerIsNoAnswer) {
  MakerTestSite maker;  // no pages: 404
  const MakerSite site = SiteAt(maker.Root());
  EXPECT_EQ(CheckVersion(site), VersionCheck::NoAnswer);
  EXPECT_EQ(FetchNotice(site, QString()).status, NoticeFetch::Unusable);
  EXPECT_EQ(maker.Asked().size(), 2);
}

TEST(MakerSite, WithoutASiteNothingIsSent) {
  MakerTestSite maker;
  maker.SetPage("/ver.aspx", MakerTestSite::VersionPage("V2"));
  MakerSite off = SiteAt(QString());
  off.home = maker.Root();
  EXPECT_EQ(CheckVersion(off), VersionCheck::NoAnswer);
  EXPECT_EQ(FetchNotice(off, QString()).status, NoticeFetch::Unusable);
  EXPECT_TRUE(maker.Asked().isEmpty());
}

}  // namespace
}  // namespace vantuo

#include "dialog_rig.h"

#include "shell/log_panes.h"
#include "shell/maker_notices.h"
#include "shell/notice_line.h"
#include "support/maker_test_site.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace vantuo::testing {
namespace {

// Longer than the request timeout of 8000 ms set in SetUp, so even a request that times out has
// ended before a test gives up waiting.
constexpr int kWaitMs = 10000;
const QString kHome = QStringLiteral("http://maker.example/home");

class MakerNoticesTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    siteAnswers = true;  // the car pane holds only the maker's lines while the ticks go by
    settings.Set(keys::kMakerSite, maker.Root());
    settings.Set(keys::kMakerHome, kHome);
    settings.Set(keys::kRequestTimeoutMs, QStringLiteral("8000"));
    maker.SetPage("/ver.aspx", MakerTestSite::VersionPage("V1.0.9"));
  }

  // The window after its start-up version check has answered.
  TfrMain& OpenAndSettle() {
    OpenWindow();
    Settle();
    return *window;
  }
  // The QTRY macro runs the event loop while it waits, so answers that the background work sends
  // to the window's thread can arrive.
  void Settle() { QTRY_VERIFY_WITH_TIMEOUT(!window->makerNotices().Working(), kWaitMs); }

  // The next 600 ticks of the clock: one pass of the notice worker.
  void NoticePass() {
    time.clock.Advance(600 * 1000);
    Settle();
    QCoreApplication::processEvents();
  }

  NoticeLine& Line() { return *Child<NoticeLine>(*window, "Panel3"); }
  // The mouse rests on the text, so trSMS moves it no more while a test looks.
  void HoldMouseOverNotice() {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(Line().label(), &enter);
    // A failed ASSERT in a helper leaves only the helper. The test that called it goes on, though
    // it is marked as failed.
    ASSERT_FALSE(Line().Scrolling());
  }
  QStringList CarPane() { return PaneLines(*Child<QTextEdit>(*window, "reCarInfo")); }

  MakerTestSite maker;
};

TEST_F(MakerNoticesTest, TheStartupCheckAsksOnAWorkerAndThenWarnsAndOpensTheHomePage) {
  maker.SetPage("/ver.aspx", MakerTestSite::VersionPage("V1.0.10Beta5"));
  // The answer takes 3000 ms and the window must be there within 2500 ms, so a window that waited
  // for the site could not pass.
  maker.SetDelayMs(3000);
  QElapsedTimer created;
  created.start();
  OpenWindow();
  EXPECT_LT(created.elapsed(), 2500);  // the window does not wait for the maker's site
  EXPECT_TRUE(events.isEmpty());
  QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, kWaitMs);
  EXPECT_EQ(events, (QStringList{QStringLiteral("message:版本需要升级，请尽快下载更新！"), QStringLiteral("open:") + kHome}));
  EXPECT_EQ(maker.Asked(), QStringList{QStringLiteral("/ver.aspx")});
  EXPECT_TRUE(CarPane().isEmpty());  // the start-up check warns with a message, not a line
}

TEST_F(MakerNoticesTest, TheVersionOfThisBuildGivesNoWarning) {
  // The number 10 is greater than 9, but as text "1.0.10" sorts before "1.0.9". A plain text
  // comparison would therefore miss the warning for the second case.
  const struct {
    const char* version;
    bool warned;
  } cases[] = {{"V1.0.9", false}, {"V1.0.10Beta5", true}, {"V1.1.0", true}};
  for (const auto& c : cases) {
    maker.SetPage("/ver.aspx", MakerTestSite::VersionPage(c.version));
    events.clear();
    OpenAndSettle();
    EXPECT_EQ(!events.isEmpty(), c.warned) << c.version;
    // The same check run by the clock reports differently from the one at start-up: it adds a red
    // line to the car pane.
    NoticePass();
    const QStringList expected = c.warned ? QStringList{QStringLiteral("版本需要升级，请尽快下载更新！")} : QStringList{};
    EXPECT_EQ(CarPane(), expected) << c.version;
    if (c.warned) {
      // At the start of a block that is not empty, the cursor gives the format of the first
      // character, which is the colour of the warning line.
      const QTextBlock line = Child<QTextEdit>(*window, "reCarInfo")->document()->firstBlock();
      EXPECT_EQ(QTextCursor(line).charFormat().foreground().color(), QColor(255, 0, 0)) << c.version;
    }
  }
}

TEST_F(MakerNoticesTest, TheNoticeWorkerComesEvery600TicksAndShowsANewNotice) {
  maker.SetPage("/sms.aspx", MakerTestSite::NoticePage("新版本已发布", "http://maker.example/news", "255", "16711680"));
  OpenAndSettle();
  HoldMouseOverNotice();
  time.clock.Advance(599 * 1000);
  Settle();
  EXPECT_EQ(maker.Asked(), QStringList{QStringLiteral("/ver.aspx")});
  time.clock.Advance(1000);
  Settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(maker.Asked(), (QStringList{QStringLiteral("/ver.aspx"), QStringLiteral("/ver.aspx"), QStringLiteral("/sms.aspx")}));

  auto* label = Child<QLabel>(*window, "lbSMS");
  EXPECT_EQ(label->text(), QStringLiteral("新版本已发布"));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Line().palette().color(QPalette::Window), QColor(0, 0, 255));
  EXPECT_EQ(label->x(), Line().width());
  EXPECT_EQ(Line().link(), QStringLiteral("http://maker.example/news"));
  EXPECT_EQ(window->makerNotices().Shown(),
            (MakerNotice{QStringLiteral("新版本已发布"), QStringLiteral("http://maker.example/news"), 255, 16711680}));
  QTest::mouseClick(label, Qt::LeftButton);
  EXPECT_EQ(events, QStringList{QStringLiteral("open:http://maker.example/news")});
}

TEST_F(MakerNoticesTest, ANoticeWithoutALinkTakesTheHomePage) {
  maker.SetPage("/sms.aspx", MakerTestSite::NoticePage("周末活动", "", "65280", "0"));
  OpenAndSettle();
  NoticePass();
  EXPECT_EQ(Line().text(), QStringLiteral("周末活动"));
  EXPECT_EQ(Line().link(), kHome);
}

TEST_F(MakerNoticesTest, TheSameTextFetchedTwiceIsShownOnce) {
  maker.SetPage("/sms.aspx", MakerTestSite::NoticePage("周末活动", "http://maker.example/a", "1", "2"));
  OpenAndSettle();
  HoldMouseOverNotice();
  NoticePass();
  ASSERT_EQ(Line().text(), QStringLiteral("周末活动"));
  ASSERT_EQ(Child<QLabel>(*window, "lbSMS")->x(), Line().width());
  // Moves the text five pixels by hand while the mouse stops the timer's scrolling. A second
  // showing would put it back at the right edge and so be noticed.
  for (int step = 0; step < 5; ++step) Line().ScrollOnePixel();
  const int scrolled = Child<QLabel>(*window, "lbSMS")->x();
  maker.SetPage("/sms.aspx", MakerTestSite::NoticePage("周末活动", "http://maker.example/b", "3", "4"));
  NoticePass();
  // Proves that the second page was fetched. Its text equals the one shown, and this alone
  // decides, so the new link and colours are dropped with it.
  EXPECT_EQ(maker.Asked().count(QStringLiteral("/sms.aspx")), 2);
  EXPECT_EQ(Child<QLabel>(*window, "lbSMS")->x(), scrolled);  // not shown again from the right
  EXPECT_EQ(Line().link(), QStringLiteral("http://maker.example/a"));  // nor its link or colours taken
}

TEST_F(MakerNoticesTest, AnUnusableNoticeLeavesTheShownOne) {
  // Each page has a single fault, so one check cannot stand in for another. The last one ends in a
  // well-formed notice but is longer than kMaxMakerPageBytes because of the blanks before it.
  const struct {
    const char* name;
    std::string page;
  } cases[] = {
      {"a colour that is no integer", MakerTestSite::NoticePage("活动", "", "green", "0")},
      {"no text", MakerTestSite::NoticePage("", "", "1", "0")},
      {"a link that is no web address", MakerTestSite::NoticePage("活动", "file:///etc/passwd", "1", "0")},
      {"binary content", MakerTestSite::NoticePage("活动", "", "1", "0") + std::string(1, '\0')},
      {"a huge page", std::string(kMaxMakerPageBytes, ' ') + MakerTestSite::NoticePage("活动", "", "1", "0")},
  };
  OpenAndSettle();
  const QString builtIn = Line().text();
  for (const auto& c : cases) {
    maker.SetPage("/sms.aspx", c.page);
    NoticePass();
    EXPECT_EQ(Line().text(), builtIn) << c.name;
    EXPECT_EQ(window->makerNotices().Shown().text, builtIn) << c.name;
  }
  // All five pages were really fetched, so the line stayed the same because they were refused and
  // not because nobody asked.
  EXPECT_EQ(maker.Asked().count(QStringLiteral("/sms.aspx")), 5);
}

TEST_F(MakerNoticesTest, WithoutAMakerSiteNothingIsSentAndTheBuiltInNoticeScrolls) {
  settings.Set(keys::kMakerSite, QString());
  settings.Set(keys::kMakerHome, maker.Root());
  maker.SetPage("/ver.aspx", MakerTestSite::VersionPage("V2"));
  OpenAndSettle();
  const QString builtIn = Line().text();
  NoticePass();
  NoticePass();
  EXPECT_TRUE(maker.Asked().isEmpty());
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(Line().text(), builtIn);
  EXPECT_EQ(Line().link(), maker.Root());
  EXPECT_FALSE(Line().Scrolling());  // the window is not shown yet
  window->show();
  EXPECT_TRUE(Line().Scrolling());
  window->close();  // hidden in the tray
  EXPECT_FALSE(Line().Scrolling());
}

TEST(NoticeLineView, ShowsPlainTextAndStandsStillUnderTheMouse) {
  QStringList opened;
  NoticeLine line([&](const QString& link) { opened << link; });
  line.resize(300, NoticeLine::kHeight);
  line.show();  // it scrolls only while it can be seen
  line.ShowNotice(0x00FF00, 0, QStringLiteral("http://maker.example/"), QStringLiteral("<b>粗体</b><img src=x>"));
  EXPECT_EQ(line.label()->textFormat(), Qt::PlainText);
  EXPECT_EQ(line.text(), QStringLiteral("<b>粗体</b><img src=x>"));

  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(line.label(), &enter);
  line.StartScrolling();  // started while the mouse is over the text: it still stands
  EXPECT_FALSE(line.Scrolling());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(line.label(), &leave);
  EXPECT_TRUE(line.Scrolling());

  NoticeLine idle([](const QString&) {});
  QCoreApplication::sendEvent(idle.label(), &leave);  // never started: leaving starts nothing
  EXPECT_FALSE(idle.Scrolling());
}

}  // namespace
}  // namespace vantuo::testing

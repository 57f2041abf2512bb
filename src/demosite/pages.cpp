/*
 * Builds the site's pages as strings, without keeping state or touching the world. Most page
 * functions make a body and pass it through Layout to HtmlDocument, which adds the common frame.
 * HtmlDocument inserts its arguments unescaped, so names, uids and addresses are escaped where the
 * body is put together. UnreadablePage deliberately stays outside that frame.
 */
#include "demosite/pages.h"

namespace vantuo::demo {
namespace {

QString Layout(const QString& title, const QString& body) { return HtmlDocument(title, QString(), body); }

// The argument must be UTF-8, because it is decoded with fromUtf8.
QString SubTitle(const char* utf8) { return QString::fromUtf8("万拓网 - ") + QString::fromUtf8(utf8); }

// Shared by the front page and the log-in page, so both post the same field names, email and
// password, to the same address.
QString LoginForm() {
  return QString::fromUtf8(
      "<form method=\"post\" action=\"/login/login.php\">\n"
      "<p>电子邮箱 <input type=\"text\" name=\"email\"></p>\n"
      "<p>密码 <input type=\"password\" name=\"password\"></p>\n"
      "<p><input type=\"submit\" value=\"登录\"></p>\n"
      "</form>\n");
}

}  // namespace

// The three-argument arg() replaces the markers in one pass, so a "%1" inside a title or body
// stays as it is. Chained arg() calls would replace it.
QString HtmlDocument(const QString& title, const QString& head, const QString& body) {
  return QStringLiteral(
             "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html\">\n"
             "<title>%1</title>\n%2</head>\n<body>\n%3</body>\n</html>\n")
      .arg(title, head, body);
}

QString FrontPage() {
  return Layout(QString::fromUtf8("万拓网"),
                QString::fromUtf8("<h1>万拓网</h1>\n<p>和朋友一起玩游戏。</p>\n") + LoginForm());
}

QString LoginPage(bool loginFailed) {
  const QString message =
      loginFailed ? QString::fromUtf8("<p class=\"error\">您输入的电子邮箱或密码不正确。</p>\n") : QString();
  return Layout(SubTitle("登录"), message + LoginForm());
}

QString HomePage(const DemoAccount& account, const QVector<DemoApp>& installed) {
  QString list;
  for (const DemoApp& app : installed) {
    list += QStringLiteral("<li><a href=\"/app/app.php?aid=%1\">%2</a></li>\n")
                .arg(QString::number(app.aid), app.name.toHtmlEscaped());
  }
  // Keeps the list from being empty when the account has no applications.
  if (list.isEmpty()) list = QString::fromUtf8("<li>还没有添加应用</li>\n");
  // %2 stands in two places, the visible number and the profile link; arg() fills both with the
  // uid.
  return Layout(SubTitle("我的首页"),
                QString::fromUtf8("<h1>欢迎，%1</h1>\n<p>帐号 %2 <a href=\"/set/detail.php?uid=%2\">个人资料</a></p>\n"
                                  "<h2>我的应用</h2>\n<ul>\n%3</ul>\n<p><a href=\"/login/logout.php\">退出</a></p>\n")
                    .arg(account.name.toHtmlEscaped(), account.uid.toHtmlEscaped(), list));
}

// Root and path are joined first and escaped together, since the result goes into a quoted
// attribute.
QString InstalledAppPage(const QString& root, const DemoApp& app) {
  const QString address = (root + app.indexPath).toHtmlEscaped();
  return Layout(SubTitle("应用"),
                QStringLiteral("<h1>%1</h1>\n<iframe src=\"%2\" width=\"760\" height=\"600\"></iframe>\n")
                    .arg(app.name.toHtmlEscaped(), address));
}

// The link carries isinstall=1. The &amp; is the HTML spelling of &, so a client that cuts the
// address out as text must decode it.
QString InstallPage(const DemoApp& app) {
  return Layout(SubTitle("添加应用"),
                QString::fromUtf8("<h1>添加应用：%1</h1>\n<p>添加后即可开始游戏。</p>\n"
                                  "<p><a href=\"/app/install.php?aid=%2&amp;isinstall=1\">添加应用</a></p>\n")
                    .arg(app.name.toHtmlEscaped(), QString::number(app.aid)));
}

QString UnknownAppPage() { return Layout(SubTitle("应用"), QString::fromUtf8("<p>该应用不存在。</p>\n")); }

QString NotFoundPage() { return Layout(SubTitle("页面不存在"), QString::fromUtf8("<p>您访问的页面不存在。</p>\n")); }

QString ServerErrorPage() {
  return Layout(SubTitle("服务器错误"), QString::fromUtf8("<p>服务器暂时出错，请稍后再试。</p>\n"));
}

// Written without Layout, so it has neither a title nor the site's name.
QString UnreadablePage() { return QString::fromUtf8("<html><body><p>系统繁忙，请稍后再试。</p></body></html>\n"); }

}  // namespace vantuo::demo

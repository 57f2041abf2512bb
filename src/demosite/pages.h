#pragma once

#include <QString>
#include <QVector>

#include "demosite/world.h"

namespace vantuo::demo {

// The HTML of the site's own pages (not the games'), and the frame every page
// of the site shares.

// A whole page: the doctype, a Content-Type line without a charset (the
// site's header names it), the title, further head lines and the body.
QString HtmlDocument(const QString& title, const QString& head, const QString& body);

// The front page, titled "<title>万拓网</title>", with the log-in form.
QString FrontPage();
// The log-in page; with loginFailed it says that the e-mail or password was wrong.
QString LoginPage(bool loginFailed);
// A logged-in account's home page: its name, its uid with the link to its
// profile ("/set/detail.php?uid="), and its installed applications.
QString HomePage(const DemoAccount& account, const QVector<DemoApp>& installed);
// The page of an installed application that no game module draws: it links the
// game's own page absolutely, as the real site does.
QString InstalledAppPage(const QString& root, const DemoApp& app);
// The offer to install an application. It links the install request only:
// neither the game's page nor the application's entry address.
QString InstallPage(const DemoApp& app);
QString UnknownAppPage();
QString NotFoundPage();
QString ServerErrorPage();
// A page the site may send when it is busy: none of the markers a client looks for.
QString UnreadablePage();

}  // namespace vantuo::demo

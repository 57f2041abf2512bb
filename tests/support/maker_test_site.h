#pragma once

// A stand-in for the maker's site on 127.0.0.1: serves the pages it is given
// ("/ver.aspx", "/sms.aspx") and counts what it is asked. Built by the test
// folders that need it (with cpp-httplib), not by the support library.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace vantuo::testing {

class MakerTestSite {
 public:
  MakerTestSite();
  ~MakerTestSite();
  MakerTestSite(const MakerTestSite&) = delete;
  MakerTestSite& operator=(const MakerTestSite&) = delete;

  QString Root() const;
  // The body of path from now on; a path without one answers 404.
  void SetPage(const std::string& path, std::string body, std::string contentType = "text/html; charset=utf-8");
  // Every answer waits this long from now on.
  void SetDelayMs(int ms);
  // The paths asked, in order.
  QStringList Asked() const;

  // The two pages as the maker writes them.
  static std::string VersionPage(const std::string& version);
  static std::string NoticePage(const std::string& text, const std::string& link, const std::string& textColor,
                                const std::string& backColor);

 private:
  struct Page {
    std::string body;
    std::string contentType;
  };

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex lock_;
  std::map<std::string, Page> pages_;
  QStringList asked_;
  int delayMs_ = 0;
};

}  // namespace vantuo::testing

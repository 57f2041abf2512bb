/*
 * Serves the registered pages from a local HTTP server on its own thread and records the paths
 * asked for. The constructor binds a free port, starts the thread and waits until the server runs,
 * so requests can follow at once. The server's handler and the test share the pages, the paths and
 * the delay, which are read and changed only under lock_.
 */
#include "support/maker_test_site.h"

#include <httplib.h>

#include <chrono>

namespace vantuo::testing {

MakerTestSite::MakerTestSite() : server_(std::make_unique<httplib::Server>()) {
  server_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    int delayMs = 0;
    {
      const std::lock_guard guard(lock_);
      delayMs = delayMs_;
    }
    // The sleep happens without the lock, so a slow answer does not hold up SetPage, Asked or
    // other requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const std::lock_guard guard(lock_);
    // Recorded before the lookup, so paths answered with 404 are listed too.
    asked_.append(QString::fromStdString(request.path));
    const auto page = pages_.find(request.path);
    if (page == pages_.end()) {
      response.status = 404;
      return;
    }
    response.set_content(page->second.body, page->second.contentType.c_str());
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MakerTestSite::~MakerTestSite() {
  // Stopping makes listen_after_bind return; joining first would wait forever. No thread exists if
  // the bind failed.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

QString MakerTestSite::Root() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void MakerTestSite::SetPage(const std::string& path, std::string body, std::string contentType) {
  const std::lock_guard guard(lock_);
  pages_[path] = {std::move(body), std::move(contentType)};
}

void MakerTestSite::SetDelayMs(int ms) {
  const std::lock_guard guard(lock_);
  delayMs_ = ms;
}

QStringList MakerTestSite::Asked() const {
  const std::lock_guard guard(lock_);
  return asked_;
}

std::string MakerTestSite::VersionPage(const std::string& version) {
  return "<html><body><form><input name=\"txtVer\" type=\"text\" value=\"" + version + "\" /></form></body></html>";
}

std::string MakerTestSite::NoticePage(const std::string& text, const std::string& link, const std::string& textColor,
                                      const std::string& backColor) {
  return "<html><body><form>\n<input name=\"txttxt\" type=\"text\" value=\"" + text +
         "\" />\n<input name=\"txtURL\" type=\"text\" value=\"" + link +
         "\" />\n<input name=\"txtColor1\" type=\"text\" value=\"" + textColor +
         "\" />\n<input name=\"txtColor2\" type=\"text\" value=\"" + backColor + "\" />\n</form></body></html>";
}

}  // namespace vantuo::testing

// The peak memory of reading the largest game pages the reply cap lets
// through: for each page kind a page just under the cap (default 4 MiB, or
// --cap BYTES) filled with as many items as fit, fetched over loopback from a
// server in this process by SiteSession and read by the game's own readers,
// in a child process of its own, so that its peak resident size is the
// reading's alone (getrusage of the child: every thread):
//   parking   the parking home page, its car list filled (the state reader)
//   house     the house friend list, friend links filled (the friend reader)
//   garden    a garden reply, its crop list filled (the reply reader)
//   bite      a bitable friend page, entries filled (the target reader)
//   friends   a friend list page, friend links filled (the list reader)
//
//   bench_reply_memory [--cap BYTES]
//
// One line per kind, "KIND: N items, page B bytes, read right|WRONG,
// peak_rss_mb M"; the last line "peak_rss_mb M", the largest of them.

#include "demosite/token_script.h"
#include "games/bite/bite_pages.h"
#include "games/friends/friend_pages.h"
#include "games/garden/garden_reply.h"
#include "games/house/house_moving.h"
#include "games/parking/parking_readers.h"
#include "session/site_session.h"

#include <QCoreApplication>

#include <httplib.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace vantuo;

constexpr qint64 kNow = 1'700'000'000;
constexpr qsizetype kDefaultCap = 4 * 1024 * 1024;
constexpr int kScriptTimeoutMs = 5000;

// A page of head + as many items as fit under cap + tail; the count of items.
std::pair<std::string, int> Filled(const std::string& head, const std::function<std::string(int)>& item,
                                   const std::string& separator, const std::string& tail, qsizetype cap) {
  std::string page = head;
  int count = 0;
  for (;;) {
    std::string next = (count > 0 ? separator : std::string()) + item(count);
    if (static_cast<qsizetype>(page.size() + next.size() + tail.size()) > cap) break;
    page += next;
    ++count;
  }
  return {page + tail, count};
}

struct Kind {
  std::string name;
  std::function<std::pair<std::string, int>(qsizetype cap)> page;
  std::function<bool(const QString& page, int items)> read;
};

std::vector<Kind> Kinds() {
  const demo::TokenScript token = demo::MakeTokenScript(20240611);
  const std::string script = token.script.toStdString();
  const QString acc = token.token;
  return {
      {"parking",
       [script](qsizetype cap) {
         return Filled("<html><head><script>\nvar g_verify = \"abc\";\n" + script +
                           "\nfunction _bodyonload() { }\nv_userdata = {\"user\":{\"uid\":\"1\",\"real_name\":\"甲\","
                           "\"cash\":5},\"car\":[",
                       [](int i) {
                         return "{\"carid\":\"" + std::to_string(i + 1) +
                                "\",\"car_name\":\"奔驰\",\"park_uid\":\"0\",\"parkid\":\"0\",\"ctime\":1,"
                                "\"park_real_name\":\"\",\"neighbor\":0,\"car_logo_flash\":\"car-255.swf\","
                                "\"park_profit\":\"0\",\"park_moneyminute\":" +
                                std::to_string(i % 7) + "}";
                       },
                       ",",
                       "],\"parking\":[]};\nvar v_frienddata = [{\"uid\":\"7\",\"real_name\":\"友\","
                       "\"scenemoney\":\"3\",\"full\":0,\"neighbor\":0}];\n</script></head></html>",
                       cap);
       },
       [acc](const QString& page, int items) {
         ParkingState state;
         return ReadParkingStateFromPage(page, state, kNow, kScriptTimeoutMs) == HomeRead::Ready &&
                state.parkingTokens.Acc == acc && state.movableCars.size() == items;
       }},
      {"house",
       [](qsizetype cap) {
         return Filled("<html><body>",
                       [](int i) {
                         return "<a href=\"javascript:gotoUser(" + std::to_string(1000 + i) + ");\">友</a> ";
                       },
                       "", "</body></html>", cap);
       },
       [](const QString& page, int items) {
         HouseStatus status;
         return ReadHouseFriends(page, status) && status.friends.size() == items;
       }},
      {"garden",
       [](qsizetype cap) {
         // Fifteen plots, their crop descriptions sharing what the cap leaves.
         const qsizetype each = cap / 15 - 200;
         return Filled("<root><rank>3</rank>",
                       [each](int i) {
                         return "<item><cropsid>" + std::to_string(i + 1) +
                                "</cropsid><cropsstatus>2</cropsstatus><seedid>4</seedid><crops>" +
                                std::string(static_cast<size_t>(std::max<qsizetype>(1, each)), 'x') +
                                "</crops></item>";
                       },
                       "", "</root>", cap);
       },
       [](const QString& page, int items) {
         const GardenReply reply = ReadGardenReply(page);
         return reply.rank == QStringLiteral("3") && items == 15 && reply.plots.back().cropsStatus == QStringLiteral("2");
       }},
      {"bite",
       [](qsizetype cap) {
         return Filled("<html><body>",
                       [](int i) {
                         return "<div class=\"l\" style=\"width:8em;\"><a href=\"javascript:gotoUser(" +
                                std::to_string(1000 + i) + ");\" class=\"sl\">友" + std::to_string(i) +
                                "</a></div><div>可以咬</div><div class=\"c\"></div>";
                       },
                       "", "</body></html>", cap);
       },
       [](const QString& page, int items) { return BiteTargets(page, 20).size() == items; }},
      {"friends",
       [](qsizetype cap) {
         return Filled("<html><body>",
                       [](int i) {
                         return "<div class=\"l\" style=\"width:190px; height:90px; padding-top:15px; margin:0 10px "
                                "10px 0px; border-bottom:1px dashed #DEDEDE; position:relative;\"><a href=\"/home/?uid=" +
                                std::to_string(1000 + i) + "\">友</a></div>";
                       },
                       "", "</body></html>", cap);
       },
       [](const QString& page, int items) {
         return ReadFriendListPage(page, FriendList::Own).ids.size() == items;
       }},
  };
}

double PeakRssMbOf(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) / 1024.0; }

// In the child: one GET of the page and the reading; exit 0 when read right.
int ReadInChild(const std::string& kindName, const std::string& root, qsizetype cap, int items) {
  for (const Kind& kind : Kinds()) {
    if (kind.name != kindName) continue;
    ClientSettings settings;
    settings.siteRoot = QString::fromStdString(root);
    settings.maxReplyBytes = static_cast<int>(cap);
    SiteSession session(settings);
    const std::optional<QString> page = session.Get(QStringLiteral("/") + QString::fromStdString(kindName));
    return page && kind.read(*page, items) ? 0 : 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 6 && std::strcmp(argv[1], "--child") == 0) {
    return ReadInChild(argv[2], argv[3], std::atoll(argv[4]), std::atoi(argv[5]));
  }
  qsizetype cap = kDefaultCap;
  if (argc == 3 && std::strcmp(argv[1], "--cap") == 0) cap = std::max<qsizetype>(4096, std::atoll(argv[2]));

  const std::vector<Kind> kinds = Kinds();
  std::map<std::string, std::string> pages;
  std::map<std::string, int> counts;
  for (const Kind& kind : kinds) {
    auto [page, count] = kind.page(cap);
    pages[kind.name] = std::move(page);
    counts[kind.name] = count;
  }
  httplib::Server server;
  for (const Kind& kind : kinds) {
    const std::string& page = pages[kind.name];
    server.Get("/" + kind.name, [&page](const httplib::Request&, httplib::Response& response) {
      response.set_content(page, "text/html; charset=utf-8");
    });
  }
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string root = "http://127.0.0.1:" + std::to_string(port);

  double worst = 0;
  bool right = true;
  for (const Kind& kind : kinds) {
    const std::string capText = std::to_string(cap);
    const std::string itemsText = std::to_string(counts[kind.name]);
    std::vector<char*> childArgs{argv[0], const_cast<char*>("--child"), const_cast<char*>(kind.name.c_str()),
                                 const_cast<char*>(root.c_str()), const_cast<char*>(capText.c_str()),
                                 const_cast<char*>(itemsText.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, childArgs.data(), environ) != 0) return 1;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const bool readRight = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    right = right && readRight;
    worst = std::max(worst, PeakRssMbOf(usage));
    std::printf("%s: %d items, page %zu bytes, read %s, peak_rss_mb %.1f\n", kind.name.c_str(), counts[kind.name],
                pages[kind.name].size(), readRight ? "right" : "WRONG", PeakRssMbOf(usage));
    std::fflush(stdout);
  }
  server.stop();
  serving.join();
  std::printf("peak_rss_mb %.1f\n", worst);
  return right ? 0 : 1;
}

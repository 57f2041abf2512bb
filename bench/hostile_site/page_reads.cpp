// The CPU time of reading hostile pages, the whole process (all threads, user
// and system), median of a few reads each:
//   openers   a parking home page with 200,000 "var  g" openers before an end
//             marker and then the real token script block; the token must
//             still come out right
//   friends   a parking home page listing 200,000 friends with few distinct
//             earning levels (the exchange sort's order)
//   links     a house friend list of 200,000 links none of which is closed,
//             then one good link
//
//   bench_page_reads [count]      (default 200000 of each)
//
// Last line: "opener_read_cpu_ms M", the median CPU time of one read of the
// openers page.

#include "demosite/token_script.h"
#include "games/house/house_moving.h"
#include "games/parking/parking_readers.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kNow = 1'700'000'000;
constexpr int kReads = 3;
constexpr int kScriptTimeoutMs = 5000;

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The median CPU time of kReads calls of read; false when a read came out wrong.
bool Measure(const char* name, const std::function<bool()>& read, double* medianMs) {
  std::vector<double> times;
  bool right = true;
  for (int i = 0; i < kReads; ++i) {
    const double before = CpuMs();
    right = read() && right;
    times.push_back(CpuMs() - before);
  }
  std::sort(times.begin(), times.end());
  *medianMs = times[times.size() / 2];
  std::printf("%-8s %s, CPU per read: median %.1f ms, most %.1f ms\n", name, right ? "right" : "WRONG", *medianMs,
              times.back());
  return right;
}

QString UserData(const QString& cars) {
  return QStringLiteral("v_userdata = {\"user\":{\"uid\":\"1\",\"real_name\":\"甲\",\"cash\":5},\"car\":[") + cars +
         QStringLiteral("],\"parking\":[]};\n");
}

// An unparked car: movable whatever its age.
const QString kCar = QStringLiteral(
    "{\"carid\":\"9\",\"car_name\":\"奔驰\",\"park_uid\":\"0\",\"parkid\":\"0\",\"ctime\":1,\"park_real_name\":\"\","
    "\"neighbor\":0,\"car_logo_flash\":\"car-255.swf\",\"park_profit\":\"0\",\"park_moneyminute\":3}");

QString OpenersPage(const QString& script, int openers) {
  QString page = QStringLiteral("<html><head><script>\n");
  page.reserve(openers * 6 + 4096);
  for (int i = 0; i < openers; ++i) page += QStringLiteral("var  g");
  page += QStringLiteral("\nfunction _bodyonload() { }\nvar g_verify = \"abc\";\n") + script +
          QStringLiteral("\nfunction _bodyonload() { }\n") + UserData(kCar) +
          QStringLiteral("var v_frienddata = [];\n</script></head></html>");
  return page;
}

QString FriendsPage(const QString& script, int friends) {
  QString list;
  for (int i = 0; i < friends; ++i) {
    if (i > 0) list += QLatin1Char(',');
    list += QStringLiteral("{\"uid\":\"%1\",\"real_name\":\"友\",\"scenemoney\":\"%2\",\"full\":0,\"neighbor\":0}")
                .arg(1000 + i)
                .arg((i * 7919) % 5);
  }
  return QStringLiteral("<html><head><script>\nvar g_verify = \"abc\";\n") + script +
         QStringLiteral("\nfunction _bodyonload() { }\n") + UserData(kCar) + QStringLiteral("var v_frienddata = [") +
         list + QStringLiteral("];\n</script></head></html>");
}

QString LinksPage(int links) {
  QString list;
  for (int i = 0; i < links; ++i) list += QStringLiteral("<a href=\"javascript:gotoUser(%1").arg(i);
  return list + QStringLiteral("<a href=\"javascript:gotoUser(77);\">乙</a>");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
  const vantuo::demo::TokenScript token = vantuo::demo::MakeTokenScript(20240611);

  const QString openers = OpenersPage(token.script, count);
  std::printf("openers page: %lld characters\n", static_cast<long long>(openers.size()));
  double openersMs = 0;
  bool right = Measure("openers", [&] {
    vantuo::ParkingState state;
    const vantuo::HomeRead status = vantuo::ReadParkingStateFromPage(openers, state, kNow, kScriptTimeoutMs);
    return status == vantuo::HomeRead::NoFriendWithFreeLot && state.parkingTokens.Acc == token.token &&
           state.movableCars.size() == 1;
  }, &openersMs);

  const QString friends = FriendsPage(token.script, count);
  double friendsMs = 0;
  right = Measure("friends", [&] {
    vantuo::ParkingState state;
    const vantuo::HomeRead status = vantuo::ReadParkingStateFromPage(friends, state, kNow, kScriptTimeoutMs);
    return status == vantuo::HomeRead::Ready && state.parkingFriends.size() == count &&
           state.parkingFriends.front().scenemoney == QStringLiteral("4");
  }, &friendsMs) && right;

  const QString links = LinksPage(count);
  double linksMs = 0;
  right = Measure("links", [&] {
    vantuo::HouseStatus status;
    return vantuo::ReadHouseFriends(links, status) && status.friends.size() == 1 &&
           status.friends.front().uid == QStringLiteral("77");
  }, &linksMs) && right;

  std::printf("opener_read_cpu_ms %.1f\n", openersMs);
  return right ? 0 : 1;
}

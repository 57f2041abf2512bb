#pragma once

// The maker's site: the newest version ("/ver.aspx") and the notice of the
// notice line ("/sms.aspx"), each read through a client of its own, bounded
// in time and size. The maker's site is the setting "maker/site" (a host,
// "host:port" or a base URL), its home page "maker/home"; with no usable
// site nothing is sent and both report no answer at once.

#include "platform/settings.h"
#include "session/client_settings.h"

#include <QString>

#include <optional>

namespace vantuo {

// The version this build compares with the site's (not the window title's).
inline const QString kCheckedVersion = QStringLiteral("V1.0.9");
// The maker's pages are a few hundred bytes; anything much bigger is not one.
inline constexpr qint64 kMaxMakerPageBytes = 64 * 1024;
inline constexpr int kMakerReadTimeoutMs = 60000;
// A notice longer than this is not shown.
inline constexpr int kMaxNoticeChars = 1000;

enum class VersionCheck {
  Other = 1,     // the site names another version: the user should update
  Current = 3,   // the site names this build's version
  NoAnswer = -1  // no answer, an unusable page, or no version field
};

enum class NoticeFetch {
  New = 1,       // a notice to take over
  Same = 3,      // the site's notice is the one already shown
  Unusable = -1  // no answer, an unusable page, or an incomplete or unusable notice
};

// Colours are Windows colour values, 0x00BBGGRR.
struct MakerNotice {
  QString text;
  QString link;
  quint32 textColor = 0x00FF00;
  quint32 backColor = 0;
  friend bool operator==(const MakerNotice&, const MakerNotice&) = default;
};

struct NoticeRead {
  NoticeFetch status = NoticeFetch::Unusable;
  MakerNotice notice;  // for New
};

// Where the maker's pages are and how they are asked for.
struct MakerSite {
  QString base;  // empty: off
  QString home;  // the maker's home page, the link of a notice without one
  ClientSettings client;

  // From the settings: the site, the home page, the connect and request
  // time-outs of every client, a 60 s read time-out and the page size cap,
  // through proxy.
  static MakerSite FromSettings(const Settings& settings, const ProxySettings& proxy);
};

// The page readers. A page holding control characters (binary content) is
// no page of the maker's.
VersionCheck VersionOfPage(const QString& page);
// shownText: the notice text on the screen now. A notice takes the home page
// as its link when it has none; a link other than an http(s) address, a
// colour that is no whole number from 0 to 0xFFFFFF, or a text longer than
// kMaxNoticeChars make it unusable.
NoticeRead NoticeOfPage(const QString& page, const QString& shownText, const QString& homePage);

// The requests; they block for up to the client's time-outs, so they belong
// on a worker.
VersionCheck CheckVersion(const MakerSite& site);
NoticeRead FetchNotice(const MakerSite& site, const QString& shownText);

}  // namespace vantuo

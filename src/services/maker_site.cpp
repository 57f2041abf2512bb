#include "services/maker_site.h"

#include "services/service_address.h"
#include "session/http_client.h"
#include "session/scraping.h"
#include "session/site_session.h"

#include <QUrl>

#include <algorithm>

namespace vantuo {

namespace {

const QString kFieldEnd = QStringLiteral("\"");

QString Field(const QString& page, const char* name) {
  return ExtractBetween(page, QStringLiteral("<input name=\"%1\" type=\"text\" value=\"").arg(QLatin1String(name)),
                        kFieldEnd);
}

bool HoldsControlCharacters(const QString& page) {
  return std::any_of(page.cbegin(), page.cend(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
  });
}

// A colour as the site writes it: decimal digits, within 0x00BBGGRR.
std::optional<quint32> ColourValue(const QString& text) {
  const QString digits = text.trimmed();
  if (digits.isEmpty() || digits.size() > 10 ||
      !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    return std::nullopt;
  }
  const qulonglong value = digits.toULongLong();
  if (value > 0xFFFFFF) return std::nullopt;
  return static_cast<quint32>(value);
}

bool IsWebAddress(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// The page's text, or nothing when the request failed or the reply is no page.
std::optional<QString> GetPage(const MakerSite& site, const char* path) {
  if (site.base.isEmpty()) return std::nullopt;
  HttpClient oneOff(site.client);
  const HttpReply& reply = oneOff.Get((site.base + QLatin1String(path)).toUtf8());
  if (!reply.ok()) return std::nullopt;
  QString page = DecodeBody(reply.body, reply.charset);
  if (HoldsControlCharacters(page)) return std::nullopt;
  return page;
}

}  // namespace

MakerSite MakerSite::FromSettings(const Settings& settings, const ProxySettings& proxy) {
  MakerSite site;
  site.base = ServiceBaseAddress(settings.Text(keys::kMakerSite));
  site.home = settings.Text(keys::kMakerHome).trimmed();
  site.client = ReadClientSettings(settings);
  site.client.siteRoot = site.base;
  site.client.readTimeoutMs = kMakerReadTimeoutMs;
  site.client.maxReplyBytes = kMaxMakerPageBytes;
  site.client.proxy = proxy;
  return site;
}

VersionCheck VersionOfPage(const QString& page) {
  if (HoldsControlCharacters(page)) return VersionCheck::NoAnswer;
  const QString version = Field(page, "txtVer");
  if (version.isEmpty()) return VersionCheck::NoAnswer;
  return version == kCheckedVersion ? VersionCheck::Current : VersionCheck::Other;
}

NoticeRead NoticeOfPage(const QString& page, const QString& shownText, const QString& homePage) {
  if (HoldsControlCharacters(page)) return {};
  const QString text = Field(page, "txttxt");
  const QString link = Field(page, "txtURL");
  const QString colour1 = Field(page, "txtColor1");
  const QString colour2 = Field(page, "txtColor2");
  if (text.isEmpty() || colour1.isEmpty() || colour2.isEmpty()) return {};
  if (text == shownText) return {NoticeFetch::Same, {}};
  const std::optional<quint32> textColor = ColourValue(colour1);
  const std::optional<quint32> backColor = ColourValue(colour2);
  if (!textColor || !backColor || text.size() > kMaxNoticeChars) return {};
  if (!link.isEmpty() && !IsWebAddress(link)) return {};
  return {NoticeFetch::New, {text, link.isEmpty() ? homePage : link, *textColor, *backColor}};
}

VersionCheck CheckVersion(const MakerSite& site) {
  const std::optional<QString> page = GetPage(site, "/ver.aspx");
  return page ? VersionOfPage(*page) : VersionCheck::NoAnswer;
}

NoticeRead FetchNotice(const MakerSite& site, const QString& shownText) {
  const std::optional<QString> page = GetPage(site, "/sms.aspx");
  return page ? NoticeOfPage(*page, shownText, site.home) : NoticeRead{};
}

}  // namespace vantuo

#pragma once

// The composition's view of the notice channels: the channels the settings
// switch on, made once at start, with the errors that keep a channel out (a
// template naming an unknown field, a format or security of no known name),
// and the lines "notify list" shows, which name no secret.

#include "platform/settings.h"
#include "run/notice.h"
#include "session/client_settings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vantuo {

struct ChannelError {
  QString channel;
  QString message;  // names the setting and, for a template, the unknown field
};

struct NoticeChannels {
  std::vector<std::unique_ptr<NoticeChannel>> channels;  // in NotifyChannelNames() order
  QVector<ChannelError> errors;                          // channels left out
};

// client: the proxy of the program's requests (the channels keep their own
// time bounds). A settings file holding a channel's secret that others may
// read is made owner-only first.
NoticeChannels MakeNoticeChannels(const Settings& settings, const ClientSettings& client);

// The settings file made owner-only when it holds a secret of a channel and
// its group or others may read it; true when it was.
bool KeepSecretsFileOwnerOnly(const Settings& settings);

// One line per active channel: its name, where it sends (scheme, host and
// port only: robot addresses hold their keys) and which secrets are set.
QStringList DescribeNoticeChannels(const Settings& settings);

// The secrets of the active channels (tokens, signing keys, the password,
// header values), for the log file to mask.
QStringList NoticeChannelSecrets(const Settings& settings);

}  // namespace vantuo

#pragma once

#include "cli/password_input.h"
#include "platform/settings.h"
#include "run/game_registry.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

// The commands that show and edit the stored lists and the saved run settings:
//   accounts list | add EMAIL [--password-stdin | --password P | P] | passwd EMAIL [--password-stdin |
//            --password P] | remove EMAIL | main EMAIL
//   list slave|bite|rest list | add ID | remove ID
//   shield list | add PROTECTED PROTECTOR | remove PROTECTED
//   settings show | set-parking OPTIONS LOOP HOURS | set-house OPTIONS LOOP HOURS
bool IsStorageCommand(const QString& name);

// "usage: vantuo-cli accounts ..." for one of those commands.
QString StorageUsage(const QString& name);

// words: a storage command and its arguments. True for the listings ("accounts
// list", "list slave list", "shield list", "settings show"), which only read.
bool IsStorageListing(const QStringList& words);

// words: the command and its arguments. Listings go to out, one item per line
// in stored order (never a password); games name the options of the saved
// run settings. readPassword asks for the password of
// "add" and "passwd" when the command line does not hold it. Exit status: 0 ran; 2 a usage error or a
// refused entry, with one line on err; 1 the data folder or a stored file could
// not be read or written.
struct StorageCommandIo {
  QTextStream& out;
  QTextStream& err;
  const PasswordReader& readPassword;
  bool tsvListings = false;  // settings show as tab-separated fields with the stored bodies
};

int RunStorageCommand(const QStringList& words, const QString& dataFolder, const Settings& settings,
                      const GameRegistry& games, const StorageCommandIo& io);

}  // namespace vantuo::cli

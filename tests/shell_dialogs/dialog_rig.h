#pragma once

// What the dialog tests share: a data folder of their own with its list
// stores, the main window over it with runs that only record what they were
// given, and the messages, addresses and events the window and the dialogs
// produced, in order.

#include "shell/dialog_frame.h"
#include "shell/tfr_main.h"
#include "storage/list_stores.h"
#include "support/test_clock.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantuo::testing {

// A run that records the accounts it is started with and ends at once on a
// thread of its own, through its hooks as a real run does.
class RecordingRun final : public RunStarter {
 public:
  RecordingRun(RunHost& host, RunKind kind) : host_(host), kind_(kind) {}
  ~RecordingRun() override;

  bool Start(const ClientSettings& client, const AccountList& accounts) override;
  bool Running() const override { return running_; }

  std::vector<AccountList> started;  // touched on the test's thread only

 private:
  RunHost& host_;
  const RunKind kind_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  // The main window over the folder's stores.
  TfrMain& OpenWindow();

  template <typename T>
  static T* Child(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  MessageFunction Messages() {
    return [this](const QString& text) { events << QStringLiteral("message:") + text; };
  }
  // The messages among the events.
  QStringList ShownMessages() const;

  void SaveAccounts(const QStringList& emails);
  QString FilePath(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
  static QByteArray ReadBytes(const QString& path);
  static void WriteBytes(const QString& path, const QByteArray& bytes);

  QTemporaryDir folder;
  Settings settings;
  StorageLocation location = StorageLocation::InFolder(folder.path(), settings);
  ListStores stores{location};
  QString startupOptionsFile = folder.filePath(QStringLiteral("startup.ini"));
  QString placesFile;  // where the windows' places are kept; none by default
  bool siteAnswers = false;  // the start-up check's answer
  RecordingRun* parkingRun = nullptr;
  QStringList events;  // "message:TEXT", "open:ADDRESS"
  SchedulerTestTime time;  // the window's scheduler: it moves only when a test says so
  std::unique_ptr<TfrMain> window;  // goes first
};

}  // namespace vantuo::testing

#include "dialog_rig.h"

#include <QFile>

namespace vantuo::testing {

RecordingRun::~RecordingRun() {
  if (thread_.joinable()) thread_.join();
}

bool RecordingRun::Start(const ClientSettings&, const AccountList& accounts) {
  if (running_) return false;
  // A run that has ended still leaves a joinable thread, and assigning a new one over it would
  // terminate the program.
  if (thread_.joinable()) thread_.join();
  started.push_back(accounts);
  // Set before the thread starts, or it could overwrite the false the thread stores at its end.
  running_ = true;
  thread_ = std::thread([this] {
    host_.RunBegan(kind_);
    host_.RunEnded(kind_);
    running_ = false;
  });
  return true;
}

TfrMain& DialogTest::OpenWindow() {
  ShellServices services;
  services.settings = &settings;
  services.storage = location;
  services.accounts = &stores.accounts;
  services.startupOptionsFile = startupOptionsFile;
  services.placesFile = placesFile;
  services.programFolder = folder.path();
  services.time = {&time.clock, nullptr, &time.second, &time.parking, &time.startup};
  services.makeRun = [this](RunKind kind, RunHost& host, HouseCycleState&, WorkerPool&) -> std::unique_ptr<RunStarter> {
    auto run = std::make_unique<RecordingRun>(host, kind);
    if (kind == RunKind::Parking) parkingRun = run.get();
    return run;
  };
  services.trayAvailable = [] { return true; };
  services.discoverProxy = [] { return ProxySettings{}; };
  services.checkSite = [answers = siteAnswers](const ClientSettings&) { return answers; };
  services.startProgram = [](const QString&, const QStringList&, const QString&) { return true; };
  services.openAddress = [this](const QString& address) { events << QStringLiteral("open:") + address; };
  services.showMessage = Messages();
  services.showWarning = Messages();
  window.reset();  // the timers serve one window at a time
  window = std::make_unique<TfrMain>(std::move(services));
  return *window;
}

QStringList DialogTest::ShownMessages() const {
  QStringList messages;
  for (const QString& event : events) {
    if (event.startsWith(QStringLiteral("message:"))) messages << event.mid(8);
  }
  return messages;
}

void DialogTest::SaveAccounts(const QStringList& emails) {
  AccountList accounts;
  for (const QString& email : emails) accounts.Append(email, QStringLiteral("pw-") + email);
  ASSERT_EQ(AccountStore(location).Save(accounts), StorageResult::Done);
}

QByteArray DialogTest::ReadBytes(const QString& path) {
  QFile file(path);
  // A file that can't be opened gives the same empty result as an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void DialogTest::WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace vantuo::testing

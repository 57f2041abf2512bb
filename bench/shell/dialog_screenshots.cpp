// Writes the dialogs of the settings menu with sample lists to DIR:
// dialog-accounts.png, dialog-slave-whitelist.png, dialog-bite-shield.png and
// dialog-startup-options.png. Renders on whatever platform Qt is given
// (QT_QPA_PLATFORM=offscreen needs no display).
//
//   dialog_screenshots DIR

#include "shell/check_list_box.h"
#include "shell/tfr_bite1.h"
#include "shell/tfr_config.h"
#include "shell/tfr_friend_list.h"
#include "shell/tfr_main.h"
#include "shell/tfr_user.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

using namespace vantuo;

// Shows the dialog, lets Qt deliver the pending show, layout and paint events, then grabs the
// widget into an image. Without that event pass the grab could catch a dialog that has not settled
// yet. The image format follows from the suffix of the file name; the result is false when the
// file can't be written.
bool Shoot(QWidget& dialog, const QDir& out, const char* file) {
  dialog.show();
  QCoreApplication::processEvents();
  return dialog.grab().save(out.filePath(QString::fromLatin1(file)));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Set before any dialog is built, so that all four are laid out with this font.
  QApplication::setFont(SongFont(12));
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_screenshots DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QTemporaryDir data;
  // DIR has to exist already: saving an image creates no folders.
  if (!out.exists() || !data.isValid()) return 1;

  Settings settings;
  const StorageLocation location = StorageLocation::InFolder(data.path(), settings);
  ListStores stores(location);
  AccountList accounts;
  for (const char* email : {"zhang.san@example.com", "li.si@example.com", "wang.wu@example.com", "zhao.liu@example.com"}) {
    accounts.Append(QString::fromLatin1(email), QStringLiteral("demo-password"));
  }
  // The saves are chained with &&, so the first one that fails skips the rest and the program ends
  // with status 1 before any dialog is built.
  const bool saved = stores.accounts.Save(accounts) == StorageResult::Done &&
                     stores.slaveWhitelist.Save({QStringLiteral("10086"), QStringLiteral("0012"),
                                                 QStringLiteral("2345678"), QStringLiteral("99")}) == StorageResult::Done &&
                     stores.biteShield.Save({{QStringLiteral("10086"), {QStringLiteral("2345678"), QStringLiteral("99")}},
                                             {QStringLiteral("556677"), {QStringLiteral("10086")}}}) == StorageResult::Done;
  if (!saved) return 1;
  const auto quiet = [](const QString&) {};
  bool shot = true;

  TfrUser user(stores.accounts, quiet);
  user.show();
  // Widgets are looked up by type and object name, so a rename inside a dialog has to be repeated
  // here.
  auto* users = user.findChild<CheckListBox*>(QStringLiteral("clbUser"));
  users->SetChecked(3, true);
  users->setCurrentRow(2);
  user.findChild<QLineEdit*>(QStringLiteral("edtUser"))->setText(QStringLiteral("sun.qi@example.com"));
  user.findChild<QLineEdit*>(QStringLiteral("edtPsd"))->setText(QStringLiteral("password"));
  // Shoot stands left of && so that it runs even after an earlier failure: if this picture fails
  // and the next succeeds, true && false keeps shot false, yet the remaining pictures are still
  // written.
  shot = Shoot(user, out, "dialog-accounts.png") && shot;

  TfrFriendList slave(QStringLiteral("frSlave"), QStringLiteral("朋友买卖白名单"), FileOf(stores.slaveWhitelist), quiet);
  slave.show();
  auto* ids = slave.findChild<CheckListBox*>(QStringLiteral("clbUid"));
  ids->SetChecked(1, true);
  ids->setCurrentRow(2);
  slave.findChild<QLineEdit*>(QStringLiteral("edtUid"))->setText(QStringLiteral("31415"));
  shot = Shoot(slave, out, "dialog-slave-whitelist.png") && shot;

  TfrBite1 shield(stores.biteShield, quiet);
  shield.show();
  auto* tree = shield.findChild<QTreeWidget*>(QStringLiteral("tvShield"));
  tree->setCurrentItem(tree->topLevelItem(0));
  shot = Shoot(shield, out, "dialog-bite-shield.png") && shot;

  // Both the options file and the autostart entry lie in the temporary folder, which keeps the
  // boxes ticked below away from the user's own startup settings.
  TfrConfig config(StartupOptionsFile(QDir(data.path()).filePath(QStringLiteral("startup.ini")),
                                      AutostartEntry(QDir(data.path()).filePath(QStringLiteral("vantuo.desktop")),
                                                     QStringLiteral("/usr/bin/vantuo"))),
                   quiet);
  config.show();
  for (const char* name : {"cbAutoRun", "cbAutoCar", "cbAutoHouse"}) {
    config.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(true);
  }
  shot = Shoot(config, out, "dialog-startup-options.png") && shot;
  return shot ? 0 : 1;
}

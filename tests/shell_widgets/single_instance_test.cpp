/*
 * Checks that one folder admits a single running instance at a time, and that a lock left behind
 * by a process that has ended does not block the next start.
 */
#include "shell/single_instance.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

TEST(SingleInstance, ASecondInstanceIsRefusedUntilTheFirstHasEnded) {
  const QTemporaryDir folder;
  SingleInstance first(folder.path());
  SingleInstance second(folder.path());
  ASSERT_TRUE(first.Acquire());
  EXPECT_FALSE(second.Acquire());
  first.Release();
  EXPECT_TRUE(second.Acquire());
}

TEST(SingleInstance, TheLockOfAProgramThatHasEndedIsTakenOver) {
  const QTemporaryDir folder;
  QProcess ended;
  ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
  ASSERT_TRUE(ended.waitForStarted());
  // The ID must be taken before the process has finished, because QProcess reports 0 afterwards.
  const qint64 endedPid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());
  SingleInstance instance(folder.path());
  QFile lock(instance.path());
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  // Three lines: process ID, program name and host name. This machine's own name is used, so the
  // ID refers to a process here that is known to have ended.
  lock.write(QByteArray::number(endedPid) + "\nvantuo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  lock.close();
  EXPECT_TRUE(instance.Acquire());
}

}  // namespace
}  // namespace vantuo

/*
 * Starts a program with empty standard input and its two output streams sent to files in a
 * temporary folder, waits for it, then reads the files back as raw bytes. Files instead of pipes
 * mean that a child with much output cannot block on a full pipe while the parent sits in waitpid.
 */
#include "raw_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

extern char** environ;

namespace vantuo::testing {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

RawOutcome RunRaw(const std::string& program, const std::vector<std::string>& arguments) {
  QTemporaryDir outputs;
  const QByteArray outPath = QFile::encodeName(outputs.filePath(QStringLiteral("out")));
  const QByteArray errPath = QFile::encodeName(outputs.filePath(QStringLiteral("err")));

  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must stay unchanged until posix_spawn
  // has returned.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);

  RawOutcome outcome;
  if (spawned != 0) return outcome;
  int status = 0;
  // A child ended by a signal keeps exitCode at -1, yet its output is still collected below.
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  outcome.out = ReadAll(QFile::decodeName(outPath));
  outcome.err = ReadAll(QFile::decodeName(errPath));
  return outcome;
}

}  // namespace vantuo::testing

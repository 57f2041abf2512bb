#pragma once

// The passwords a line must never show, and the masking of them ("***"): the
// log file and vantuo-cli's standard output mask alike, whatever the site
// puts in a page. Not thread-safe: its owner guards it.

#include <QString>
#include <QStringList>

namespace vantuo {

class SecretMask {
 public:
  // A shorter password cannot be told from ordinary text, so it is not masked.
  static constexpr qsizetype kShortestMaskedSecret = 4;

  void Add(const QStringList& secrets);
  QString Masked(QString text) const;

 private:
  QStringList secrets_;  // longest first
};

}  // namespace vantuo

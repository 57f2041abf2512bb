#include "logs/secret_mask.h"

#include <algorithm>

namespace vantuo {

void SecretMask::Add(const QStringList& secrets) {
  for (const QString& secret : secrets) {
    if (secret.size() >= kShortestMaskedSecret && !secrets_.contains(secret)) secrets_.append(secret);
  }
  // A password that holds another one is masked whole.
  std::stable_sort(secrets_.begin(), secrets_.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString SecretMask::Masked(QString text) const {
  for (const QString& secret : secrets_) text.replace(secret, QStringLiteral("***"));
  return text;
}

}  // namespace vantuo

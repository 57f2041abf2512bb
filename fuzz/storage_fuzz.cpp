// Feeds arbitrary bytes to the stored-file reader and the record parser.
// Besides crashes and memory errors it stops on two broken promises:
//   - the three record parsers walk the same records;
//   - whatever the writer seals, the reader opens.

#include "platform/codepage.h"
#include "storage/container.h"
#include "storage/records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vantuo;

void Require(bool condition) {
  if (!condition) std::abort();
}

void ParseAll(const QString& text) {
  const AccountList accounts = ParseAccountRecords(text);
  const FriendIdList ids = ParseIdRecords(text);
  const BiteShieldGroups groups = ParseShieldRecords(text);
  Require(accounts.emails.size() == accounts.passwords.size());
  Require(accounts.count() == ids.size());
  qsizetype protectors = 0;
  for (const ShieldGroup& group : groups) protectors += group.protectingIds.size();
  Require(protectors == accounts.count());

  const QVector<quint32> header = RandomHeader(kListFileLayout);
  if (const auto sealed = SealContainer(AccountRecords(accounts), kListFileLayout, kDefaultTeaDelta, header)) {
    Require(OpenContainer(*sealed, kListFileLayout, kDefaultTeaDelta).has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const ContainerLayout& layout : {kListFileLayout, kRunSettingsLayout}) {
    if (const auto text = OpenContainer(bytes, layout, kDefaultTeaDelta)) ParseAll(*text);
  }
  ParseAll(DecodeCp936(bytes.toByteArray()));
  return 0;
}

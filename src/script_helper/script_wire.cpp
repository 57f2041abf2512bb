// Encodes and decodes the frames between the program and its script helper.
#include "script_helper/script_wire.h"

#include <QtEndian>

#include <cstring>

namespace vantuo::script_wire {
namespace {

void AppendNumber(QByteArray& bytes, quint32 value) {
  char le[4];
  qToLittleEndian(value, le);
  bytes.append(le, 4);
}

void AppendUnits(QByteArray& bytes, const QString& text) {
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Reads from the front of a payload; every read fails once one has failed.
class PayloadReader {
 public:
  explicit PayloadReader(QByteArrayView payload) : rest_(payload) {}

  std::optional<quint32> Number() {
    if (rest_.size() < 4) return std::nullopt;
    const quint32 value = qFromLittleEndian<quint32>(rest_.data());
    rest_ = rest_.sliced(4);
    return value;
  }

  std::optional<QString> Units(quint32 count) {
    const qsizetype bytes = static_cast<qsizetype>(count) * 2;
    if (rest_.size() < bytes) return std::nullopt;
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    std::memcpy(text.data(), rest_.data(), static_cast<size_t>(bytes));
    rest_ = rest_.sliced(bytes);
    return text;
  }

  bool AtEnd() const { return rest_.isEmpty(); }

 private:
  QByteArrayView rest_;
};

}  // namespace

QByteArray Frame(const QByteArray& payload) {
  QByteArray frame;
  frame.reserve(kFrameHeaderBytes + payload.size());
  AppendNumber(frame, static_cast<quint32>(payload.size()));
  frame.append(payload);
  return frame;
}

quint32 FrameLength(const char* header) { return qFromLittleEndian<quint32>(header); }

QByteArray HelloPayload() {
  QByteArray payload;
  AppendNumber(payload, kHelloMagic);
  return payload;
}

bool IsHello(QByteArrayView payload) {
  PayloadReader reader(payload);
  const std::optional<quint32> magic = reader.Number();
  return magic == kHelloMagic && reader.AtEnd();
}

QByteArray EncodeRequest(const Request& request) {
  QByteArray payload;
  payload.reserve(8 + 2 * (request.code.size() + request.expression.size()));
  AppendNumber(payload, static_cast<quint32>(request.code.size()));
  AppendNumber(payload, static_cast<quint32>(request.expression.size()));
  AppendUnits(payload, request.code);
  AppendUnits(payload, request.expression);
  return payload;
}

std::optional<Request> DecodeRequest(QByteArrayView payload) {
  PayloadReader reader(payload);
  const std::optional<quint32> codeUnits = reader.Number();
  const std::optional<quint32> expressionUnits = reader.Number();
  if (!codeUnits || !expressionUnits) return std::nullopt;
  std::optional<QString> code = reader.Units(*codeUnits);
  std::optional<QString> expression = code ? reader.Units(*expressionUnits) : std::nullopt;
  if (!expression || !reader.AtEnd()) return std::nullopt;
  return Request{std::move(*code), std::move(*expression)};
}

QByteArray EncodeReply(const Reply& reply) {
  QByteArray payload;
  const bool sendsText = reply.verdict == Verdict::Value;
  AppendNumber(payload, static_cast<quint32>(reply.verdict));
  AppendNumber(payload, sendsText ? static_cast<quint32>(reply.text.size()) : 0);
  if (sendsText) AppendUnits(payload, reply.text);
  return payload;
}

std::optional<Reply> DecodeReply(QByteArrayView payload) {
  if (payload.size() > kMaxReplyBytes) return std::nullopt;
  PayloadReader reader(payload);
  const std::optional<quint32> verdict = reader.Number();
  const std::optional<quint32> units = reader.Number();
  if (!verdict || !units || *verdict > static_cast<quint32>(Verdict::OutOfMemory)) return std::nullopt;
  std::optional<QString> text = reader.Units(*units);
  if (!text || !reader.AtEnd()) return std::nullopt;
  return Reply{static_cast<Verdict>(*verdict), std::move(*text)};
}

}  // namespace vantuo::script_wire

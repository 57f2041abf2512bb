#pragma once

// The messages between the program and its script helper, and how they travel:
// each message is a frame, a 32-bit little-endian byte count followed by that
// many bytes. Texts travel as UTF-16 code units (both ends run on the same
// machine, so no conversion is needed on either side).
//
//   helper -> program, once started:  hello  = kHelloMagic
//   program -> helper:                request = code units, expression units, code, expression
//   helper -> program:                reply   = verdict, text units, text

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vantuo::script_wire {

inline constexpr quint32 kHelloMagic = 0x31535456;  // "VTS1"
inline constexpr qsizetype kFrameHeaderBytes = 4;
// A reply carries a short token; a longer text is no answer.
inline constexpr qsizetype kMaxReplyTextUnits = 64 * 1024;
inline constexpr qsizetype kMaxReplyBytes = 8 + 2 * kMaxReplyTextUnits;

// What became of one evaluation in the helper.
enum class Verdict : quint32 {
  Value = 0,        // a string or a number, as text
  NoValue = 1,      // anything else (undefined, null, an object...) or a text too long to send
  Threw = 2,        // the script or the expression threw, or did not compile
  OutOfMemory = 3,  // the helper ran out of its memory and ends after this reply
};

struct Request {
  QString code;
  QString expression;
};

struct Reply {
  Verdict verdict = Verdict::NoValue;
  QString text;
};

// A frame: the header and the payload.
QByteArray Frame(const QByteArray& payload);
// The payload length a frame header announces.
quint32 FrameLength(const char* header);

QByteArray HelloPayload();
bool IsHello(QByteArrayView payload);

QByteArray EncodeRequest(const Request& request);
std::optional<Request> DecodeRequest(QByteArrayView payload);

QByteArray EncodeReply(const Reply& reply);
std::optional<Reply> DecodeReply(QByteArrayView payload);

}  // namespace vantuo::script_wire

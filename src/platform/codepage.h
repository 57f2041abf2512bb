#pragma once

#include <QByteArray>
#include <QString>

namespace vantuo {

// Code page 936 (GBK) and its relatives, through iconv, so that files written on
// a Chinese Windows read back on every system and replies declared as gbk,
// gb2312 or gb18030 decode alike.

// Decodes bytes in the named charset ("gbk", "gb2312", "gb18030", "cp936", also
// "utf-8"). Bytes that are not valid in it become U+FFFD; an unknown charset
// is read as UTF-8.
QString DecodeCharset(const QByteArray& bytes, const QByteArray& charset);

// Encodes text as CP936. A character CP936 cannot hold is written as "?".
QByteArray EncodeCp936(const QString& text);
QString DecodeCp936(const QByteArray& bytes);

}  // namespace vantuo

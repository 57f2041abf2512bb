#pragma once

#include <QObject>

namespace vantuo {

// Keeps the text of the manual e-mail and password boxes from being read by
// anything but the program itself: while OwnTextRead is false, queries that
// ask a guarded box for its text (those of input methods and assistive
// tools that come as input-method queries) get no text. The program sets
// OwnTextRead around each of its own reads and fills (OwnTextReadScope).
class TextReadGuard final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  void Guard(QObject* box) { box->installEventFilter(this); }
  bool OwnTextRead() const { return ownTextRead_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class OwnTextReadScope;
  bool ownTextRead_ = false;
};

class OwnTextReadScope {
 public:
  explicit OwnTextReadScope(TextReadGuard& guard) : guard_(guard) { guard_.ownTextRead_ = true; }
  ~OwnTextReadScope() { guard_.ownTextRead_ = false; }
  OwnTextReadScope(const OwnTextReadScope&) = delete;
  OwnTextReadScope& operator=(const OwnTextReadScope&) = delete;

 private:
  TextReadGuard& guard_;
};

}  // namespace vantuo

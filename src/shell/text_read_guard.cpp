// The guard that keeps the manual e-mail and password boxes' text from outside readers.

#include "shell/text_read_guard.h"

#include <QInputMethodQueryEvent>

namespace vantuo {

namespace {

constexpr Qt::InputMethodQueries kTextQueries =
    Qt::ImSurroundingText | Qt::ImCurrentSelection | Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor;

}  // namespace

bool TextReadGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::InputMethodQuery && !ownTextRead_) {
    auto* query = static_cast<QInputMethodQueryEvent*>(event);
    if (query->queries() & kTextQueries) {
      for (Qt::InputMethodQuery textQuery : {Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor,
                                             Qt::ImTextAfterCursor}) {
        if (query->queries() & textQuery) query->setValue(textQuery, QString());
      }
      // Other queries asked together (cursor rectangle, hints) still get answers.
      const Qt::InputMethodQueries rest = query->queries() & ~kTextQueries;
      if (!rest) {
        query->accept();
        return true;
      }
      QInputMethodQueryEvent restQuery(rest);
      watched->event(&restQuery);
      for (int bit = 0; bit < 32; ++bit) {
        const auto one = static_cast<Qt::InputMethodQuery>(1u << bit);
        if (rest & one) query->setValue(one, restQuery.value(one));
      }
      query->accept();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vantuo

#pragma once

#include <QApplication>

namespace zelm {

/// The busy cursor for as long as it lives; it never stays up over a dialog or an error box,
/// since it is gone once the work it covers ends, also by an error.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace zelm

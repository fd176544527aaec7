/*
 * Gives the system locale, read afresh from the environment on Unix other than macOS, and from Qt
 * elsewhere.
 */
#include "window/SystemLocale.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace zelm {

QLocale CurrentSystemLocale() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const QByteArray name = qgetenv(variable);
    if (!name.isEmpty()) return QLocale(QString::fromLatin1(name));
  }
  // With none of the three variables set, the C locale.
  return QLocale::c();
#else
  return QLocale::system();
#endif
}

}  // namespace zelm

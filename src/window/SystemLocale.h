#pragma once

#include <QLocale>

namespace zelm {

/// The locale as QLocale::system() reads it on this system. Qt reads it once and keeps it, so a
/// change announced later is read afresh in the same order: LC_ALL, LC_NUMERIC, LANG.
QLocale CurrentSystemLocale();

}  // namespace zelm

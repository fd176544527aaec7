#pragma once

#include <string>

namespace zelm {

/// Puts the points on the system clipboard as plain text and, with the same values, as
/// text/csv; a spreadsheet takes whichever it prefers.
void PutPointsOnClipboard(const std::string& text, const std::string& csv);

}  // namespace zelm

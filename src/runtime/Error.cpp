/*
 * Fills "%s" slots in message patterns and gives error-box text its closing full stop; neither
 * step throws on a pattern without "%s", which comes back unchanged.
 */
#include "runtime/Error.h"

namespace zelm {

std::string FormatMessage(const std::string& pattern, const std::string& argument) {
  std::string text = pattern;
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

std::string FormatMessage(const std::string& pattern, const std::string& first,
                          const std::string& second) {
  std::string text = pattern;
  auto at = text.find("%s");
  if (at == std::string::npos) return text;
  text.replace(at, 2, first);
  // The search resumes just past the inserted first argument, so with "The project %s cannot be
  // opened: %s" a file named "a%s" keeps its "%s" and the reason fills the second slot.
  at = text.find("%s", at + first.size());
  if (at != std::string::npos) text.replace(at, 2, second);
  return text;
}

std::string ErrorBoxText(const std::string& message) {
  if (message.empty()) return message;
  // Compared as unsigned bytes: a UTF-8 continuation byte is never "below the full stop".
  const auto last = static_cast<unsigned char>(message.back());
  // For example, "(x)" ends in ')' (41, below '.' at 46) and stays as it is, while "failed"
  // becomes "failed.".
  if (last <= static_cast<unsigned char>('.')) return message;
  return message + '.';
}

}  // namespace zelm

#pragma once

#include <exception>
#include <string>

namespace zelm {

/// The one error type of the program. Its message is the text the error box shows, before the
/// box's full-stop rule is applied.
class Error : public std::exception {
 public:
  explicit Error(std::string message) : m_message(std::move(message)) {}

  const char* what() const noexcept override { return m_message.c_str(); }
  const std::string& message() const noexcept { return m_message; }

 private:
  std::string m_message;
};

/// Replaces the first "%s" of a message pattern by the argument.
std::string FormatMessage(const std::string& pattern, const std::string& argument);
/// The pattern with its first "%s" replaced by the first argument and the next by the second; a
/// "%s" in the first argument stays as it is.
std::string FormatMessage(const std::string& pattern, const std::string& first,
                          const std::string& second);

/// The text of the error box for a message: a full stop is added unless the message is empty or
/// already ends in a full stop or in a character whose code is below it (a space, a bracket, a
/// hyphen and the like).
std::string ErrorBoxText(const std::string& message);

}  // namespace zelm

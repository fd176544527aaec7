#pragma once

#include <functional>
#include <string>

#include "runtime/Error.h"

namespace zelm::test {

/// The message of the zelm::Error that the action throws, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.message();
  }
  return "(no error)";
}

}  // namespace zelm::test

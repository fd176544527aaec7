#pragma once

#include <new>
#include <stdexcept>
#include <utility>

#include "runtime/Error.h"
#include "runtime/Messages.h"

namespace zelm {

/// Runs a step of reading, converting, drawing on or showing a picture and returns what it
/// returns. An allocation that fails in it, std::bad_alloc or the std::length_error of a
/// container asked for more than it can hold, is raised as zelm::Error("Bitmap image is too
/// large"), the one sentence the user sees for a picture the memory cannot hold.
template <typename Step>
decltype(auto) TooLargeWhenOutOfMemory(Step&& step) {
  try {
    return std::forward<Step>(step)();
  } catch (const std::bad_alloc&) {
    throw Error(kBitmapTooLarge);
  } catch (const std::length_error&) {
    throw Error(kBitmapTooLarge);
  }
}

}  // namespace zelm

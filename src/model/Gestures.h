#pragma once

#include <string>

#include "model/DigitizerState.h"
#include "model/GestureSink.h"
#include "runtime/Messages.h"

namespace zelm {

enum class MouseButton { Left, Right, Middle };

/// A button press on the picture view at (x, y) in view pixels: records it in picture pixels
/// as DownX, DownY.
void Press(DigitizerState& state, MouseButton button, int x, int y);

/// The matching release at (x, y) in view pixels. A right drag places the Y axis (more vertical
/// than horizontal) or the X axis (more horizontal), once both exist only if it crosses the
/// other axis properly; a left click that moved less than 10 picture pixels both ways picks a
/// point. Errors thrown by the sink leave Release at once; an axis whose redraw failed stays
/// stored with its flag unchanged, and a point whose list rebuild or drawing failed is not added.
void Release(DigitizerState& state, MouseButton button, int x, int y, GestureSink& sink);

}  // namespace zelm

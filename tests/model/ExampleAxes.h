#pragma once

#include "model/DigitizerState.h"

namespace zelm {

/// The worked example's axes, both accepted: Y (100, 50)-(100, 300), X (50, 280)-(500, 280).
inline void SetExampleAxes(DigitizerState& state) {
  auto& axis = state.AxisTable;
  axis[X1][YAxis] = 100;
  axis[Y1][YAxis] = 50;
  axis[X2][YAxis] = 100;
  axis[Y2][YAxis] = 300;
  axis[X1][XAxis] = 50;
  axis[Y1][XAxis] = 280;
  axis[X2][XAxis] = 500;
  axis[Y2][XAxis] = 280;
  state.XAxisDrawn = state.YAxisDrawn = true;
}

}  // namespace zelm

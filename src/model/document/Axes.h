#pragma once

namespace zelm {

/// The rows of AxisTable: start x, end x, start y, end y.
enum AxisRow { X1 = 0, X2 = 1, Y1 = 2, Y2 = 3 };
/// The columns of AxisTable: the X axis's values, then the Y axis's.
enum AxisColumn { XAxis = 0, YAxis = 1 };

}  // namespace zelm

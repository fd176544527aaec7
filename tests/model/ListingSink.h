#pragma once

#include <string>
#include <vector>

#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "model/GestureSink.h"

namespace zelm {

/// A gesture sink that lists as the window does (a click appends its own line, anything else
/// rebuilds the list, rounded as the state's switch says), draws nothing and keeps the texts of
/// the messages it was asked to show.
class ListingSink final : public GestureSink {
 public:
  explicit ListingSink(const DigitizerState& state) : m_state(state) {}
  void Redraw() override { zelm::ListPoints(m_state, list, m_state.Round); }
  void ListPoints() override { zelm::ListPoints(m_state, list, m_state.Round); }
  void DrawPoints() override {}
  void ListAddedPoint() override { zelm::ListAddedPoint(m_state, list, m_state.Round); }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }

  MemoryCoordinateList list;
  std::vector<std::string> notices;

 private:
  const DigitizerState& m_state;
};

}  // namespace zelm

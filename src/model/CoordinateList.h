#pragma once

#include <string>
#include <vector>

namespace zelm {

/// The listed points as lines of text plus a selected index (-1 when nothing is selected). The
/// window's list box implements it; MemoryCoordinateList is the plain one.
class CoordinateList {
 public:
  virtual ~CoordinateList() = default;

  /// Removes every line; the selection becomes -1.
  virtual void Clear() = 0;
  virtual void Append(const std::string& line) = 0;
  virtual int Count() const = 0;
  virtual std::vector<std::string> Lines() const = 0;
  virtual int SelectedIndex() const = 0;
  virtual void SetSelectedIndex(int index) = 0;
};

class MemoryCoordinateList final : public CoordinateList {
 public:
  void Clear() override {
    m_lines.clear();
    m_selected = -1;
  }
  void Append(const std::string& line) override { m_lines.push_back(line); }
  int Count() const override { return static_cast<int>(m_lines.size()); }
  std::vector<std::string> Lines() const override { return m_lines; }
  int SelectedIndex() const override { return m_selected; }
  void SetSelectedIndex(int index) override { m_selected = index; }

 private:
  std::vector<std::string> m_lines;
  int m_selected = -1;
};

}  // namespace zelm

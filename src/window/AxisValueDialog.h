#pragma once

#include <optional>

#include <QDialog>
#include <QString>

#include "window/Dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zelm {

/// The dialog that asks for the value of a mark on one axis or both: a value field (the first
/// with the focus), under it the words saying what is wrong with what was typed, and the
/// axis's "Logarithmic axis" check box; OK and Cancel, Return and Escape. OK takes the answer
/// only when every value asked is a number, above 0 on a logarithmic axis, and no axis is made
/// logarithmic whose marks have a value of 0 or below.
class AxisValueDialog final : public QDialog {
  Q_OBJECT
 public:
  AxisValueDialog(const QString& title, const AxisValueQuestion& question,
                  QWidget* parent = nullptr);

  /// The answer once the dialog was accepted.
  const AxisValueAnswer& answer() const { return m_answer; }

  QLineEdit* valueField(bool xAxis) const { return xAxis ? m_x.field : m_y.field; }
  QCheckBox* logarithmicBox(bool xAxis) const { return xAxis ? m_x.logarithmic : m_y.logarithmic; }
  QLabel* problemLabel(bool xAxis) const { return xAxis ? m_x.problem : m_y.problem; }

  void accept() override;

 private:
  struct Row {
    QLineEdit* field = nullptr;
    QCheckBox* logarithmic = nullptr;
    QLabel* problem = nullptr;
    bool mayBeLogarithmic = true;
    bool wasLogarithmic = false;
  };
  /// The row's value, or nothing with the words shown under its field.
  std::optional<double> read(Row& row);

  Row m_x, m_y;
  AxisValueAnswer m_answer;
};

}  // namespace zelm

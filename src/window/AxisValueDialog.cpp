/*
 * Builds one row for each axis the question asks about, reads and checks the typed values when OK
 * is pressed, and copies them into the answer only when every row passes. The constructor wires
 * each row's caption, value field, check box and problem label into a grid. accept() runs read()
 * on each row that was built, which parses the text and shows or hides that row's problem label.
 * Only when all rows give a value are the values and check states stored and the dialog closed;
 * otherwise it stays open on the first wrong field.
 */
#include "window/AxisValueDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/calibration/Calibration.h"
#include "runtime/Messages.h"

namespace zelm {

AxisValueDialog::AxisValueDialog(const QString& title, const AxisValueQuestion& question,
                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("AxisValueDialog"));
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Whether both axes are asked decides the captions and mnemonics: "&X value:" and "&Y value:"
  // for two rows, "&Value:" for one.
  const bool both = question.askX && question.askY;
  int line = 0;
  const auto addRow = [&](Row& row, bool xAxis, bool logarithmic, bool mayBeLogarithmic) {
    const QString axis = xAxis ? QStringLiteral("X") : QStringLiteral("Y");
    row.field = new QLineEdit(this);
    row.field->setObjectName(axis + QStringLiteral("Value"));
    auto* caption =
        new QLabel(both ? (xAxis ? QStringLiteral("&X value:") : QStringLiteral("&Y value:"))
                        : QStringLiteral("&Value:"),
                   this);
    caption->setBuddy(row.field);
    // The mnemonics of a dialog with both rows stay apart.
    row.logarithmic = new QCheckBox(both ? (xAxis ? QStringLiteral("&Logarithmic X axis")
                                                  : QStringLiteral("L&ogarithmic Y axis"))
                                         : QStringLiteral("&Logarithmic axis"),
                                    this);
    row.logarithmic->setObjectName(axis + QStringLiteral("Logarithmic"));
    row.logarithmic->setChecked(logarithmic);
    row.problem = new QLabel(this);
    row.problem->setObjectName(axis + QStringLiteral("Problem"));
    row.problem->setTextFormat(Qt::PlainText);
    QPalette palette = row.problem->palette();
    palette.setColor(QPalette::WindowText, Qt::darkRed);
    row.problem->setPalette(palette);
    row.problem->hide();
    row.mayBeLogarithmic = mayBeLogarithmic;
    // The box's starting state, which read() uses to tell a box the user has just checked from one
    // that was already checked.
    row.wasLogarithmic = logarithmic;
    grid->addWidget(caption, line, 0);
    grid->addWidget(row.field, line, 1);
    grid->addWidget(row.logarithmic, line, 2);
    grid->addWidget(row.problem, line + 1, 1, 1, 2);
    line += 2;
  };
  if (question.askX) addRow(m_x, true, question.xLogarithmic, question.xMayBeLogarithmic);
  if (question.askY) addRow(m_y, false, question.yLogarithmic, question.yMayBeLogarithmic);
  // The answer's flags start from the question, so an axis that is not asked keeps its flag when
  // the dialog is accepted.
  m_answer.xLogarithmic = question.xLogarithmic;
  m_answer.yLogarithmic = question.yLogarithmic;
  layout->addLayout(grid);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  (question.askX ? m_x : m_y).field->setFocus();
}

std::optional<double> AxisValueDialog::read(Row& row) {
  const TypedNumber typed = ReadTypedNumber(row.field->text().toStdString());
  QString problem;
  if (!typed.Value) {
    problem = QString::fromStdString(typed.Error);
  } else if (row.logarithmic->isChecked() &&
             (*typed.Value <= 0.0 || (!row.wasLogarithmic && !row.mayBeLogarithmic))) {
    problem = QString::fromLatin1(kLogarithmicNeedsAboveZero);
  }
  // The text is set even when it is empty, so a problem from an earlier OK is cleared.
  row.problem->setText(problem);
  row.problem->setVisible(!problem.isEmpty());
  if (!problem.isEmpty()) return std::nullopt;
  return typed.Value;
}

void AxisValueDialog::accept() {
  std::optional<double> x, y;
  bool complete = true;
  // A row's field is null when its axis was not asked, so the field tells which rows exist.
  if (m_x.field) {
    x = read(m_x);
    complete = complete && x.has_value();
  }
  if (m_y.field) {
    y = read(m_y);
    complete = complete && y.has_value();
  }
  if (!complete) {
    // The first field that is wrong takes the focus, its text selected for typing again.
    QLineEdit* wrong = m_x.field && !x ? m_x.field : m_y.field;
    wrong->setFocus();
    wrong->selectAll();
    return;
  }
  // Nothing reaches the answer until every row has passed, so a refused OK leaves the answer
  // unchanged.
  if (x) {
    m_answer.x = *x;
    m_answer.xLogarithmic = m_x.logarithmic->isChecked();
  }
  if (y) {
    m_answer.y = *y;
    m_answer.yLogarithmic = m_y.logarithmic->isChecked();
  }
  QDialog::accept();
}

}  // namespace zelm

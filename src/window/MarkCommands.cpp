// The marks whose typed values calibrate the axes: made from the view's menu where it opened,
// removed, forgotten, and the scale rows they take the place of.
#include <cmath>

#include <QAction>
#include <QLineEdit>
#include <QStringList>
#include <QVariant>

#include "model/calibration/Calibration.h"
#include "runtime/Messages.h"
#include "window/PictureView.h"
#include "window/QtConversions.h"
#include "window/UMain.h"

namespace zelm {

namespace {

// How near, in view pixels, the menu must open to a mark to offer its removal.
constexpr double kMarkReach = 6.0;

const QString kMarkedRowTip = QStringLiteral(
    "The values of this axis come from the marks on the picture: "
    "\"Forget axis values\" gives the row back");

// The reasons a calibration gives for an axis kept to its row, one a line.
QStringList reasons(const std::string& notice) {
  return QString::fromStdString(notice).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

int TForm1::markNear(PicturePoint at) const {
  int nearest = -1;
  double best = kMarkReach;
  const auto& marks = m_state.Marks.Marks;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // The distance as the view shows it: picture pixels over the scales.
    const double dx = (marks[i].At.x - at.x) / (m_state.ScaleX > 0 ? m_state.ScaleX : 1.0);
    const double dy = (marks[i].At.y - at.y) / (m_state.ScaleY > 0 ? m_state.ScaleY : 1.0);
    const double distance = std::hypot(dx, dy);
    if (distance <= best) {
      best = distance;
      nearest = static_cast<int>(i);
    }
  }
  return nearest;
}

bool TForm1::runMarkMenuAction(QAction* chosen) {
  if (chosen == nullptr) return false;
  if (chosen == XValueHere1) {
    handle([this] { AxisValueHereClick(MarkKind::X); });
  } else if (chosen == YValueHere1) {
    handle([this] { AxisValueHereClick(MarkKind::Y); });
  } else if (chosen == BothValuesHere1) {
    handle([this] { AxisValueHereClick(MarkKind::Both); });
  } else if (chosen == ForgetAxisValues1) {
    handle([this] { ForgetAxisValuesClick(); });
  } else if (chosen == RemoveAxisValue1) {
    handle([this] { RemoveAxisValueClick(); });
  } else {
    return false;
  }
  return true;
}

void TForm1::AxisValueHereClick(MarkKind kind) {
  const bool askX = kind != MarkKind::Y;
  const bool askY = kind != MarkKind::X;
  AxisValueQuestion question;
  question.askX = askX;
  question.askY = askY;
  question.xLogarithmic = m_state.Marks.XLogarithmic;
  question.yLogarithmic = m_state.Marks.YLogarithmic;
  question.xMayBeLogarithmic = AllAboveZero(m_state.Marks, XAxis);
  question.yMayBeLogarithmic = AllAboveZero(m_state.Marks, YAxis);
  const QString title = kind == MarkKind::X   ? QStringLiteral("X value")
                        : kind == MarkKind::Y ? QStringLiteral("Y value")
                                              : QStringLiteral("Both values");
  const std::optional<AxisValueAnswer> answer = m_dialogs->askAxisValues(title, question);
  if (!answer) return;
  const std::string noticeBefore = m_state.Solved.Notice();
  edit(
      [&] {
        AxisMark mark{m_menuPlace, kind, askX ? answer->x : 0.0, askY ? answer->y : 0.0};
        m_state.Marks.Marks.push_back(mark);
        if (askX) m_state.Marks.XLogarithmic = answer->xLogarithmic;
        if (askY) m_state.Marks.YLogarithmic = answer->yLogarithmic;
        Redraw();
      },
      kind == MarkKind::X   ? "X value"
      : kind == MarkKind::Y ? "Y value"
                            : "both values");
  // Why the new mark leaves an axis to its row, once: when the reason first arises.
  const QStringList before = reasons(noticeBefore);
  QStringList arisen;
  for (const QString& reason : reasons(m_state.Solved.Notice()))
    if (!before.contains(reason)) arisen << reason;
  if (!arisen.isEmpty()) ShowNotice(arisen.join(QLatin1Char('\n')).toStdString());
}

void TForm1::ForgetAxisValuesClick() {
  if (m_state.Marks.Marks.empty() && !m_state.Marks.XLogarithmic && !m_state.Marks.YLogarithmic)
    return;
  edit(
      [&] {
        m_state.Marks = AxisMarks{};
        SolveMarks(m_state);
        // With nothing else drawn the picture is clean again: no axes appear at its corner.
        if (!redrawWhatIsDrawn()) showCleanPicture();
      },
      "forget axis values");
}

void TForm1::RemoveAxisValueClick() {
  const int index = markNear(m_menuPlace);
  if (index < 0) return;
  edit(
      [&] {
        m_state.Marks.Marks.erase(m_state.Marks.Marks.begin() + index);
        Redraw();
      },
      "remove axis value");
}

void TForm1::showMarkRows() {
  const auto show = [](QLineEdit* pixels, QLineEdit* units, bool fromMarks) {
    for (QLineEdit* field : {pixels, units}) {
      // The field's own hint comes back with the row.
      const char* kHint = "rowHint";
      if (!field->property(kHint).isValid()) field->setProperty(kHint, field->toolTip());
      field->setEnabled(!fromMarks);
      field->setToolTip(fromMarks ? kMarkedRowTip : field->property(kHint).toString());
    }
  };
  show(EXPix, EXDiv, m_state.Solved.XFromMarks());
  show(EYPix, EYDiv, m_state.Solved.YFromMarks());
}

}  // namespace zelm

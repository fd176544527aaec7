#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "model/AnnotationDrawing.h"
#include "model/DigitizerState.h"
#include "model/GestureSink.h"
#include "model/Gestures.h"
#include "model/document/History.h"
#include "picture/Picture.h"
#include "picture/PixelJournal.h"
#include "window/CommandKeys.h"
#include "window/Dialogs.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;

namespace zelm {

class CoordinateListBox;
class GrowingLayout;
class Loupe;
class PictureView;
struct LayoutControl;
struct OfferedPicture;
struct Project;

/// The main window: the picture view, the coordinate list, the scale fields, the command buttons
/// and the two option check boxes. It owns the digitizer state, the picture and the dialogs, is
/// the gesture sink of the picture view's releases and gives the annotation drawing what it
/// reads. Every handler runs to its end; an error raised in one ends it and is shown in an error
/// box.
///
/// Its files: UMain.cpp builds it, wires it and runs its handlers; FormLayout.cpp lays out its
/// controls; FileCommands.cpp holds LOAD, SAVE and EXIT with the paste, the drop and the file of
/// the command line; PointAndDrawingOptions.cpp the list's and the view's menus and the check
/// boxes; EditCommands.cpp the one path of every edit, undo and redo, the curves and the point
/// limit's switch; MarkCommands.cpp the calibration marks; ExtractCommands.cpp the curves and
/// markers found by their colour and the snap; ZoomAndLoupe.cpp the window's growth, the view's
/// zoom and the loupe.
class TForm1 final : public QWidget, public GestureSink, public AnnotationSources {
  Q_OBJECT
 public:
  /// The window with Qt's dialogs, or with the dialogs given (the tests script them).
  explicit TForm1(std::unique_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // GestureSink
  void Redraw() override;
  void ListPoints() override;
  void DrawPoints() override;
  void ListAddedPoint() override;
  void DrawAddedPoint() override;
  void ShowNotice(const std::string& text) override;

  // AnnotationSources
  AnnotatedPicture& Picture() override;
  std::string OpenFileName() const override;
  Color FontColor() const override;
  std::string XDivText() const override;
  std::string YDivText() const override;

  // What the window holds, for the tests.
  const DigitizerState& state() const { return m_state; }
  const History& history() const { return m_history; }
  /// "Unlimited points", kept between runs with the window's place.
  bool unlimitedPoints() const { return m_state.UnlimitedPoints; }
  void setUnlimitedPoints(bool on);
  const zelm::Picture& picture() const { return m_picture; }
  /// The open dialog's and the save dialog's file names, kept between uses.
  QString openDialogFileName() const { return m_openDialogFileName; }
  QString saveDialogFileName() const { return m_saveDialogFileName; }
  QColor colorDialogColor() const { return m_colorDialogColor; }
  QFont fontDialogFont() const { return m_fontDialogFont; }
  /// Loads the file given on the command line as LOAD would load a file chosen in its dialog;
  /// an error is shown in the error box.
  void OpenAtStart(const QString& fileName);
  /// True when the picture shown was pasted and has no file.
  bool picturePasted() const { return m_state.PicturePasted; }

  /// Set once EXIT or the close box has decided that the program ends.
  bool terminating() const { return m_terminating; }
  /// How many full redraws have run.
  int redrawCount() const { return m_redrawCount; }
  /// The zoom of the view when it is not stretched: 1.0 is actual size.
  double zoom() const;
  /// The loupe, and whether L has left it on.
  const Loupe& loupe() const { return *m_loupe; }
  bool loupeOn() const { return m_loupeOn; }

 signals:
  /// EXIT (or the close box) has ended the program; the event loop should stop.
  void applicationTerminated();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The layout (window/FormLayout.cpp).
  void buildLayout();
  /// Makes one control of the layout's table under its parent.
  QWidget* placeControl(const LayoutControl& control, QWidget* parent);
  void buildMenus();

  void connectHandlers();
  /// The window's keys: one table of every command the keyboard gives.
  void giveCommandKeys();

  // The handlers, one per control event.
  void FormCreate();
  void Image1MouseDown(MouseButton button, int x, int y);
  void Image1MouseUp(MouseButton button, int x, int y);
  void SpeedButton1Click();  // LOAD
  void SpeedButton2Click();  // SAVE
  void SpeedButton3Click();  // EXIT
  void SpeedButton4Click();  // SET
  void Delete1Click();
  void Copy1Click();
  void COLOR1Click();
  void FONT1Click();
  void CheckBox1Click();  // Stretch image
  void CheckBox2Click();  // Round coordinates

  void PasteClick();  // Ctrl+V

  // The edits, their undo and the curves (window/EditCommands.cpp).
  /// The one path of every change to the work: runs the action on the document, keeps what it
  /// changed as one edit (named by what changed unless a name is given) and updates the menus.
  void edit(const std::function<void()>& action, const std::string& name = {});
  void UndoClick();
  void RedoClick();
  /// After an undo or a redo: the fields, the switches, the view and the picture and list as the
  /// document now is.
  void showEdited(const Edit& edit);
  /// After a redo of a click's point at the end of the current curve, while the picture and the
  /// list show every point before it: the point listed and drawn as the click did, at the cost
  /// of the click. False, with nothing shown, for any other edit.
  bool showRedonePick(const Edit& edit);
  /// After an undo of a click's point at the end of the current curve, while the picture shows
  /// it drawn by that click over every point before it: the pixels under it put back and its
  /// line taken from the list, which leaves both exactly as they were before the click. False,
  /// with nothing shown, for any other edit.
  bool showUndonePick(const Edit& edit);
  /// Forgets the pixels kept under the points clicks drew: the picture was drawn anew.
  void forgetPickPixels();
  /// A full redraw when anything is drawn or there are points or marks, as after a zoom or a
  /// resize; false when there was nothing to redraw.
  bool redrawWhatIsDrawn();
  /// The scale fields with the texts the document's rows were applied from.
  void showScaleFields();
  /// The check boxes as the document's switches are, the view stretched or not with them.
  void showSwitches();
  /// The clean picture as it was loaded, with the list: what no annotation has been drawn on.
  void showCleanPicture();
  void UnlimitedPointsClick();
  /// The name dialog until it gives a name no curve has (the message says so in between);
  /// nothing when it was cancelled, left empty or left at `unchanged`.
  std::optional<std::string> askCurveName(const QString& title, const QString& prompt,
                                          const std::string& offered, const std::string& unchanged);
  void NewCurveClick();
  void RenameCurveClick();
  void RemoveCurveClick();
  void chooseCurve(int curve);
  /// The undo and redo items of both menus and the curve items, as the work now is.
  void updateEditMenus();
  /// Runs the action chosen in either context menu; false when it is none of the edit menu's.
  bool runEditMenuAction(QAction* chosen);
  /// Applies the document's stretch switch to the view and the scales.
  void applyStretch();

  // The marks whose values calibrate the axes (window/MarkCommands.cpp).
  /// "X value here...", "Y value here...", "Both values here...": the value dialog, then the
  /// mark where the view's menu opened.
  void AxisValueHereClick(MarkKind kind);
  void ForgetAxisValuesClick();
  void RemoveAxisValueClick();
  /// The mark within 6 view pixels of the picture position, the nearest; -1 when none is.
  int markNear(PicturePoint at) const;
  /// The scale rows of the axes that take their values from the marks disabled, with a tooltip
  /// that says so; the others enabled.
  void showMarkRows();
  /// Runs the action chosen in the view's menu if it is one of the marks' items.
  bool runMarkMenuAction(QAction* chosen);

  // The curves and markers found by their colour (window/ExtractCommands.cpp).
  void ExtractCurveClick();
  void ExtractMarkersClick();
  /// "Snap to curve", from the menu or the key S.
  void SnapToCurveClick();
  bool runExtractMenuAction(QAction* chosen);
  /// The points found, as a new curve made current that keeps how it was found: one edit, named
  /// "<what><curve's name>".
  void addFoundCurve(const std::vector<PicturePoint>& points, const CurveSearch& search,
                     const std::string& what);
  /// Where a left click at the picture position puts its point: onto the stroke nearest it
  /// while Snap to curve is on, the position itself otherwise.
  PicturePoint snapped(PicturePoint at);
  /// How far a stroke may lie from a place, 6 view pixels, in picture pixels.
  double strokeReach() const;
  Color pictureBackground();

 public:
  bool snapOn() const { return m_snapOn; }

 private:
  void ApplySettings();
  /// LOAD's frame around a way of choosing the picture: the view disabled, "Save before load?",
  /// then `load`, which returns false when it was cancelled; a cancel or an error leaves the view
  /// as it was.
  void RunLoad(const std::function<bool()>& load);
  /// Reads the file into the picture and starts on it; false when the reader's question (which
  /// page) was cancelled.
  bool OpenPictureFile(const QString& fileName);
  /// LOAD's steps after the picture was read: scales, labels, surface, state.
  void ShowLoadedPicture();
  /// The scales for the view's size, the size and scale labels, the fresh surface's pen and
  /// brush, and the view enabled: what every picture loaded starts with.
  void StartOnPicture();
  /// Opens the file LOAD, the command line or a drop chose: a project (a name ending in ".zelm")
  /// or a picture; false when the reader's question was cancelled.
  bool OpenChosenFile(const QString& fileName);

  // The project file (window/ProjectCommands.cpp).
  /// The work as a project file keeps it. Throws zelm::Error when no picture is loaded.
  Project currentProject() const;
  void SaveProjectFile(const std::string& fileName);
  /// Reads the project and its picture; an error leaves the picture and the work as they were
  /// and is raised as "The project %s cannot be opened: %s".
  bool OpenProjectFile(const QString& fileName);
  /// LOAD's steps after a project was read: the document, the fields, the switches, the view at
  /// its zoom and the picture drawn as the work drew it, with nothing to undo.
  void ShowOpenedProject(Project project);
  /// The view at the zoom step nearest the zoom, when it is not stretched.
  void restoreZoom(double zoom);
  /// Loads the file or the image data of a paste or a drop.
  void LoadOffered(const OfferedPicture& offered);
  /// SAVE's two steps; false when both dialogs were cancelled and nothing was written.
  bool SavePictureAndCoordinates();
  /// The coordinates step's write: a name ending in ".zelm" gets the project file, one ending in
  /// ".csv" the CSV file, any other the coordinate list's text file.
  void WriteCoordinates(const std::string& fileName);
  /// EXIT's question; true when the program is to end.
  bool ConfirmExit();
  void Terminate();

  /// Runs a handler, the window's one error handler: an error it raises ends it and is shown.
  /// Returns false after an error.
  bool handle(const std::function<void()>& handler,
              ViewRefresh refresh = ViewRefresh::AfterCommand);
  void showError(const std::string& message);
  /// After every handler: the view follows the picture's size when it is not stretched, and
  /// repaints the picture once.
  void refreshView();

  void onImagePressed(Qt::MouseButton button, const QPoint& position);
  void onImageReleased(Qt::MouseButton button, const QPoint& position, const QPoint& globalPos);
  void onListContextMenu(const QPoint& globalPos);

  /// Gives the view a size and the scroll box the room to scroll over it.
  void sizeImage1(int width, int height);
  void setLabelCaption(QLabel* label, const QString& caption);
  void readDecimalSeparator(bool atStart);
  bool rounded() const;

  // The window's growth, the view's zoom and the loupe (window/ZoomAndLoupe.cpp).
  void setUpView();
  /// The stretched view's size: the default's, grown as much as the scroll box.
  QSize stretchedViewSize() const;
  /// The view's size when it is not stretched: the picture's at the present zoom.
  QSize zoomedViewSize() const;
  /// After the window's size has settled: one full redraw for the new scales.
  void onResizeSettled();
  /// The zoom step whole steps (positive: in) from the present one, or from actual size when
  /// the view is stretched, within the steps there are.
  int zoomStepBy(int steps) const;
  /// Whether a zoom to the step changes anything: only a picture that can be drawn on is zoomed.
  bool canZoomTo(int step) const;
  /// Zooms to a step canZoomTo allows, keeping the picture point under the anchor, given in the
  /// scroll box's visible area, where it was. With stretching on, stretching goes off first.
  void zoomTo(int step, const QPoint& anchor);
  /// The zoom of Ctrl + the wheel, by whole steps, run as a handler.
  void zoomBy(int steps, const QPoint& anchor);
  /// L: the loupe off, or on again from the pointer's next move.
  void switchLoupe();
  /// The scroll box's visible area's centre, the anchor of the zoom keys.
  QPoint viewportCentre() const;
  void onImageHovered(const QPoint& position);
  void onImageLeft();
  /// The loupe after a change of what lies under a still pointer (a zoom, a scroll, a resize,
  /// the stretch switch, a redraw): it reads the view position now at the pointer's place on the
  /// screen, and is placed in the visible area as it now is.
  void updateLoupe();

  /// The application's title: the window's caption and every message box's.
  static const QString kTitle;

  DigitizerState m_state{};
  History m_history;
  // How many points of the current curve the picture shows drawn, -1 when that is not known:
  // a click draws only its own point over the ones already there.
  int m_pointsDrawn = -1;
  // Full redraws and point drawings so far: an edit during which it grew drew on the picture.
  int m_drawCount = 0;
  // The pixels under the points clicks drew since the picture was last drawn anew, the latest
  // last, within a budget of memory: an undo of the latest puts them back.
  struct PickPixels {
    int curve;
    int index;
    PixelJournal journal;
  };
  std::vector<PickPixels> m_pickPixels;
  std::size_t m_pickPixelBytes = 0;
  zelm::Picture m_picture;  // shown by Image1
  std::unique_ptr<Dialogs> m_dialogs;

  // The file dialogs' names: the open dialog keeps what was last chosen in it, the save dialog
  // what was last chosen or preset. The picture's file, the one that last loaded and that every
  // full redraw reloads, is the document's.
  QString m_openDialogFileName;
  QString m_saveDialogFileName;
  // The coordinate file last chosen in SAVE's first step: what that step offers next time.
  QString m_coordinateFileName;
  // The name the picture had in the project it was opened from; "" for any other picture.
  std::string m_projectPictureName;
  QColor m_colorDialogColor = Qt::black;
  QFont m_fontDialogFont;
  bool m_terminating = false;
  int m_redrawCount = 0;
  std::unique_ptr<GrowingLayout> m_growingLayout;
  QTimer* m_resizeSettle = nullptr;
  // The stretched view's size at the default window size: 631 x 485 at start, 630 x 485 once
  // the stretch switch has been used.
  static constexpr QSize kSwitchedStretchedSize{630, 485};
  QSize m_stretchedBase{631, 485};
  // The zoom's step: 12.5, 25, 50, 100, 200, 400, 800 or 1600 %.
  static constexpr int kActualSizeStep = 3;
  int m_zoomStep = kActualSizeStep;
  Loupe* m_loupe = nullptr;
  bool m_loupeOn = true;
  // Where the pointer last moved over the view, on the screen: a zoom or a scroll moves the
  // view under a still pointer, so a position in the view's own pixels goes stale.
  bool m_loupePointerKnown = false;
  QPoint m_loupePointer;

  QFrame* Panel1 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* m_scrollBoxClient = nullptr;
  PictureView* Image1 = nullptr;
  CoordinateListBox* ListBox1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QFrame* Bevel2 = nullptr;
  QFrame* Bevel3 = nullptr;
  QFrame* Bevel4 = nullptr;
  QFrame* Bevel5 = nullptr;
  QFrame* Bevel6 = nullptr;
  QFrame* Bevel7 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* LWidth = nullptr;
  QLabel* LHeight = nullptr;
  QLabel* LScale = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QLineEdit* EXPix = nullptr;
  QLineEdit* EXDiv = nullptr;
  QLineEdit* EXUnit = nullptr;
  QLineEdit* EYPix = nullptr;
  QLineEdit* EYDiv = nullptr;
  QLineEdit* EYUnit = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Delete1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Undo1 = nullptr;
  QAction* Redo1 = nullptr;
  QAction* UnlimitedPoints1 = nullptr;
  QAction* NewCurve1 = nullptr;
  QMenu* Curves1 = nullptr;
  QAction* RenameCurve1 = nullptr;
  QAction* RemoveCurve1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QAction* COLOR1 = nullptr;
  QAction* FONT1 = nullptr;
  QAction* Undo2 = nullptr;
  QAction* Redo2 = nullptr;
  QAction* XValueHere1 = nullptr;
  QAction* YValueHere1 = nullptr;
  QAction* BothValuesHere1 = nullptr;
  QAction* ForgetAxisValues1 = nullptr;
  QAction* RemoveAxisValue1 = nullptr;
  QAction* ExtractCurve1 = nullptr;
  QAction* ExtractMarkers1 = nullptr;
  QAction* SnapToCurve1 = nullptr;
  // "Snap to curve": a left click's point moves onto the centre of the stroke nearest it.
  bool m_snapOn = false;
  // The picture's most common colour, found once a picture: the background of every stroke.
  std::optional<Color> m_background;
  // Where the view's menu opened, in picture pixels: the place of a mark made from it.
  PicturePoint m_menuPlace;
};

}  // namespace zelm

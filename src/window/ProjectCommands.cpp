// The project file: SAVE's third kind of coordinate file, which keeps the whole work with its
// picture, and opening one, which LOAD, the command line and a drop do as they open a picture.
#include <algorithm>

#include "picture/PictureKinds.h"
#include "project/Project.h"
#include "runtime/Error.h"
#include "runtime/Messages.h"
#include "window/BusyCursor.h"
#include "window/PictureView.h"
#include "window/QtConversions.h"
#include "window/UMain.h"

namespace zelm {

Project TForm1::currentProject() const {
  if (m_picture.kind() == zelm::Picture::Kind::Empty) throw Error(kNoPictureForProject);
  Project project;
  project.Work = m_state;
  project.UnlimitedPoints = m_state.UnlimitedPoints;
  project.Zoom = zoom();
  // A picture that came from a project has no file of its own: it keeps the name it had there.
  zelm::Picture::Source source = m_picture.SourceFile(
      m_state.PictureFileName.empty() ? m_projectPictureName : m_state.PictureFileName);
  project.Picture.FileName = std::move(source.fileName);
  project.Picture.Bytes = std::move(source.bytes);
  project.Picture.Pasted = m_state.PicturePasted;
  if (source.page) {
    project.Picture.Page = source.page->page;
    project.Picture.DotsPerInch = source.page->dotsPerInch;
  }
  project.Picture.Width = m_picture.width();
  project.Picture.Height = m_picture.height();
  return project;
}

void TForm1::SaveProjectFile(const std::string& fileName) {
  SaveProject(fileName, currentProject());
}

bool TForm1::OpenProjectFile(const QString& fileName) {
  const std::string name = toStd(fileName);
  Project project;
  {
    BusyCursor busy;
    try {
      // No picture inside may be larger than the largest file of a kind the loader reads.
      ProjectLimits limits;
      limits.PictureBytes = 0;
      for (const PictureKind& kind : PictureKinds())
        limits.PictureBytes = std::max(limits.PictureBytes, kind.maxFileBytes);
      project = OpenProject(name, true, limits);
      std::optional<PageChoice> page;
      if (project.Picture.Page > 0)
        page = PageChoice{project.Picture.Page, project.Picture.DotsPerInch};
      // The old picture and the work stay as they were when the project's picture is refused.
      m_picture.OpenBytes(std::move(project.Picture.Bytes), project.Picture.FileName, page,
                          project.Picture.Width, project.Picture.Height);
    } catch (const Error& error) {
      throw Error(ProjectOpeningMessage(name, error.message()));
    }
  }
  ShowOpenedProject(std::move(project));
  // SAVE offers the project first, so that the work goes back where it came from.
  m_coordinateFileName = fileName;
  return true;
}

void TForm1::ShowOpenedProject(Project project) {
  BusyCursor busy;
  // An icon or a metafile shows but cannot be drawn on: as LOAD of one, the error comes before
  // the work is touched.
  if (!m_picture.drawable()) StartOnPicture();
  static_cast<Document&>(m_state) = std::move(project.Work);
  // The picture lives in memory now, as a paste's does: every redraw starts from its clean copy.
  m_state.PictureFileName.clear();
  m_state.PicturePasted = project.Picture.Pasted;
  m_projectPictureName = project.Picture.FileName;
  setUnlimitedPoints(project.UnlimitedPoints);

  showScaleFields();
  m_zoomStep = kActualSizeStep;
  showSwitches();
  if (!m_state.Stretch) restoreZoom(project.Zoom);
  StartOnPicture();

  m_history.Clear();
  m_background.reset();
  // The picture as the work drew it: everything drawn anew from the clean picture, the marks
  // solved and the list made.
  if (!redrawWhatIsDrawn()) showCleanPicture();
  showMarkRows();
  updateEditMenus();
}

}  // namespace zelm

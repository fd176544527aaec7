// Qt's dialogs and boxes as the window sets them up: filters, default extensions, the boxes'
// captions, icons and buttons, and the save dialog that asks before replacing a file.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "window/QtDialogs.h"

using namespace zelm;

namespace {

/// Runs the action on the next modal dialog of the type once it is up.
template <typename Dialog>
void whenShown(std::function<void(Dialog*)> action) {
  // A zero timer runs once exec has started the modal event loop, so the dialog can be found as
  // the active modal widget.
  QTimer::singleShot(0, [action] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      // Until the dialog is up, a new zero timer is queued on every pass of the event loop.
      whenShown<Dialog>(action);  // not up yet
      return;
    }
    action(dialog);
    // A dialog the action did not close fails its test instead of hanging it.
    QTimer::singleShot(3000, dialog, [dialog] {
      if (dialog->isVisible()) static_cast<QDialog*>(dialog)->done(-1);
    });
  });
}

}  // namespace

class WindowDialogs : public QObject {
  Q_OBJECT

 private slots:
  void nameFilters_data();
  void nameFilters();
  void defaultSuffix_data();
  void defaultSuffix();
  void filterSuffix_data();
  void filterSuffix();
  void saveDialogTakesTheChosenFiltersExtension();
  void saveDialogOpensOnTheOfferedNamesFilter_data();
  void saveDialogOpensOnTheOfferedNamesFilter();
  void confirmBox_data();
  void confirmBox();
  void noticeAndErrorBoxes();
  void fileDialogsAreQtsOwn();
  void saveDialogAsksBeforeReplacing_data();
  void saveDialogAsksBeforeReplacing();
  void openDialogTakesANameThatIsNotThere();
};

// Each row converts a filter of description|patterns pairs into Qt name filters. A description
// without brackets gets its patterns appended, with semicolons turned into spaces:
// "Pictures|*.bmp;*.ico" becomes "Pictures (*.bmp *.ico)".
void WindowDialogs::nameFilters_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("qt");
  QTest::newRow("bitmaps") << QStringLiteral("Windows Bitmap (*.bmp)|*.bmp")
                           << QStringList{QStringLiteral("Windows Bitmap (*.bmp)")};
  QTest::newRow("text files") << QStringLiteral("Text files (*.txt)|*.txt")
                              << QStringList{QStringLiteral("Text files (*.txt)")};
  QTest::newRow("a description without its patterns")
      << QStringLiteral("Pictures|*.bmp;*.ico")
      << QStringList{QStringLiteral("Pictures (*.bmp *.ico)")};
  QTest::newRow("two filters") << QStringLiteral("A (*.a)|*.a|B (*.b)|*.b")
                               << QStringList{QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)")};
}

void WindowDialogs::nameFilters() {
  QFETCH(QString, filter);
  QFETCH(QStringList, qt);
  QCOMPARE(QtNameFilters(filter), qt);
}

// A leading "*." or "." is stripped: "*.txt" and ".bmp" give "txt" and "bmp", and a null extension
// stays null.
void WindowDialogs::defaultSuffix_data() {
  QTest::addColumn<QString>("extension");
  QTest::addColumn<QString>("suffix");
  QTest::newRow("with asterisk and full stop") << QStringLiteral("*.txt") << QStringLiteral("txt");
  QTest::newRow("with a full stop") << QStringLiteral(".bmp") << QStringLiteral("bmp");
  QTest::newRow("plain") << QStringLiteral("bmp") << QStringLiteral("bmp");
  QTest::newRow("none") << QString() << QString();
}

void WindowDialogs::defaultSuffix() {
  QFETCH(QString, extension);
  QFETCH(QString, suffix);
  QCOMPARE(QtDefaultSuffix(extension), suffix);
}

// The suffix comes from the last bracketed part and only when it is a single plain extension:
// "Text (plain) (*.txt)" gives "txt", while two patterns, "*" or a wildcard give an empty string.
void WindowDialogs::filterSuffix_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("suffix");
  QTest::newRow("one pattern") << QStringLiteral("CSV file (*.csv)") << QStringLiteral("csv");
  QTest::newRow("the last brackets")
      << QStringLiteral("Text (plain) (*.txt)") << QStringLiteral("txt");
  QTest::newRow("two patterns") << QStringLiteral("Pictures (*.bmp *.ico)") << QString();
  QTest::newRow("any file") << QStringLiteral("All files (*)") << QString();
  QTest::newRow("a wildcard in the extension") << QStringLiteral("Backups (*.b?k)") << QString();
  QTest::newRow("no brackets") << QStringLiteral("Text files") << QString();
}

void WindowDialogs::filterSuffix() {
  QFETCH(QString, filter);
  QFETCH(QString, suffix);
  QCOMPARE(QtFilterSuffix(filter), suffix);
}

// Checks that the default extension follows the filter the user picks, and that the choice does
// not carry over to the next use of the same dialog.
void WindowDialogs::saveDialogTakesTheChosenFiltersExtension() {
  QTemporaryDir dir;
  QWidget parent;
  QtDialogs dialogs(&parent);
  const FileDialogSettings coordinates{QStringLiteral("Save coordinates as..."),
                                       QStringLiteral("Text files (*.txt)|*.txt|"
                                                      "CSV file (*.csv)|*.csv"),
                                       QStringLiteral("*.txt")};
  // The user picks the second filter with the keyboard and accepts a name without extension.
  QStringList seen;
  whenShown<QFileDialog>([&](QFileDialog* shown) {
    // The first two entries are the name filters, the third is the filter selected on opening.
    seen << shown->nameFilters() << shown->selectedNameFilter();
    auto* types = shown->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // Without the combo box nothing is selected, the last entry stays "Text files (*.txt)", and
    // the comparison fails instead of crashing.
    if (types) {
      types->setFocus();
      QTest::keyClick(types, Qt::Key_Down);
    }
    seen << shown->selectedNameFilter();
    static_cast<QDialog*>(shown)->accept();
  });
  QString name = dir.filePath(QStringLiteral("chart"));
  QVERIFY(dialogs.saveFile(coordinates, name));
  QCOMPARE(seen,
           QStringList({QStringLiteral("Text files (*.txt)"), QStringLiteral("CSV file (*.csv)"),
                        QStringLiteral("Text files (*.txt)"), QStringLiteral("CSV file (*.csv)")}));
  // "chart" was accepted without an extension and got the CSV filter's one.
  QCOMPARE(name, dir.filePath(QStringLiteral("chart.csv")));

  // The next use starts on the first filter and its extension again.
  whenShown<QFileDialog>([&](QFileDialog* shown) {
    // Assigned, not appended, so only the second opening's filter is compared.
    seen = QStringList{shown->selectedNameFilter()};
    static_cast<QDialog*>(shown)->accept();
  });
  name = dir.filePath(QStringLiteral("chart"));
  QVERIFY(dialogs.saveFile(coordinates, name));
  QCOMPARE(seen, QStringList({QStringLiteral("Text files (*.txt)")}));
  QCOMPARE(name, dir.filePath(QStringLiteral("chart.txt")));
}

// Each row names the file offered on opening, the filter the dialog should open on and the name it
// returns. The filter follows the offered name's extension whatever its case, and "chart.dat"
// keeps its extension under the text filter. In "points.csv/chart" the ".csv" of the folder does
// not count.
void WindowDialogs::saveDialogOpensOnTheOfferedNamesFilter_data() {
  QTest::addColumn<QString>("offered");
  QTest::addColumn<QString>("typed");  // typed over the offered name; empty to accept it
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("chosen");
  const QString text = QStringLiteral("Text files (*.txt)");
  const QString csv = QStringLiteral("CSV file (*.csv)");
  QTest::newRow("a CSV name after a CSV save")
      << QStringLiteral("chart.csv") << QString() << csv << QStringLiteral("chart.csv");
  QTest::newRow("a CSV name in capitals keeps its capitals")
      << QStringLiteral("CHART.CSV") << QString() << csv << QStringLiteral("CHART.CSV");
  QTest::newRow("a name typed without extension over a CSV name")
      << QStringLiteral("chart.csv") << QStringLiteral("other") << csv
      << QStringLiteral("other.csv");
  QTest::newRow("a text name") << QStringLiteral("chart.txt") << QString() << text
                               << QStringLiteral("chart.txt");
  QTest::newRow("a name without extension")
      << QStringLiteral("chart") << QString() << text << QStringLiteral("chart.txt");
  QTest::newRow("an extension of neither filter")
      << QStringLiteral("chart.dat") << QString() << text << QStringLiteral("chart.dat");
  QTest::newRow("a CSV name only in the folder") << QStringLiteral("points.csv/chart") << QString()
                                                 << text << QStringLiteral("points.csv/chart.txt");
}

void WindowDialogs::saveDialogOpensOnTheOfferedNamesFilter() {
  QFETCH(QString, offered);
  QFETCH(QString, typed);
  QFETCH(QString, filter);
  QFETCH(QString, chosen);
  QTemporaryDir dir;
  // The folder is needed so that the row "points.csv/chart" offers a name in a folder that exists.
  QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("points.csv")));
  QWidget parent;
  QtDialogs dialogs(&parent);
  const FileDialogSettings coordinates{QStringLiteral("Save coordinates as..."),
                                       QStringLiteral("Text files (*.txt)|*.txt|"
                                                      "CSV file (*.csv)|*.csv"),
                                       QStringLiteral("*.txt")};
  // A first use on the other filter, so that the dialog has to change it.
  whenShown<QFileDialog>([](QFileDialog* shown) { static_cast<QDialog*>(shown)->accept(); });
  // The first save uses the extension of the other filter, e.g. "first.txt" when "chart.csv" is
  // offered, so the second opening has to switch filters.
  QString name = dir.filePath(offered.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                                  ? QStringLiteral("first.txt")
                                  : QStringLiteral("first.csv"));
  QVERIFY(dialogs.saveFile(coordinates, name));

  QString seen;
  QString field;
  whenShown<QFileDialog>([&](QFileDialog* shown) {
    seen = shown->selectedNameFilter();
    auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit) {
      field = edit->text();
      // setText replaces the offered name, e.g. "other" over "chart.csv", which then gets ".csv"
      // from the selected filter.
      if (!typed.isEmpty()) edit->setText(typed);
    }
    static_cast<QDialog*>(shown)->accept();
  });
  name = dir.filePath(offered);
  QVERIFY(dialogs.saveFile(coordinates, name));
  QCOMPARE(seen, filter);
  // The name field shows only the file name, without its folder.
  QCOMPARE(field, QFileInfo(offered).fileName());
  QCOMPARE(name, dir.filePath(chosen));
}

void WindowDialogs::confirmBox_data() {
  QTest::addColumn<bool>("withCancel");
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("answer");
  QTest::newRow("Yes, No: Enter is Yes") << false << "enter" << int(ConfirmAnswer::Yes);
  QTest::newRow("Yes, No: Esc is No") << false << "escape" << int(ConfirmAnswer::No);
  QTest::newRow("Yes, No: the close box is Cancel")
      << false << "close" << int(ConfirmAnswer::Cancel);
  // "&No" gives the No button N as its mnemonic, so the N key presses it.
  QTest::newRow("Yes, No: the key N is No") << false << "n" << int(ConfirmAnswer::No);
  QTest::newRow("Yes, No, Cancel: Esc is Cancel") << true << "escape" << int(ConfirmAnswer::Cancel);
  QTest::newRow("Yes, No, Cancel: the close box is Cancel")
      << true << "close" << int(ConfirmAnswer::Cancel);
  QTest::newRow("Yes, No, Cancel: Enter is Yes") << true << "enter" << int(ConfirmAnswer::Yes);
}

void WindowDialogs::confirmBox() {
  QFETCH(bool, withCancel);
  QFETCH(QString, how);
  QFETCH(int, answer);
  // The box is checked before it is shown and again while exec runs it.
  ConfirmBox box(QStringLiteral("Save before exit?"),
                 withCancel ? ConfirmButtons::YesNoCancel : ConfirmButtons::YesNo);
  QCOMPARE(box.windowTitle(), QStringLiteral("Confirm"));
  QCOMPARE(box.text(), QStringLiteral("Save before exit?"));
  QCOMPARE(box.icon(), QMessageBox::Question);
  QCOMPARE(box.buttons().size(), withCancel ? 3 : 2);
  QCOMPARE(box.yesButton()->text(), QStringLiteral("&Yes"));
  QCOMPARE(box.noButton()->text(), QStringLiteral("&No"));
  if (withCancel) QCOMPARE(box.cancelButton()->text(), QStringLiteral("Cancel"));
  QCOMPARE(box.defaultButton(), box.yesButton());

  // Looked at while shown, checked once the box has closed (a failed check inside would leave
  // the box open).
  QWidget* focused = nullptr;
  bool leftToRight = false;
  whenShown<ConfirmBox>([&](ConfirmBox* shown) {
    focused = shown->focusWidget();
    // The cancel button is only compared when it exists, so the two-button rows check Yes before
    // No only.
    leftToRight = shown->yesButton()->x() < shown->noButton()->x() &&
                  (!shown->cancelButton() || shown->noButton()->x() < shown->cancelButton()->x());
    if (how == QStringLiteral("enter"))
      QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, Qt::Key_Return);
    else if (how == QStringLiteral("escape"))
      QTest::keyClick(shown, Qt::Key_Escape);
    else if (how == QStringLiteral("n"))
      QTest::keyClick(shown, Qt::Key_N);
    else
      shown->close();
  });
  // exec blocks while the queued action runs inside its event loop.
  box.exec();
  // Left to right Yes, No, Cancel, with the focus on Yes.
  QCOMPARE(focused, static_cast<QWidget*>(box.yesButton()));
  QVERIFY(leftToRight);
  QCOMPARE(int(box.answer()), answer);
}

void WindowDialogs::noticeAndErrorBoxes() {
  const auto notice =
      MakeNoticeBox(QStringLiteral("Zelm 1.0"), QStringLiteral("You must first draw both axies!"));
  QCOMPARE(notice->windowTitle(), QStringLiteral("Zelm 1.0"));
  QCOMPARE(notice->text(), QStringLiteral("You must first draw both axies!"));
  QCOMPARE(notice->icon(), QMessageBox::NoIcon);
  QCOMPARE(notice->buttons().size(), 1);
  QCOMPARE(notice->buttons()[0]->text(), QStringLiteral("OK"));
  // No parent: the box opens centred on the screen, not on the window.
  QVERIFY(!notice->parentWidget());
  QCOMPARE(notice->textFormat(), Qt::PlainText);

  const auto error = MakeErrorBox(QStringLiteral("Zelm 1.0"), QStringLiteral("Cannot open <x>."));
  QCOMPARE(error->icon(), QMessageBox::Critical);
  QCOMPARE(error->buttons().size(), 1);
  QCOMPARE(error->buttons()[0]->text(), QStringLiteral("OK"));
  QCOMPARE(error->textFormat(), Qt::PlainText);

  // Esc on a box whose only button is OK counts as pressing OK, as the check on clickedButton
  // shows.
  whenShown<QMessageBox>([](QMessageBox* shown) { QTest::keyClick(shown, Qt::Key_Escape); });
  error->exec();
  QCOMPARE(error->clickedButton(), error->buttons()[0]);
}

void WindowDialogs::fileDialogsAreQtsOwn() {
  QWidget parent;
  QtDialogs dialogs(&parent);
  QFileDialog& open = dialogs.OpenDialog1();
  QFileDialog& save = dialogs.SaveDialog1();
  QCOMPARE(open.objectName(), QStringLiteral("OpenDialog1"));
  QCOMPARE(save.objectName(), QStringLiteral("SaveDialog1"));
  for (QFileDialog* dialog : {&open, &save}) {
    // The dialogs are Qt's own widgets rather than native ones, so tests can reach their child
    // widgets, such as fileNameEdit and fileTypeCombo, by object name.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
  }
  QCOMPARE(open.acceptMode(), QFileDialog::AcceptOpen);
  QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
  // The overwrite question stays on, so saving over an existing file asks first.
  QVERIFY(!save.testOption(QFileDialog::DontConfirmOverwrite));
}

void WindowDialogs::saveDialogAsksBeforeReplacing_data() {
  QTest::addColumn<bool>("replace");
  QTest::newRow("Yes replaces the file") << true;
  QTest::newRow("No goes back to the dialog") << false;
}

void WindowDialogs::saveDialogAsksBeforeReplacing() {
  QFETCH(bool, replace);
  QTemporaryDir dir;
  const QString existing = dir.filePath(QStringLiteral("chart.bmp"));
  QFile file(existing);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("the original chart");
  file.close();

  QWidget parent;
  QtDialogs dialogs(&parent);
  QString asked;
  QStringList seen;
  whenShown<QFileDialog>([&](QFileDialog* shown) {
    seen << shown->windowTitle() << shown->nameFilters() << shown->defaultSuffix()
         << shown->directory().absolutePath();
    // Queued before accept, because accept opens the replace question modally and only returns
    // once it is answered; the inner action runs in that box's event loop.
    whenShown<QMessageBox>([&](QMessageBox* box) {
      asked = box->text();
      const auto wanted = replace ? QMessageBox::YesRole : QMessageBox::NoRole;
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == wanted) button->click();
    });
    // The preset name without an extension gets the default one and so names the existing file.
    static_cast<QDialog*>(shown)->accept();
    // After No the file dialog stays open, so it is rejected here to end saveFile with false.
    if (shown->isVisible()) shown->reject();
  });
  QString name = dir.filePath(QStringLiteral("chart"));
  const bool chosen =
      dialogs.saveFile({QStringLiteral("Save image as..."),
                        QStringLiteral("Windows Bitmap (*.bmp)|*.bmp"), QStringLiteral("*.bmp")},
                       name);
  QCOMPARE(seen, QStringList({QStringLiteral("Save image as..."),
                              QStringLiteral("Windows Bitmap (*.bmp)"), QStringLiteral("bmp"),
                              QDir(dir.path()).absolutePath()}));
  QVERIFY2(asked.contains(QStringLiteral("chart.bmp")), qPrintable(asked));
  QCOMPARE(chosen, replace);
  // A rejected dialog leaves the name as it came in, without the extension; a replaced file is
  // returned with ".bmp" added.
  QCOMPARE(name, replace ? existing : dir.filePath(QStringLiteral("chart")));
}

void WindowDialogs::openDialogTakesANameThatIsNotThere() {
  QTemporaryDir dir;
  QWidget parent;
  QtDialogs dialogs(&parent);
  const QString missing = dir.filePath(QStringLiteral("not-there.bmp"));
  QString title;
  whenShown<QFileDialog>([&](QFileDialog* shown) {
    title = shown->windowTitle();
    static_cast<QDialog*>(shown)->accept();
  });
  // The name given in is the dialog's starting name, and on accept it comes back unchanged, though
  // no such file exists.
  QString name = missing;
  QVERIFY(dialogs.openFile(
      {QStringLiteral("Load image..."), QStringLiteral("Windows Bitmap (*.bmp)|*.bmp"), QString()},
      name));
  QCOMPARE(title, QStringLiteral("Load image..."));
  QCOMPARE(name, missing);

  // Cancelled, the dialog's name stays.
  whenShown<QFileDialog>([](QFileDialog* shown) { shown->reject(); });
  QString kept = missing;
  QVERIFY(!dialogs.openFile(
      {QStringLiteral("Load image..."), QStringLiteral("Windows Bitmap (*.bmp)|*.bmp"), QString()},
      kept));
  QCOMPARE(kept, missing);
}

QTEST_MAIN(WindowDialogs)
#include "tst_window_dialogs.moc"

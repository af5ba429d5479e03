// The information window: a read-only rich text with printing. It shows the fabricator
// information of the job's chosen plan (the purchase order, with the drawing printed beside it
// for the shop floor) and any list of text lines (the validation log). Each window lives for one
// modal show; its place is kept under "Dlg Positions".
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"

class C2DEditor;
class CInfoRE;
class CInfoREView;
class CJob;
class QCheckBox;
class QFrame;
class QLabel;
class QPrinter;
class QPushButton;
class QString;

inline constexpr const char* kInfoFormCaption = "Information";
inline constexpr const char* kPrintForShopFloorText = "Print for shop floor.";

class TInfoForm : public QDialog {
  Q_OBJECT
public:
  explicit TInfoForm(QWidget* owner = nullptr);
  // Keeps the window's place.
  ~TInfoForm() override;

  // The fabricator information of the job's chosen plan for the editor's drawing: caption
  // "<owner> - Fabricator Info", the text, and on success the window with the shop-floor note
  // and "Print drawing". False when no plan was chosen (the window is not shown then).
  bool ShowFabInfo(C2DEditor* component, const AnsiString& title, std::int32_t ownerCode, CJob& job);
  // The lines in a new view under the caption (an empty caption keeps the current one), shown
  // modally unless the window shows already (modal false only fills it, for callers that show
  // it themselves).
  void ShowLines(const std::vector<AnsiString>& lines, const AnsiString& caption, bool modal = true);
  // The text on the printer, titled "ZOV information document".
  void PrintText(QPrinter& printer);

  // Prints the text as "ZOV information document" after the print dialog, then the drawing when
  // "Print drawing" is shown and ticked (into a file of its own when the text went to a file).
  void PrintBtnClick();

  CInfoREView* View() const { return FView; }
  QPrinter& Printer() { return *FPrinter; }

  // The print dialog: true when the user confirmed. Tests answer it themselves.
  using TPrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* owner)>;
  static TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner runner);
  // The drawing printout on the printer chosen for the text: the editor's drawing under the
  // title with the stored print settings, fitted to the page (PrintEditorDrawing). Tests
  // install their own; null puts the program's back.
  using TDrawingPrinter = std::function<bool(QPrinter& printer, C2DEditor* editor, const AnsiString& title)>;
  static TDrawingPrinter SetDrawingPrinter(TDrawingPrinter printer);

  QFrame* InfoPanel = nullptr;
  QWidget* TopPanel = nullptr;
  QWidget* ButtonsPanel = nullptr;
  QPushButton* PrintBtn = nullptr;
  QLabel* AdditionalLabel = nullptr;
  QCheckBox* PrintDrawingCB = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

private:
  // A new view in the panel, in place of the one before.
  void CreateView();
  // The whole text in the monospace font at 10 points, caret at the start, read-only.
  void FormatText();
  void ShowModally();

  CInfoREView* FView = nullptr;
  std::unique_ptr<QPrinter> FPrinter;
  C2DEditor* FComponent = nullptr;
  AnsiString FTitle;
  std::int32_t FOwnerCode = 0;
  bool FPlaced = false;
};

// The editor's drawing on the printer as the print dialog's settings stored it, in the unit the
// preferences show, fitted to the page and titled; false when nothing was printed.
bool PrintEditorDrawing(QPrinter& printer, C2DEditor* editor, const AnsiString& title);
// The file a drawing goes to beside a document printed to the file: "<name>-drawing.pdf".
QString DrawingFileBeside(const QString& documentFile);

// The fabricator information of the job: nothing to make or a failed validation fail at once;
// a run for the parent program in its fabricator-information or ordering run mode writes into
// the target and hands the text to the parent; otherwise the window shows it. On failure the
// parent program (when there is one) hears "Error getting fab info".
bool ShowFabricatorInfo(C2DEditor* component, CJob& job, const AnsiString& title, std::int32_t ownerCode,
                        std::uint8_t runMode, CInfoRE* target);

// The lines in a new information window, shown modally (the job validator's validation log).
void ShowLinesInInfoForm(const AnsiString& caption, const std::vector<AnsiString>& lines);

/*
 * Builds and runs the Preferences dialog and the small mail server dialog opened from it. The
 * constructor creates the tabs and fills them from GlobalPreferences, and Execute shows the dialog
 * modally. While it shows, edits are written to GlobalPreferences at once, so the program can
 * follow them; Execute first takes a backup and assigns it back unless the dialog was accepted,
 * and OK saves. The grid, nudge, chamfer, angle and two editor colour settings are held in working
 * members; the edits are texts made from these, and a text is parsed back only when the user has
 * changed it or when the settings are applied. Lengths are kept in millimetres whatever unit is
 * shown.
 */
#include "app/ui/properties_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/appearance_manager.h"
#include "app/shell_services.h"
#include "foundation/help_topics.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/typed_values.h"
#include "foundation/ui/option_controls.h"
#include "foundation/ui/spin_edit.h"
#include "foundation/ui/window_placement.h"
#include "foundation/unit_text.h"

namespace {

QString Q(const AnsiString& text) { return QString::fromStdString(text); }

// Applied both when the preferences are written and when a grid size edit is left, so both places
// must use the same limit.
constexpr double kMaxGridSize = 2000.0;  // mm
constexpr const char* kPreferencesHelpFolder = "10 Preferences/";

// A TColorRef has red in its lowest byte, then green, then blue: 255 is pure red and 0xFF0000 is
// blue.
QColor ToQColor(TColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of ToQColor. Each part is cast before the shift so that the arithmetic is unsigned,
// and the alpha of the QColor is dropped.
TColorRef FromQColor(const QColor& c) {
  return static_cast<TColorRef>(c.red()) | static_cast<TColorRef>(c.green()) << 8 |
         static_cast<TColorRef>(c.blue()) << 16;
}

// The topic is kept on the page as a dynamic property, where HelpBtnClick finds it for the current
// tab. addTab takes the page over, so it needs no parent here.
QWidget* Tab(QTabWidget* pages, const char* name, const char* caption, const char* topic) {
  auto* page = new QWidget;
  page->setObjectName(name);
  page->setProperty("helpTopic", topic);
  pages->addTab(page, caption);
  return page;
}

// Gives the widget back in its own type, so that it can be created, named and put into a layout in
// one expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// A group box of two radio buttons, one under the other; a button without a name keeps none.
QGroupBox* RadioPairBox(QWidget* parent, const char* title, const char* name, QRadioButton*& first,
                        const char* firstText, const char* firstName, QRadioButton*& second, const char* secondText,
                        const char* secondName) {
  // The title is passed on as it is, spaces included. The two buttons come back through the
  // reference parameters, since the caller keeps them in members while the box itself only goes
  // into a layout.
  auto* box = Named(new QGroupBox(title, parent), name);
  auto* layout = new QVBoxLayout(box);
  first = new QRadioButton(firstText, box);
  second = new QRadioButton(secondText, box);
  if (firstName != nullptr) first->setObjectName(firstName);
  if (secondName != nullptr) second->setObjectName(secondName);
  layout->addWidget(first);
  layout->addWidget(second);
  return box;
}

// Reads a positive, finite number of the dialog's unit; anything else gives the fallback.
template <class Parse>
double ParsePositive(Parse parse, const QString& text, int unit, double fallback) {
  // The unit is 0 or 1 as the parser takes it: millimetres or inches for lengths, degrees or
  // radians for angles. A NaN fails the comparison with 0 and an infinity fails isfinite, so
  // neither can reach a setting.
  double value = 0;
  if (parse(text.toStdString(), value, unit) && value > 0 && std::isfinite(value)) return value;
  return fallback;
}

// True once for an edit the user changed: the mark is taken off.
bool TakeModified(QLineEdit* edit) {
  // QLineEdit sets this mark on typing and clears it in setText. A text that was merely shown is
  // therefore not parsed back, which would round the working value to the decimals on display.
  if (!edit->isModified()) return false;
  edit->setModified(false);
  return true;
}

}  // namespace

// A colour swatch: the colour over the whole box, outlined in the button-shadow colour.
class TColorSwatch : public QWidget {
public:
  // The fixed size keeps the grid layouts from stretching the swatch.
  TColorSwatch(const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(40, 22);
  }
  // Asked at every paint, so the swatch holds no colour of its own and update() is enough after a
  // change. A false result means there is nothing to show, and the box stays blank.
  std::function<bool(TColorRef&)> Colour;
  std::function<void()> OnDoubleClick;

protected:
  void paintEvent(QPaintEvent*) override {
    TColorRef colour = 0;
    if (!Colour || !Colour(colour)) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(ToQColor(colour));
    // The outline is drawn one pixel beyond the right and bottom of the rectangle given, so
    // without the adjustment those two edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (OnDoubleClick) OnDoubleClick();
  }
};

// Works in a fixed order: the widgets, the button groups, the values from the preferences, and
// last most of the handlers that write back. Filling the controls must not count as an edit; the
// late connection and the Showing() test in ApplyToPreferences both see to that.
TPropertiesForm::TPropertiesForm(QWidget* owner) : QDialog(owner) {
  setObjectName("PropertiesForm");
  setWindowTitle("Preferences");
  // Only the object is made here. Its contents come from Execute, just before the dialog opens.
  FBackup = std::make_unique<CPreferences>();
  CPreferences& prefs = *GlobalPreferences;
  auto* layout = new QVBoxLayout(this);
  PreferencesPC = Named(new QTabWidget(this), "PreferencesPC");
  layout->addWidget(PreferencesPC);

  // ---- General
  {
    QWidget* page = Tab(PreferencesPC, "GeneralTabSheet", "General", "02 General");
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    AutosaveCheckBox = Named(new QCheckBox("Automatically save designs every", page), "AutosaveCheckBox");
    AutosaveIntervalEdit = Named(new QLineEdit(page), "AutosaveIntervalEdit");
    AutosaveIntervalEdit->setMaximumWidth(50);
    AutosaveLabel = Named(new QLabel("minute(s)", page), "AutosaveLabel");
    row->addWidget(AutosaveCheckBox);
    row->addWidget(AutosaveIntervalEdit);
    row->addWidget(AutosaveLabel);
    row->addStretch(1);
    v->addLayout(row);
    ReadLastDrawingCheckBox = Named(new QCheckBox("When starting, automatically read the last design edited", page),
                                    "ReadLastDrawingCheckBox");
    v->addWidget(ReadLastDrawingCheckBox);
    SoftwareOGLCB = Named(new QCheckBox("Use software OpenGL library", page), "SoftwareOGLCB");
    SoftwareOGLCB->hide();
    v->addStretch(1);
  }
  // ---- Metrics
  {
    QWidget* page = Tab(PreferencesPC, "Metrics", "Metrics", "03 Measurements");
    auto* v = new QVBoxLayout(page);
    v->addWidget(RadioPairBox(page, " All dimensions are in ", "LengthGB", InchesRadioButton, "Inches",
                              "InchesRadioButton", MillimetersRadioButton, "Millimeters", "MillimetersRadioButton"));
    v->addWidget(RadioPairBox(page, " All angles are in ", "AnglesGB", DegRadioButton, "Degrees", "DegRadioButton",
                              RadiansRadioButton, "Radians", "RadiansRadioButton"));
    auto* row = new QHBoxLayout;
    row->addWidget(Named(new QLabel("Show", page), "Label2"));
    SignificantDigitsSpinEdit = Named(new TCSpinEdit1(page), "SignificantDigitsSpinEdit");
    // Bounds the number of decimals that can be chosen to 0 through 5.
    SignificantDigitsSpinEdit->MinValue = 0;
    SignificantDigitsSpinEdit->MaxValue = 5;
    SignificantDigitsSpinEdit->SetFDelayInterval(100);
    SignificantDigitsSpinEdit->setMaximumWidth(60);
    row->addWidget(SignificantDigitsSpinEdit);
    row->addWidget(Named(new QLabel("decimal places", page), "Label9"));
    row->addStretch(1);
    v->addLayout(row);
    ShowUnitsCheckBox = Named(new QCheckBox("Show units of measurement when showing numbers", page), "ShowUnitsCheckBox");
    v->addWidget(ShowUnitsCheckBox);
    v->addStretch(1);
  }
  // ---- Grid
  {
    QWidget* page = Tab(PreferencesPC, "GridTS", "Grid", "04 Grid");
    auto* v = new QVBoxLayout(page);
    auto* specified = Named(new QGroupBox(" Grids are specified by ", page), "SpecifiedGB");
    auto* sg = new QGridLayout(specified);
    auto* description = Named(new QLabel("The grid is a pattern of evenly spaced points that help you align elements of "
                                         "your drawing.",
                                         specified),
                              "GridDescriptionLabel");
    description->setWordWrap(true);
    sg->addWidget(description, 0, 0, 1, 2);
    GridBySpacingRG = Named(new QRadioButton("Distance between grid points:", specified), "GridBySpacingRG");
    GridStepEdit = Named(new QLineEdit(specified), "GridStepEdit");
    // The caption given here is for millimetres; UpdateGridModeControls replaces it according to
    // the length unit.
    GridByFrequencyRG = Named(new QRadioButton("Number of grid points per mm:", specified), "GridByFrequencyRG");
    GridStepEdit2 = Named(new QLineEdit(specified), "GridStepEdit2");
    sg->addWidget(GridBySpacingRG, 1, 0);
    sg->addWidget(GridStepEdit, 1, 1);
    sg->addWidget(GridByFrequencyRG, 2, 0);
    sg->addWidget(GridStepEdit2, 2, 1);
    v->addWidget(specified);
    auto* size = Named(new QGroupBox(" Grid size ", page), "gbPreferencesGrid");
    auto* gv = new QVBoxLayout(size);
    ShowGridCB = Named(new QCheckBox("Show grid in the workspace", size), "ShowGridCB");
    BoundedGridCB = Named(new QCheckBox("Limit grid to", size), "BoundedGridCB");
    gv->addWidget(ShowGridCB);
    gv->addWidget(BoundedGridCB);
    // The two size edits and their labels sit in a box of their own, so UpdateBoundedGridControls
    // can reach all of them as its children without touching the check box that governs them.
    gbPreferencesSubGrid = Named(new QGroupBox(size), "gbPreferencesSubGrid");
    auto* sub = new QFormLayout(gbPreferencesSubGrid);
    GridHeightEdit = Named(new QLineEdit(gbPreferencesSubGrid), "GridHeightEdit");
    GridWidthEdit = Named(new QLineEdit(gbPreferencesSubGrid), "GridWidthEdit");
    sub->addRow(Named(new QLabel("The distance along the vertical axis:"), "HeightLabel"), GridHeightEdit);
    sub->addRow(Named(new QLabel("The distance along the horizontal axis:"), "WidthLabel"), GridWidthEdit);
    gv->addWidget(gbPreferencesSubGrid);
    v->addWidget(size);
    v->addStretch(1);
  }
  // ---- 2D
  {
    QWidget* page = Tab(PreferencesPC, "TS2D", "2D", "05 2D");
    auto* v = new QVBoxLayout(page);
    auto* nudge = Named(new QGroupBox(" Nudge Step ", page), "NudgeGB");
    auto* nv = new QVBoxLayout(nudge);
    nv->addWidget(Named(new QLabel("The distance a selected line will move when you press an arrow key.", nudge),
                        "NudgeLabel"));
    NudgeEdit = Named(new QLineEdit(nudge), "NudgeEdit");
    nv->addWidget(NudgeEdit);
    v->addWidget(nudge);
    auto* snap = Named(new QGroupBox(" Rotation Snap Angle ", page), "RotationSnapAngleGB");
    auto* snv = new QVBoxLayout(snap);
    auto* snapLabel = Named(new QLabel("The angle a selected line will rotate when you rotate while holding the CTRL "
                                       "key, or pressing an arrow key.",
                                       snap),
                            "SnapAngleLabel");
    snapLabel->setWordWrap(true);
    snv->addWidget(snapLabel);
    SnapRotAngleEdit = Named(new QLineEdit(snap), "SnapRotAngleEdit");
    snv->addWidget(SnapRotAngleEdit);
    v->addWidget(snap);
    // These two buttons get no object name, which is why null is passed for both.
    v->addWidget(RadioPairBox(page, " Specify circles numerically by ", "CircleParameterRG", CircleRadius, "Radius",
                              nullptr, CircleDiameter, "Diameter", nullptr));
    ConvertArcToSplinesCB = Named(new QCheckBox("Convert arc(circle) to splines at scaling", page), "ConvertArcToSplinesCB");
    ConvertArcToSplinesCB->hide();
    v->addStretch(1);
  }
  // ---- Colors
  {
    QWidget* page = Tab(PreferencesPC, "ScreenTabSheet", "Colors", "06 Color of lines");
    auto* v = new QVBoxLayout(page);
    auto* editor = Named(new QGroupBox(" Editor ", page), "ColorsGB");
    auto* ev = new QGridLayout(editor);
    ev->addWidget(Named(new QLabel("Change color of the workspace background. ", editor), "PaperLabel"), 0, 0);
    PaperColorDigit = new TColorSwatch("PaperColorDigit", editor);
    ev->addWidget(PaperColorDigit, 0, 1);
    auto* paperChange = Named(new QPushButton("Change...", editor), "PaperColorChange");
    ev->addWidget(paperChange, 0, 2);
    ev->addWidget(Named(new QLabel("Change color of line selected with the mouse.", editor), "Label1"), 1, 0);
    SelectionColorPaintBox = new TColorSwatch("SelectionColorPaintBox", editor);
    ev->addWidget(SelectionColorPaintBox, 1, 1);
    auto* selectionChange = Named(new QPushButton("Change...", editor), "SelectionColorChange");
    ev->addWidget(selectionChange, 1, 2);
    ev->addWidget(Named(new QLabel("Use default color scheme.", editor), "DefaultColorsLabel"), 2, 0);
    auto* resetColours = Named(new QPushButton("Reset to Default", editor), "ResetToDefaultColorsBtn");
    ev->addWidget(resetColours, 2, 2);
    v->addWidget(editor);
    auto* lines = Named(new QGroupBox(" Lines ", page), "MachineColorsGB");
    auto* lv = new QGridLayout(lines);
    auto* fab = Named(new QGroupBox(" Fabrication machines ", lines), "FabMachinesGB");
    auto* fv = new QVBoxLayout(fab);
    MachineListBox = Named(new QListWidget(fab), "MachineListBox");
    fv->addWidget(MachineListBox);
    lv->addWidget(fab, 0, 0, 3, 1);
    lv->addWidget(Named(new QLabel("Change line color for selected machine.", lines), "machineColorLabel"), 0, 1);
    FabMachineColorPaintBox = new TColorSwatch("FabMachineColorPaintBox", lines);
    lv->addWidget(FabMachineColorPaintBox, 0, 2);
    auto* machineChange = Named(new QPushButton("Change...", lines), "MachineColorChange");
    lv->addWidget(machineChange, 0, 3);
    lv->addWidget(Named(new QLabel("Use default machine color scheme.", lines), "Label3"), 1, 1);
    auto* resetLines = Named(new QPushButton("Reset to Default", lines), "ResetToDefaultLineColors");
    lv->addWidget(resetLines, 1, 3);
    v->addWidget(lines);
    // The comma expression assigns the colour first and then returns true: this swatch always has
    // something to paint.
    PaperColorDigit->Colour = [this](TColorRef& c) { return c = FPaperColor, true; };
    SelectionColorPaintBox->Colour = [this](TColorRef& c) { return c = FSelectionColor, true; };
    // Unlike the other two swatches this one can be empty, when no machine is selected or the
    // preferences have no colour for its name.
    FabMachineColorPaintBox->Colour = [this](TColorRef& c) {
      bool found = false;
      c = SelectedMachineColour(found);
      return found;
    };
    // Makes the change handler for one of the two colour members. The inner lambda keeps a
    // reference to the member itself, which lives as long as the form, so the argument must never
    // be a local variable.
    const auto changeOf = [this](TColorRef& colour) {
      return [this, &colour] {
        // The chooser works on a copy, so a cancelled choice leaves the member as it was.
        // ChooseColour is looked up at the click, because it is assigned only later in the
        // constructor.
        TColorRef c = colour;
        if (!ChooseColour || !ChooseColour(c)) return;
        colour = c;
        RepaintSwatches();
        ApplyToPreferences();
      };
    };
    // One handler serves both the button and a double click on the swatch, so the two ways cannot
    // drift apart.
    const auto changePaper = changeOf(FPaperColor);
    const auto changeSelection = changeOf(FSelectionColor);
    connect(paperChange, &QPushButton::clicked, this, changePaper);
    PaperColorDigit->OnDoubleClick = changePaper;
    connect(selectionChange, &QPushButton::clicked, this, changeSelection);
    SelectionColorPaintBox->OnDoubleClick = changeSelection;
    connect(resetColours, &QPushButton::clicked, this, [this] { ResetToDefaultColorsBtnClick(); });
    // The machine swatch reads the current row when it paints, so a change of row needs no more
    // than a repaint.
    connect(MachineListBox, &QListWidget::currentRowChanged, this, [this] { RepaintSwatches(); });
    connect(machineChange, &QPushButton::clicked, this, [this] { MachineColorChangeClick(); });
    FabMachineColorPaintBox->OnDoubleClick = [this] { MachineColorChangeClick(); };
    connect(resetLines, &QPushButton::clicked, this, [this] { ResetToDefaultLineColorsClick(); });
  }
  // ---- Machines
  {
    QWidget* page = Tab(PreferencesPC, "MachinesTS", "Machines", "07 Machines");
    auto* v = new QVBoxLayout(page);
    auto* mill = Named(new QGroupBox(" Mill 3-Axis CNC ", page), "MillContolsGB");
    auto* mv = new QFormLayout(mill);
    DefaultChamferEdit = Named(new QLineEdit(mill), "DefaultChamferEdit");
    mv->addRow(Named(new QLabel("Default size for chamfers:"), "ChamferLabel"), DefaultChamferEdit);
    v->addWidget(mill);
    v->addStretch(1);
  }
  // ---- Pricing
  {
    QWidget* page = Tab(PreferencesPC, "PricingTS", "Pricing", "08 Pricing");
    auto* v = new QVBoxLayout(page);
    auto* method = Named(new QGroupBox(" Price File update method ", page), "PriceFileUpdateGB");
    auto* mv = new QVBoxLayout(method);
    DirectPriceFileUpdatingRB = Named(new QRadioButton("Direct (more convenient)", method), "DirectPriceFileUpdatingRB");
    mv->addWidget(DirectPriceFileUpdatingRB);
    mv->addWidget(Named(new QLabel("Use this to update price file in one command", method), "Label16"));
    InDirectPriceFileUpdatingRB =
        Named(new QRadioButton("Indirect (less convenient)", method), "InDirectPriceFileUpdatingRB");
    mv->addWidget(InDirectPriceFileUpdatingRB);
    mv->addWidget(Named(new QLabel("Use this to update price file from web page using browser.", method), "Label17"));
    v->addWidget(method);
    ProxyServerGB = Named(new QGroupBox(" HTTP proxy server ", page), "ProxyServerGB");
    auto* pv = new QGridLayout(ProxyServerGB);
    pv->addWidget(Named(new QLabel("Address:", ProxyServerGB), "Label6"), 0, 0);
    HTTPProxyEdit = Named(new QLineEdit(ProxyServerGB), "HTTPProxyEdit");
    pv->addWidget(HTTPProxyEdit, 0, 1);
    pv->addWidget(Named(new QLabel("Port:", ProxyServerGB), "Label7"), 0, 2);
    HTTPProxyPortEdit = Named(new QLineEdit(ProxyServerGB), "HTTPProxyPortEdit");
    HTTPProxyPortEdit->setMaximumWidth(60);
    pv->addWidget(HTTPProxyPortEdit, 0, 3);
    auto* import = Named(new QPushButton("Import Settings", ProxyServerGB), "ImportHttpProxySettingsButton");
    pv->addWidget(import, 1, 3);
    auto* note = Named(new QLabel("These settings are needed to update the price file. These settings are available "
                                  "from your network administrator, internet service provider, or you can copy these "
                                  "settings from your browser where they might be labeled Proxy, Proxy server, etc.",
                                  ProxyServerGB),
                       "Label14");
    note->setWordWrap(true);
    pv->addWidget(note, 2, 0, 1, 4);
    pv->addWidget(Named(new QLabel("Enter this value only if you have problems updating the price file.", ProxyServerGB),
                        "Label15"),
                  3, 0, 1, 4);
    v->addWidget(ProxyServerGB);
    v->addStretch(1);
    connect(import, &QPushButton::clicked, this, [this] { ImportHttpProxySettingsButtonClick(); });
    // Sets the box and every widget inside it, labels and the import button included, to the same
    // state.
    const auto proxyEnabled = [this](bool on) {
      ProxyServerGB->setEnabled(on);
      for (QWidget* child : ProxyServerGB->findChildren<QWidget*>()) child->setEnabled(on);
    };
    // Listening to one button of the pair is enough: the two exclude each other, so choosing
    // Indirect toggles Direct off and disables the proxy box.
    connect(DirectPriceFileUpdatingRB, &QRadioButton::toggled, this, proxyEnabled);
  }
  // ---- Ordering
  {
    QWidget* page = Tab(PreferencesPC, "OrderingTS", "Ordering", "09 Ordering");
    auto* v = new QVBoxLayout(page);
    auto* method = Named(new QGroupBox(" Ordering method ", page), "OrderingMethodGB");
    auto* mv = new QVBoxLayout(method);
    DirectRadioButton = Named(new QRadioButton("Direct (more convenient)", method), "DirectRadioButton");
    mv->addWidget(DirectRadioButton);
    mv->addWidget(Named(new QLabel("Use this to allow placing an order in one command.", method), "Label12"));
    IndirectRadioButton = Named(new QRadioButton("Indirect (less convenient)", method), "IndirectRadioButton");
    mv->addWidget(IndirectRadioButton);
    auto* indirect = Named(new QLabel("Use this if the Direct method does not work (due to a firewall or service "
                                      "provider limiitation etc.). After checking this option choose Order | Place "
                                      "Order for instructions.",
                                      method),
                           "Label13");
    indirect->setWordWrap(true);
    mv->addWidget(indirect);
    v->addWidget(method);
    auto* row = new QHBoxLayout;
    SMTPAdvancedBtn = Named(new QPushButton("Advanced", page), "SMTPAdvancedBtn");
    row->addWidget(SMTPAdvancedBtn);
    row->addWidget(Named(new QLabel("Click if you get errors sending orders and questions to Tessaline.", page),
                         "SMTPTipLabel"));
    v->addLayout(row);
    v->addStretch(1);
    connect(DirectRadioButton, &QRadioButton::toggled, SMTPAdvancedBtn, &QPushButton::setEnabled);
    // The mail settings are written to the preferences when that dialog is accepted, not when this
    // one is, so its result is not needed here.
    connect(SMTPAdvancedBtn, &QPushButton::clicked, this, [this] {
      if (ShowSmtpSettings) ShowSmtpSettings();
    });
  }
  // ---- Customize
  {
    QWidget* page = Tab(PreferencesPC, "CustomizeTS", "Customize", "10 Customize");
    auto* v = new QVBoxLayout(page);
    auto* group = Named(new QGroupBox(" Show these convenience features ", page), "CustomizeGB");
    auto* gv = new QVBoxLayout(group);
    FileMenuTBCB = Named(new QCheckBox("File menu toolbar buttons", group), "FileMenuTBCB");
    EditMenuTBCB = Named(new QCheckBox("Edit menu toolbar buttons", group), "EditMenuTBCB");
    LargeToolTipsCB = Named(new QCheckBox("Detailed tooltips for toolbar buttons", group), "LargeToolTipsCB");
    gv->addWidget(FileMenuTBCB);
    gv->addWidget(EditMenuTBCB);
    gv->addWidget(LargeToolTipsCB);
    v->addWidget(group);
    v->addStretch(1);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OkButton = Named(new QPushButton("OK", this), "OkButton");
  // Enter presses this button. In a line edit Enter first emits editingFinished, so the exit
  // handlers have taken the typed value by the time OkButtonClick runs.
  OkButton->setDefault(true);
  CancelButton = Named(new QPushButton("Cancel", this), "CancelButton");
  auto* help = Named(new QPushButton("&Help", this), "HelpBtn");
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(help);
  layout->addLayout(buttons);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

  // ---- the radio buttons' own groups
  const auto group = [this](QRadioButton* a, QRadioButton* b) {
    // A QButtonGroup is exclusive by default. Grouping each pair explicitly keeps the choice
    // within the pair even if the buttons are moved to other parents.
    auto* g = new QButtonGroup(this);
    g->addButton(a);
    g->addButton(b);
  };
  group(InchesRadioButton, MillimetersRadioButton);
  group(DegRadioButton, RadiansRadioButton);
  group(GridBySpacingRG, GridByFrequencyRG);
  group(CircleRadius, CircleDiameter);
  group(DirectPriceFileUpdatingRB, InDirectPriceFileUpdatingRB);
  group(DirectRadioButton, IndirectRadioButton);

  // ---- creation (the place comes at the first show, once the dialog has its size)
  RestorePropertiesActiveTab(PreferencesPC);
  (prefs.FLengthUnit == 0 ? MillimetersRadioButton : InchesRadioButton)->setChecked(true);
  (prefs.FAngleUnit == 0 ? DegRadioButton : RadiansRadioButton)->setChecked(true);
  // From here on the form works on its own copies. They must be loaded before the Refresh calls
  // below, which turn them into text.
  FGridStep = prefs.FGridStep;
  FGridHeight = prefs.FGridHeight;
  FGridWidth = prefs.FGridWidth;
  FNudge = prefs.FHorizontalNudge;
  FChamfer = prefs.FChamferDistance;
  FSnapAngle = prefs.FRotateSnapAngle;
  RefreshSnapAngleText();
  RefreshLengthTexts();
  FPaperColor = prefs.FPaperColor;
  FSelectionColor = prefs.FSelectionColor;
  // The names are sorted for display, so a row number says nothing about the position in
  // MachineColors(). Look a machine up by the text of its item, as SelectedMachineColour does.
  QStringList names;
  for (int i = 0; i < prefs.MachineColors().GetCount(); ++i) names << Q(prefs.MachineColors().GetItem(i).Name);
  names.sort();
  MachineListBox->addItems(names);
  // With a row selected from the start, the machine swatch has a colour to show and Change has
  // something to work on.
  if (!names.isEmpty()) MachineListBox->setCurrentRow(0);
  (prefs.FCircleParameter == 0 ? CircleRadius : CircleDiameter)->setChecked(true);
  (prefs.FGridSettingType == 0 ? GridBySpacingRG : GridByFrequencyRG)->setChecked(true);
  (prefs.FDirectSMTP ? DirectRadioButton : IndirectRadioButton)->setChecked(true);
  // The toggled signal cannot be relied on for the first state: Direct starts unchecked, so
  // choosing Indirect does not toggle it and the button would stay enabled. The proxy box below is
  // set for the same reason.
  SMTPAdvancedBtn->setEnabled(prefs.FDirectSMTP);
  (prefs.FDirectPriceFileUpdating ? DirectPriceFileUpdatingRB : InDirectPriceFileUpdatingRB)->setChecked(true);
  ProxyServerGB->setEnabled(prefs.FDirectPriceFileUpdating);
  // Has to come after the grid buttons are checked, since it enables the edit that belongs to the
  // checked one.
  UpdateGridModeControls();

  // Kept in a replaceable function, so the form's handlers do not depend on QColorDialog. The
  // contract is true for a choice, with the new colour stored, and false for a cancelled one, with
  // the argument unchanged.
  ChooseColour = [this](TColorRef& colour) {
    const QColor chosen = QColorDialog::getColor(ToQColor(colour), this);
    // getColor reports a cancelled dialog as an invalid colour.
    if (!chosen.isValid()) return false;
    colour = FromQColor(chosen);
    return true;
  };
  ShowSmtpSettings = [this] { return ShowSmtpSettingsDialog(*GlobalPreferences, this); };

  // ---- the live handlers
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           InchesRadioButton, MillimetersRadioButton, DegRadioButton, RadiansRadioButton, ShowGridCB, FileMenuTBCB,
           EditMenuTBCB})
    connect(b, &QAbstractButton::clicked, this, [this, b] { UnitClick(b); });
  connect(SignificantDigitsSpinEdit, &TCSpinEdit1::OnChange, this, [this] { UnitClick(SignificantDigitsSpinEdit); });
  // The clicked signal comes from the user and not from setChecked, so the values that Execute
  // loads into the controls do not run these handlers.
  connect(ShowUnitsCheckBox, &QCheckBox::clicked, this, [this] { UnitClick(ShowUnitsCheckBox); });
  // The size edits are enabled or disabled first; UnitClick then writes the settings and refreshes
  // the texts.
  connect(BoundedGridCB, &QCheckBox::clicked, this, [this] {
    UpdateBoundedGridControls();
    UnitClick(BoundedGridCB);
  });
  connect(GridBySpacingRG, &QRadioButton::clicked, this, [this] { UpdateGridModeControls(); });
  connect(GridByFrequencyRG, &QRadioButton::clicked, this, [this] { UpdateGridModeControls(); });
  connect(CircleRadius, &QRadioButton::clicked, this, [this] { ApplyIfShowing(); });
  connect(CircleDiameter, &QRadioButton::clicked, this, [this] { ApplyIfShowing(); });
  // This uses toggled, so the edit and its label follow changes made by code as well. Execute
  // still sets them once, since a box that keeps its state emits nothing.
  connect(AutosaveCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    AutosaveIntervalEdit->setEnabled(on);
    AutosaveLabel->setEnabled(on);
  });
  for (QLineEdit* edit : {GridStepEdit, GridStepEdit2, GridHeightEdit, GridWidthEdit, NudgeEdit}) {
    // textEdited is emitted for typing but not for setText, so the Refresh calls cannot start this
    // handler again. The texts are not refreshed here either, as that would rewrite the edit under
    // the user's cursor.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
      if (Showing() && edit->hasFocus()) {
        // The spacing and the nudge go into their working members at each keystroke, because
        // ApplyToPreferences takes these two from the members. The grid height and width need no
        // line here: it parses their texts itself.
        if (edit == GridStepEdit) FGridStep = ReadGridStep();
        if (edit == NudgeEdit) FNudge = ParseLengthInDialogUnit(NudgeEdit->text(), FNudge);
      }
      ApplyIfShowing();
    });
  }
  // editingFinished comes on Enter or when the edit loses focus. Only then is the text brought
  // into its normal form, or put back if it could not be read.
  connect(GridStepEdit, &QLineEdit::editingFinished, this, [this] { GridStepEditExit(GridStepEdit); });
  connect(GridStepEdit2, &QLineEdit::editingFinished, this, [this] { GridStepEditExit(GridStepEdit2); });
  connect(GridHeightEdit, &QLineEdit::editingFinished, this, [this] { LengthEditExit(GridHeightEdit, FGridHeight); });
  connect(GridWidthEdit, &QLineEdit::editingFinished, this, [this] { LengthEditExit(GridWidthEdit, FGridWidth); });
  connect(NudgeEdit, &QLineEdit::editingFinished, this, [this] { LengthEditExit(NudgeEdit, FNudge); });
  connect(DefaultChamferEdit, &QLineEdit::editingFinished, this, [this] { LengthEditExit(DefaultChamferEdit, FChamfer); });
  connect(SnapRotAngleEdit, &QLineEdit::editingFinished, this, [this] { SnapRotAngleEditExit(); });
}

// The placement is restored at the first show only; a later show keeps the position the window has
// by then.
void TPropertiesForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FPlaced) return;
  // Centred by its laid-out size, not the size it had while being built.
  RestoreFormPlacement(kDlgPositionsKey, this, true);
  // Also tells the destructor that there is a real placement to save.
  FPlaced = true;
}

// The active tab is saved however the dialog ended. The placement is saved only if the form was
// ever shown, otherwise a meaningless position would replace the stored one.
TPropertiesForm::~TPropertiesForm() {
  SavePropertiesActiveTab(PreferencesPC);
  if (FPlaced) SaveFormPlacement(kDlgPositionsKey, this);
  // The registered pointer is cleared only if it is this form's own, so controls registered by
  // another form stay in place. Left as it was, it would outlive the object that FControls owns.
  if (FControls && PreferencesDialogControls() == FControls.get()) SetPreferencesDialogControls(nullptr);
}

// FExecuting covers the time inside exec() when the window is not visible, such as just before it
// appears. Outside both states ApplyToPreferences writes nothing.
bool TPropertiesForm::Showing() const { return isVisible() || FExecuting; }

// Returns the dialog code. The steps before exec() depend on their order: the controls are
// registered, the options fill them, and only then are the dependent edits enabled or disabled to
// match.
int TPropertiesForm::Execute() {
  FControls = std::make_unique<QtOptionControls>(this);
  SetPreferencesDialogControls(FControls.get());
  CPreferences& prefs = *GlobalPreferences;
  for (int i = 0; i < prefs.GetOptionCount(); ++i) prefs.GetOption(i)->WriteToControl();
  AutosaveIntervalEdit->setEnabled(AutosaveCheckBox->isChecked());
  AutosaveLabel->setEnabled(AutosaveCheckBox->isChecked());
  UpdateBoundedGridControls();
  // The backup must be taken before exec(), as the first click in the dialog may already change
  // the preferences.
  FBackup->Assign(prefs);
  UpdateGridModeControls();
  // Set only after the controls are filled, so that loading them cannot write anything back.
  FExecuting = true;
  const int result = exec();
  FExecuting = false;
  // Cancel, Escape and the window's close box all end here. The preferences may have been changed
  // many times by now, so they are assigned back from the backup and the display settings are
  // applied again.
  if (result != QDialog::Accepted) {
    prefs.Assign(*FBackup);
    prefs.ApplyDisplaySettings();
  }
  // FControls itself lives on until the form is destroyed or runs again; only the registration
  // ends here.
  SetPreferencesDialogControls(nullptr);
  return result;
}

void TPropertiesForm::ApplyIfShowing() {
  if (Showing()) ApplyToPreferences();
}

// Copies the state of the whole dialog into GlobalPreferences and makes the program use it. It is
// run for single clicks and keystrokes as well as for OK, so it must be able to cope with
// half-typed texts: these give the working value instead.
void TPropertiesForm::ApplyToPreferences() {
  if (!Showing()) return;
  CPreferences& prefs = *GlobalPreferences;
  prefs.FGridStep = FGridStep;
  // The limit is applied after conversion to millimetres. In inches, 100 parses to 2540 and is
  // stored as 2000; an empty text leaves the working height.
  prefs.FGridHeight = std::min(ParseLengthInDialogUnit(GridHeightEdit->text(), FGridHeight), kMaxGridSize);
  prefs.FGridWidth = std::min(ParseLengthInDialogUnit(GridWidthEdit->text(), FGridWidth), kMaxGridSize);
  // The dialog has one nudge edit, so both directions get the same step.
  prefs.FHorizontalNudge = prefs.FVerticalNudge = FNudge;
  prefs.FRotateSnapAngle = ParseAngleInDialogUnit(SnapRotAngleEdit->text(), FSnapAngle);
  prefs.FChamferDistance = ParseLengthInDialogUnit(DefaultChamferEdit->text(), FChamfer);
  prefs.FPaperColor = FPaperColor;
  prefs.FSelectionColor = FSelectionColor;
  prefs.FAngleUnit = DegRadioButton->isChecked() ? 0 : 1;
  prefs.FLengthUnit = InchesRadioButton->isChecked() ? 1 : 0;
  prefs.FCircleParameter = CircleRadius->isChecked() ? 0 : 1;
  prefs.FGridSettingType = GridBySpacingRG->isChecked() ? 0 : 1;
  // The remaining settings are options that read their own controls. They come before
  // ApplyDisplaySettings so that it sees the new values of all of them.
  for (int i = 0; i < prefs.GetOptionCount(); ++i) prefs.GetOption(i)->ReadFromControl();
  prefs.FDirectSMTP = DirectRadioButton->isChecked();
  prefs.FDirectPriceFileUpdating = DirectPriceFileUpdatingRB->isChecked();
  prefs.ApplyDisplaySettings();
  // The manager may not exist, hence the test. It comes last, when the preferences are complete.
  if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->ApplyPreferences();
}

// The unit comes from the radio button and not from the preferences. The result is in millimetres,
// or the fallback if the text is not a positive number.
double TPropertiesForm::ParseLengthInDialogUnit(const QString& text, double fallback) const {
  return ParsePositive(ParseLengthText, text, MillimetersRadioButton->isChecked() ? 0 : 1, fallback);
}

// The same for angles, with the Degrees button deciding the unit.
double TPropertiesForm::ParseAngleInDialogUnit(const QString& text, double fallback) const {
  return ParsePositive(ParseAngleText, text, DegRadioButton->isChecked() ? 0 : 1, fallback);
}

// Gives the text for one of the two grid edits, which show the same FGridStep: as a distance, or
// with points set as the number of points in one millimetre or inch.
AnsiString TPropertiesForm::GetGridStepText(bool points) const {
  if (!points) return FormatLengthInDisplayUnitsDefault(FGridStep);
  // Keeps the division below away from zero; written this way the test catches a NaN too.
  if (!(FGridStep > 0)) return "1";
  // A step of 0.5 mm gives 2 points per mm. In inches a step of 6.35 mm is 0.25 in, which gives 4
  // points per inch.
  const double perUnit = GlobalPreferences->FLengthUnit == 0 ? 1.0 / FGridStep : 1.0 / (FGridStep / 25.4);
  // Rounding to six decimals hides the tail of the division: a step of 3 mm reads 0.333333.
  return FormatGeneral(RoundTo(perUnit, 6));
}

// Reads the step in millimetres from the edit of the checked grid mode; the text of the other edit
// is ignored.
double TPropertiesForm::ReadGridStep() const {
  if (GridBySpacingRG->isChecked()) return ParseLengthInDialogUnit(GridStepEdit->text(), FGridStep);
  // Plain decimal text in the user's or the C form; a text that is no number leaves the step as
  // it is, and 0 or below gives one point per unit.
  const QString text = GridStepEdit2->text().trimmed();
  // The user's locale is tried first and the C form second. Where the decimal sign is a comma, 2,5
  // is taken by the first attempt, and 2.5 gets a second chance if the first refuses it.
  bool ok = false;
  double n = QLocale().toDouble(text, &ok);
  if (!ok) n = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(n)) return FGridStep;
  // One point per unit means a step of 1 mm, or of 25.4 mm when the unit is inches.
  if (!(n > 0)) n = 1;
  // The reverse of GetGridStepText, using the same unit from the preferences: 4 points per inch
  // give 0.25 in, which is 6.35 mm.
  return GlobalPreferences->FLengthUnit == 0 ? 1.0 / n : 1.0 / n * 25.4;
}

// Rewrites all the length edits from the working members. Anything typed but not yet taken into a
// member is lost, so the exit handlers parse their edit before they call this. setText also clears
// the modified marks.
void TPropertiesForm::RefreshLengthTexts() {
  GridStepEdit->setText(Q(GetGridStepText(false)));
  GridStepEdit2->setText(Q(GetGridStepText(true)));
  GridHeightEdit->setText(Q(FormatLengthInDisplayUnitsDefault(FGridHeight)));
  GridWidthEdit->setText(Q(FormatLengthInDisplayUnitsDefault(FGridWidth)));
  NudgeEdit->setText(Q(FormatLengthInDisplayUnitsDefault(FNudge)));
  DefaultChamferEdit->setText(Q(FormatLengthInDisplayUnitsDefault(FChamfer)));
}

void TPropertiesForm::RefreshSnapAngleText() { SnapRotAngleEdit->setText(Q(FormatAngleInCurrentUnits(FSnapAngle))); }

// Brings the grid edits in line with the chosen mode and the length unit. The unit is read from
// the preferences, so after a change of unit they have to be updated first, as UnitClick does.
void TPropertiesForm::UpdateGridModeControls() {
  if (GridByFrequencyRG->isChecked())
    GridByFrequencyRG->setText(GlobalPreferences->FLengthUnit == 0 ? "Number of grid points per mm:"
                                                                   : "Number of grid points per inch:");
  // Only the edit of the chosen mode can be typed in, which matches ReadGridStep reading only that
  // one.
  GridStepEdit->setEnabled(GridBySpacingRG->isChecked());
  GridStepEdit2->setEnabled(GridByFrequencyRG->isChecked());
  // Both edits show the one FGridStep, so switching the mode does not change the grid, only the
  // way it is entered.
  RefreshLengthTexts();
}

// The children are set one by one, so the labels are greyed together with the edits.
void TPropertiesForm::UpdateBoundedGridControls() {
  for (QWidget* child : gbPreferencesSubGrid->findChildren<QWidget*>()) child->setEnabled(BoundedGridCB->isChecked());
}

// The settings are applied first, so that the texts are then built with the new unit and number of
// decimals. A step of 2.54 mm reads 0.393701 points per mm, and after a click on Inches 10 points
// per inch.
void TPropertiesForm::UnitClick(QObject* sender) {
  ApplyIfShowing();
  RefreshLengthTexts();
  RefreshSnapAngleText();
  if (sender == InchesRadioButton || sender == MillimetersRadioButton) UpdateGridModeControls();
}

// Serves both grid edits. It changes the working step, and the preferences follow at the next
// ApplyToPreferences. A text that could not be read is replaced by the old step in the refresh.
void TPropertiesForm::GridStepEditExit(QLineEdit* edit) {
  if (!TakeModified(edit)) return;
  FGridStep = ReadGridStep();
  RefreshLengthTexts();
}

// The reference is to the form's own member for this edit, so the caller must pair the two
// correctly. The old value is also the fallback, which makes an unreadable text return to what was
// there before.
void TPropertiesForm::LengthEditExit(QLineEdit* edit, double& working) {
  if (!TakeModified(edit)) return;
  working = ParseLengthInDialogUnit(edit->text(), working);
  // The grid's limits hold for the working value too, so the edit shows what is stored.
  if (edit == GridHeightEdit || edit == GridWidthEdit) working = std::min(working, kMaxGridSize);
  RefreshLengthTexts();
}

// The angle has its own refresh, so leaving this edit does not rewrite the length texts.
void TPropertiesForm::SnapRotAngleEditExit() {
  if (!TakeModified(SnapRotAngleEdit)) return;
  FSnapAngle = ParseAngleInDialogUnit(SnapRotAngleEdit->text(), FSnapAngle);
  RefreshSnapAngleText();
}

// update() only schedules the painting; each swatch then asks for its colour again, so the members
// or preferences must be changed by the time control returns to the event loop.
void TPropertiesForm::RepaintSwatches() {
  PaperColorDigit->update();
  SelectionColorPaintBox->update();
  FabMachineColorPaintBox->update();
}

// The flag is needed because 0 is a real colour, black, and cannot also stand for no colour. The
// name is checked with HasColor before GetColor is asked for it.
TColorRef TPropertiesForm::SelectedMachineColour(bool& found) const {
  found = false;
  const QListWidgetItem* item = MachineListBox->currentItem();
  if (item == nullptr) return 0;
  const AnsiString name = item->text().toStdString();
  if (!GlobalPreferences->MachineColors().HasColor(name)) return 0;
  found = true;
  return GlobalPreferences->MachineColors().GetColor(name);
}

// 16777215 is 0xFFFFFF, white, for the background; 255 fills only the red byte, so the selection
// becomes pure red. The machine colours are left alone.
void TPropertiesForm::ResetToDefaultColorsBtnClick() {
  FPaperColor = 16777215;
  FSelectionColor = 255;
  RepaintSwatches();
  ApplyToPreferences();
}

// Machine colours have no working copy in the form: the new one goes straight into the
// preferences, under the machine's name.
void TPropertiesForm::MachineColorChangeClick() {
  bool found = false;
  TColorRef colour = SelectedMachineColour(found);
  // The tests run from left to right, so the chooser opens only when a machine with a colour is
  // selected. It changes the local copy, and a cancelled choice stores nothing.
  if (!found || !ChooseColour || !ChooseColour(colour)) return;
  GlobalPreferences->MachineColors().SetColor(MachineListBox->currentItem()->text().toStdString(), colour);
  RepaintSwatches();
  ApplyToPreferences();
}

// Resets the colours of all machines, not just the selected one, and does so directly in the
// preferences.
void TPropertiesForm::ResetToDefaultLineColorsClick() {
  GlobalPreferences->MachineColors().ResetToDefaults();
  RepaintSwatches();
}

void TPropertiesForm::ImportHttpProxySettingsButtonClick() {
  const char* setting = std::getenv("http_proxy");
  // The lower-case name wins, and an empty value counts as not set.
  if (setting == nullptr || *setting == '\0') setting = std::getenv("HTTP_PROXY");
  if (setting == nullptr) return;
  QString text = QString::fromLocal8Bit(setting).trimmed();
  const int scheme = text.indexOf("://");
  if (scheme >= 0) text = text.mid(scheme + 3);
  // The scheme has to be gone by now, or its own slashes would end the text here.
  const int slash = text.indexOf('/');
  if (slash >= 0) text = text.left(slash);
  // A login in the address is not a proxy setting of ours: it is never copied.
  const int at = text.lastIndexOf('@');
  if (at >= 0) text = text.mid(at + 1);
  const int colon = text.lastIndexOf(':');
  // Covers both a missing colon (-1) and a missing host (0). Both edits are then left alone, so a
  // host is never imported without its port part.
  if (colon <= 0) return;
  HTTPProxyEdit->setText(text.left(colon));
  HTTPProxyPortEdit->setText(text.mid(colon + 1).left(255));
}

// Save is called only on this path. The values are applied before it, so it stores what the dialog
// shows, and accept() makes Execute keep them rather than assign the backup.
void TPropertiesForm::OkButtonClick() {
  ApplyToPreferences();
  GlobalPreferences->Save();
  accept();
}

// Opens the topic of the tab in front; with no current page the topic is empty.
void TPropertiesForm::HelpBtnClick() {
  QWidget* page = PreferencesPC->currentWidget();
  const QString topic = page != nullptr ? page->property("helpTopic").toString() : QString();
  ShowHelpTopic(kPreferencesHelpFolder, topic.toStdString());
}

// F1 is handled here and goes no further. Other keys must reach QDialog, which gives Enter and
// Escape their meaning.
void TPropertiesForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The help is closed before the dialog. QDialog's handler then rejects the dialog, so closing the
// window undoes the changes just as Cancel does.
void TPropertiesForm::closeEvent(QCloseEvent* event) {
  CloseAllHelp();
  QDialog::closeEvent(event);
}

// The form lives only for this call. Its destructor saves the tab and the placement on return,
// after Execute has already settled whether the changes stay.
bool RunPreferencesDialog(QWidget* owner) {
  TPropertiesForm form(owner);
  return form.Execute() == QDialog::Accepted;
}

// ---------------------------------------------------------------- SMTP settings

bool ShowSmtpSettingsDialog(CPreferences& preferences, QWidget* owner) {
  // All the widgets below are children of this local dialog and go with it. The preferences are
  // read to fill them and are not written until the dialog has been accepted.
  QDialog dialog(owner);
  dialog.setObjectName("ZOVDialogsForm");
  dialog.setWindowTitle("Outgoing SMTP server");
  auto* form = new QFormLayout(&dialog);
  auto* address = Named(new QLineEdit(Q(preferences.FSMTPAddress), &dialog), "SMTPAddressEdit");
  auto* port = Named(new QLineEdit(QString::number(preferences.FSMTPPort), &dialog), "SMTPPortEdit");
  auto* authentication = Named(new QCheckBox("My server requires authentication", &dialog), "SMTPAuthenticationCB");
  authentication->setChecked(preferences.FNeedSMTPAuthentication);
  auto* login = Named(new QLineEdit(Q(preferences.FSMTPLogin), &dialog), "SMTPLoginEdit");
  auto* password = Named(new QLineEdit(Q(preferences.FSMTPPassword), &dialog), "SMTPPasswordEdit");
  // The password is never shown; the preferences store it scrambled.
  password->setEchoMode(QLineEdit::Password);
  form->addRow("Outgoing mail (SMTP) server:", address);
  form->addRow("Port:", port);
  form->addRow(authentication);
  form->addRow("Login:", login);
  form->addRow("Password:", password);
  // The pointers are captured by value, because the lambda is copied into the connection below.
  const auto enable = [login, password](bool on) {
    login->setEnabled(on);
    password->setEnabled(on);
  };
  // toggled is emitted only on a change, so the first state has to be set by hand.
  enable(authentication->isChecked());
  QObject::connect(authentication, &QCheckBox::toggled, &dialog, enable);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A cancelled dialog returns before the first assignment, so the settings are changed together
  // or not at all.
  if (dialog.exec() != QDialog::Accepted) return false;
  preferences.FSMTPAddress = address->text().trimmed().toStdString();
  bool ok = false;
  const int portNumber = port->text().trimmed().toInt(&ok);
  // A text that is no whole number, an empty one included, gives 25, the standard SMTP port.
  preferences.FSMTPPort = ok ? portNumber : 25;
  preferences.FNeedSMTPAuthentication = authentication->isChecked();
  // With authentication off the stored login and password are kept, so they are there again when
  // it is switched back on. They are not trimmed as the address is, since spaces may belong to
  // them.
  if (authentication->isChecked()) {
    preferences.FSMTPLogin = login->text().toStdString();
    preferences.FSMTPPassword = password->text().toStdString();
  }
  return true;
}

/*
 * Builds two pages of the job settings and moves values between their widgets and the job. LoadJS
 * copies the job into the widgets, the edits wait there, and SaveJS writes them back. The first
 * page also shows option boxes that belong to the job's items, so saving, discarding and
 * destroying the page each go through Apply on the decorative group. The second page holds one
 * chosen source with a detail text, and saving it writes both to the job and then to the registry.
 */
#include "ordering/ui/js_general_pages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell_services.h"
#include "foundation/help_topics.h"
#include "foundation/registry_manager.h"
#include "jobs/job.h"
#include "jobs/job_slots.h"
#include "jobs/part.h"
#include "jobs/ui/decorative_group_box.h"
#include "jobs/vellworks.h"

namespace {

// Both conversions go through UTF-8, so UTF-8 text from the job survives the trip into an edit box
// and back.
QString Q(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString A(const QString& text) { return text.toStdString(); }

struct TSourceOfSalePrompt {
  int ID;
  const char* Prompt;
};
// Entries are found by ID, not by position, so their order here is free. The IDs must match the
// row numbers of the source list, because the row ChosenSource returns is used as the ID.
constexpr TSourceOfSalePrompt SOSDetailPrompts[] = {
    {0, "Search keyword(s):"}, {1, "Search keyword(s):"},          {2, "Site address:"},
    {3, "Magazine name:"},     {4, "Magazine name:"},              {5, "Code number near address:"},
    {6, ""},                   {7, "Name:"},                       {8, "Description:"},
};

QGroupBox* Group(const char* name, const char* title, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  group->setObjectName(name);
  return group;
}

}  // namespace

// Searches from the front and returns the first match. The result points at a string literal, so
// the caller never frees it but must test it for null before reading it.
const char* SourceOfSaleDetailPrompt(int id) {
  for (const TSourceOfSalePrompt& entry : SOSDetailPrompts)
    if (entry.ID == id) return entry.Prompt;
  return nullptr;
}

// ---------------------------------------------------------------- General

TJS_GeneralInfo_Panel::TJS_GeneralInfo_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_GeneralInfo_Panel");
  GeneralInfoPanel = new QWidget(this);
  GeneralInfoPanel->setObjectName("GeneralInfoPanel");
  auto* layout = new QVBoxLayout(GeneralInfoPanel);

  QuantityGroup = Group("QuantityGroup", " Quantity of parts ", GeneralInfoPanel);
  auto* quantityRow = new QHBoxLayout(QuantityGroup);
  QuantityLabel = new QLabel(QuantityGroup);
  QuantityLabel->setObjectName("QuantityLabel");
  QuantityLabel->setForegroundRole(QPalette::Highlight);
  quantityRow->addWidget(QuantityLabel);
  quantityRow->addWidget(new QLabel("To change choose Job | Price.", QuantityGroup));
  quantityRow->addStretch();
  layout->addWidget(QuantityGroup);

  // The decorative options sit at fixed places below the explanation, as the job's items lay
  // them out; the group grows to fit them.
  DecorativeGroup = new TDecorativeGroupBox(GeneralInfoPanel);
  DecorativeGroup->setObjectName("DecorativeGroup");
  DecorativeGroup->setTitle(" Decorative ");
  auto* explain = new QLabel("Use these options when appearance is important.", DecorativeGroup);
  explain->setObjectName("ExplainLabel");
  ExplainBtn = new QPushButton("&Help...", DecorativeGroup);
  ExplainBtn->setObjectName("ExplainBtn");
  DecorativeGroup->SetExplanation(explain, ExplainBtn);
  connect(ExplainBtn, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpCreatingPartsChapter, "07 Decorative"); });
  // Changes raised while the page is loading come from filling it, not from the user, so they are
  // not reported.
  connect(DecorativeGroup, &TDecorativeGroupBox::Changed, this, [this] {
    if (!Loading()) ControlChanged(DecorativeGroup);
  });
  layout->addWidget(DecorativeGroup);

  DescriptionGroup = Group("DescriptionGroup", " Part description ", GeneralInfoPanel);
  auto* description = new QGridLayout(DescriptionGroup);
  FunctionOfPartEdit = new QLineEdit(DescriptionGroup);
  FunctionOfPartEdit->setObjectName("FunctionOfPartEdit");
  SetTag(FunctionOfPartEdit, 1);
  PartUsedInEdit = new QLineEdit(DescriptionGroup);
  PartUsedInEdit->setObjectName("PartUsedInEdit");
  SetTag(PartUsedInEdit, 1);
  description->addWidget(new QLabel("Function:", DescriptionGroup), 0, 0);
  description->addWidget(FunctionOfPartEdit, 0, 1);
  description->addWidget(new QLabel("e.g. front panel, support bracket", DescriptionGroup), 0, 2);
  description->addWidget(new QLabel("Used in:", DescriptionGroup), 1, 0);
  description->addWidget(PartUsedInEdit, 1, 1);
  description->addWidget(new QLabel("e.g. electronic enclosure, bicycle seat", DescriptionGroup), 1, 2);
  FOPDescLabel = new QLabel(DescriptionGroup);
  FOPDescLabel->setObjectName("FOPDescLabel");
  FOPDescLabel->setWordWrap(true);
  description->addWidget(FOPDescLabel, 2, 0, 1, 3);
  layout->addWidget(DescriptionGroup);

  SubstitutionGroup = Group("SubstitutionGroup", " Allow machine substitution ", GeneralInfoPanel);
  auto* substitution = new QHBoxLayout(SubstitutionGroup);
  AllowSubsitutionCB = new QCheckBox(SubstitutionGroup);
  AllowSubsitutionCB->setObjectName("AllowSubsitutionCB");
  memoGeneralAllowMachine = new QPlainTextEdit(SubstitutionGroup);
  memoGeneralAllowMachine->setObjectName("memoGeneralAllowMachine");
  memoGeneralAllowMachine->setReadOnly(true);
  memoGeneralAllowMachine->setMaximumHeight(96);
  substitution->addWidget(AllowSubsitutionCB, 0, Qt::AlignTop);
  substitution->addWidget(memoGeneralAllowMachine);
  layout->addWidget(SubstitutionGroup);
  layout->addStretch();

  SetContentPanel(GeneralInfoPanel);
}

// The guard skips Apply when the context or its job is null, since the boxes go back to items of
// that job.
TJS_GeneralInfo_Panel::~TJS_GeneralInfo_Panel() {
  // Boxes still out go back to the job's items unread, so no item keeps a dead box.
  if (FContext != nullptr && FContext->Job != nullptr) DecorativeGroup->Apply(false);
  CloseAllHelp();
}

// Fills the page from the job, the decorative options last through RefreshJS. Substitution can be
// changed only while the part has no run-and-tool machines: with a count of 1 the group and
// everything inside it is greyed, yet the tick stays readable and SaveJS still stores it.
void TJS_GeneralInfo_Panel::LoadJS() {
  CJob& job = Job();
  QuantityLabel->setText(QString::number(job.GetQuantity()));
  FunctionOfPartEdit->setText(Q(job.FFunctionOfPart));
  PartUsedInEdit->setText(Q(job.FPartUsedIn));
  AllowSubsitutionCB->setChecked(job.IsMachineSubstitutionAllowed());
  FOPDescLabel->setText(kFunctionOfPartDescText);
  const bool enabled = job.GetPart()->GetRunAndToolMachinesCount() == 0;
  SubstitutionGroup->setEnabled(enabled);
  for (QWidget* child : SubstitutionGroup->findChildren<QWidget*>()) child->setEnabled(enabled);
  memoGeneralAllowMachine->setPlainText(kAllowMachineSubstitutionText);
  memoGeneralAllowMachine->moveCursor(QTextCursor::Start);
  RefreshJS();
}

// Shows only the decorative options anew, so text already typed into the description boxes is
// kept.
void TJS_GeneralInfo_Panel::RefreshJS() { DecorativeGroup->ShowJob(Job()); }

void TJS_GeneralInfo_Panel::SaveJS() {
  CJob& job = Job();
  job.FFunctionOfPart = A(FunctionOfPartEdit->text());
  job.FPartUsedIn = A(PartUsedInEdit->text());
  job.FAllowMachineSubstitution = AllowSubsitutionCB->isChecked();
  DecorativeGroup->Apply(true);
}

// Only the decorative boxes need handing back; the other widgets have not touched the job and are
// overwritten by the next LoadJS.
void TJS_GeneralInfo_Panel::DiscardJS() { DecorativeGroup->Apply(false); }

// ---------------------------------------------------------------- Special

TJS_Special_Panel::TJS_Special_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Special_Panel");
  ShipSpecialPanel = new QWidget(this);
  ShipSpecialPanel->setObjectName("ShipSpecialPanel");
  auto* layout = new QVBoxLayout(ShipSpecialPanel);
  QGroupBox* group = Group("SOSGroup", " How did you find us? ", ShipSpecialPanel);
  auto* row = new QHBoxLayout(group);
  SOSLB = new QListWidget(group);
  SOSLB->setObjectName("SOSLB");
  // The order of kSourcesOfSale fixes the stored IDs: the first name is row 0 and is saved as 0.
  // Inserting a name in the middle would change what the IDs already saved mean.
  for (const char* name : kSourcesOfSale) SOSLB->addItem(name);
  // The answer is the selected source: the current row alone (which focusing the list sets
  // without selecting it) is no answer.
  connect(SOSLB, &QListWidget::itemSelectionChanged, this, [this] { SOSLBClick(); });
  row->addWidget(SOSLB);
  auto* detail = new QVBoxLayout;
  SOSFirstLabel = new QLabel(group);
  SOSFirstLabel->setObjectName("SOSFirstLabel");
  SOSFirstEdit = new QLineEdit(group);
  SOSFirstEdit->setObjectName("SOSFirstEdit");
  SetTag(SOSFirstEdit, 1);
  detail->addWidget(SOSFirstLabel);
  detail->addWidget(SOSFirstEdit);
  detail->addStretch();
  row->addLayout(detail);
  layout->addWidget(group);
  layout->addStretch();
  SetContentPanel(ShipSpecialPanel);
}

int TJS_Special_Panel::ChosenSource() const {
  const QList<QListWidgetItem*> selected = SOSLB->selectedItems();
  return selected.size() == 1 ? SOSLB->row(selected.front()) : -1;
}

// Changes only the label and the visibility of the detail box, never its text. With no source
// chosen, or no prompt for it, both stay as they are; an empty prompt hides the box.
void TJS_Special_Panel::UpdateSourceDetail() {
  const int id = ChosenSource();
  if (id < 0) return;
  const char* prompt = SourceOfSaleDetailPrompt(id);
  if (prompt == nullptr) return;
  SOSFirstLabel->setText(prompt);
  SOSFirstEdit->setVisible(*prompt != '\0');
}

void TJS_Special_Panel::LoadJS() {
  TJobSettingsInfo& info = Job().GetJobSettingsInfo();
  int id = info.CustomerSOSID;
  // The page may still show the choice of an earlier load, so both the selection and the current
  // row are cleared before the job's answer is applied.
  SOSLB->clearSelection();
  SOSLB->setCurrentRow(-1);
  SOSFirstEdit->setText(Q(info.SourceOfSaleDetail));
  if (id == sosNotGiven) {
    // Not answered yet: no source shows as chosen (a chosen-looking first entry would read as
    // answered while Place Order still asks how the customer found us), and no detail is asked.
    SOSFirstLabel->clear();
    SOSFirstEdit->hide();
    return;
  }
  // An ID outside the known range is shown as row 2, and since SaveJS stores the selected row,
  // applying the page then stores 2 in the job.
  if (id < 0 || id >= sosEnd) id = 2;
  // Setting the current row also selects it, which is what ChosenSource looks at. The detail is
  // updated by a direct call because SOSLBClick returns early while the page loads.
  SOSLB->setCurrentRow(id);
  UpdateSourceDetail();
}

void TJS_Special_Panel::SOSLBClick() {
  if (Loading()) return;
  SetPageModified(true, false);
  UpdateSourceDetail();
}

void TJS_Special_Panel::SaveJS() {
  UpdateSourceDetail();
  const int id = ChosenSource();
  // Without an answer neither the job nor the registry is written, so an unanswered job stays
  // unanswered and the remembered default survives.
  if (id < 0) return;
  TJobSettingsInfo& info = Job().GetJobSettingsInfo();
  info.CustomerSOSID = static_cast<std::int8_t>(id);
  info.SourceOfSaleDetail = A(SOSFirstEdit->text());
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteInteger(kSourceOfSaleIDSetting, id);
  settings.WriteString(kSourceOfSaleNameSetting, info.SourceOfSaleDetail);
  // GetSourceOfSaleText is asked of the job's info, so it has to come after the new ID and detail
  // are stored there.
  settings.WriteString(kSourceOfSaleMessageSetting, info.GetSourceOfSaleText());
}

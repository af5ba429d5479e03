/*
 * Lays out a dialog with one read-only text box and a Close button, and fills the box with how a
 * zone's idle and working times come about. The opener calls ShowZoneTiming before showing the
 * dialog. The zone writes each explanation into a character buffer and returns the matching
 * seconds, and the text is then split into lines and followed by the total in hours. The global
 * pointer to the window is cleared by the destructor, so an opener can tell that the window is
 * gone.
 */
#include "millops/ui/mill_operations_timing_form.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/ui/work_area_fit.h"
#include "millops/treatment_zone.h"

TMillOperationsTimingForm* MillOperationsTimingForm = nullptr;

namespace {

// The explanation buffer each time text is written into.
constexpr std::uint16_t kTimingBufferSize = 2048;

}  // namespace

// Cuts at each line feed and consumes the text as it goes: "a\n\nb\n" gives "a", "" and "b". Empty
// text gives an empty list.
QStringList SplitTimingLines(const std::string& text) {
  QStringList lines;
  std::string rest = text;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    if (feed == std::string::npos) {
      lines << QString::fromStdString(rest);
      break;
    }
    lines << QString::fromStdString(rest.substr(0, feed));
    rest.erase(0, feed + 1);
  }
  return lines;
}

TMillOperationsTimingForm::TMillOperationsTimingForm(QWidget* owner) : QDialog(owner) {
  setObjectName("MillOperationsTimingForm");
  setWindowTitle("Mill operation detailed timing");
  resize(707, 291);
  auto* layout = new QVBoxLayout(this);
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The memo reads in a plain sans face of 15 pixels, in the highlight colour on the button face.
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(15);
  Memo->setFont(font);
  QPalette palette = Memo->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  palette.setColor(QPalette::Text, palette.color(QPalette::Highlight));
  Memo->setPalette(palette);
  layout->addWidget(Memo, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  CloseBtn = new QPushButton("Close", this);
  CloseBtn->setObjectName("CloseBtn");
  buttons->addWidget(CloseBtn);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // Esc closes through the dialog's reject, as the Cancel button does.
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  FitControlToWorkArea(this);
}

TMillOperationsTimingForm::~TMillOperationsTimingForm() {
  // Only the registered window clears the pointer; destroying another instance leaves it alone.
  if (MillOperationsTimingForm == this) MillOperationsTimingForm = nullptr;
}

void TMillOperationsTimingForm::ShowZoneTiming(CBaseTreatmentZone* zone) {
  Memo->clear();
  if (zone == nullptr) return;
  // One character more than the size told to the zone, so a zero stays behind a text that fills
  // the whole size.
  std::vector<char> buffer(kTimingBufferSize + 1, '\0');
  const double idle = zone->GetSlewTimeText(buffer.data(), kTimingBufferSize);
  std::string text = buffer.data();
  // Wiped between the two calls, so that nothing of the slew text can follow a shorter working
  // text.
  std::fill(buffer.begin(), buffer.end(), '\0');
  const double work = zone->GetWorkingTimeText(buffer.data(), kTimingBufferSize);
  text += buffer.data();
  for (const QString& line : SplitTimingLines(text)) Memo->appendPlainText(line);
  char total[256];
  // Both times are in seconds: 1800 idle and 5400 working make 2 hours.
  std::snprintf(total, sizeof total, kTotalOperationTimeText, FormatDurationHours((idle + work) / 3600.0).c_str());
  Memo->appendPlainText(QString::fromStdString(total));
}

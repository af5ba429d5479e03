/*
 * Pure calculations for the status bar, plus a small state machine that saves the status text when
 * a hint arrives and returns it when the hint ends.
 */
#include "app/status_rules.h"

#include <algorithm>
#include <vector>

int StatusPanelWidth(int panel, int windowWidth) {
  if (panel < 0 || panel >= kStatusPanelCount) return 0;
  // Multiplies before dividing to keep precision: panel 0 at width 1001 gives 14014 / 100 = 140.
  return kStatusPanelShares[static_cast<std::size_t>(panel)] * windowWidth / 100;
}

AnsiString StatusTextWithoutIconMarker(const AnsiString& text, bool& iconsFollow) {
  const AnsiString marker = kStatusIconMarker;
  iconsFollow = text.size() >= marker.size() && text.compare(text.size() - marker.size(), marker.size(), marker) == 0;
  return iconsFollow ? text.substr(0, text.size() - marker.size()) : text;
}

std::vector<std::uint8_t> StatusIconsInOrder(const TStatusIcons& slots) {
  std::vector<std::uint8_t> icons;
  for (int slot : kStatusIconOrder) {
    // Slot numbers start at 1, array indexes at 0.
    const std::uint8_t icon = slots[static_cast<std::size_t>(slot - 1)];
    if (icon != kNoStatusIcon) icons.push_back(icon);
  }
  return icons;
}

std::int64_t HintDisplayMilliseconds(std::size_t length, int tag) {
  // Integer division: 23 characters give 23 / 5 + 1 = 5 seconds; 4 characters give 1, raised to 2.
  const std::int64_t seconds =
      tag == kLastingHintTag ? 10000000 : std::max<std::int64_t>(2, static_cast<std::int64_t>(length / 5 + 1));
  return seconds * 1000;
}

bool CStatusHintRouter::OnHint(const AnsiString& hint, const AnsiString& panelText, AnsiString& newText) {
  if (hint.find('\n') != AnsiString::npos) return false;
  // Saves only once per request, so moving straight from one hint to another does not store the
  // first hint as the status text.
  if (FSavePending) {
    FSavePending = false;
    FSavedText = panelText;
  }
  if (hint.empty()) {
    newText = FSavedText;
    FSavedText.clear();
    FSavePending = true;
  } else {
    newText = hint;
  }
  return true;
}

// The rules of the main window's status bar and hints, apart from the widgets: the panels'
// shares of the window width, the message panel's icon marker, how long a hint stays, and how
// hints take the message panel over and give it back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/types.h"

// Panels: 0 the machine of the selection, 1 messages and the selected line, 2 the selection
// count, 3 the view, 4 the cursor position.
inline constexpr int kStatusPanelCount = 5;
inline constexpr int kStatusMessagePanel = 1;
// Each panel's share of the window width, in percent.
inline constexpr std::array<int, kStatusPanelCount> kStatusPanelShares = {14, 45, 14, 7, 20};
// The panel's width for a window of the width (integer arithmetic).
int StatusPanelWidth(int panel, int windowWidth);

// The message panel's icons: six slots, each an index into the edge pictures or none.
inline constexpr int kStatusIconSlots = 6;
inline constexpr std::uint8_t kNoStatusIcon = 255;
using TStatusIcons = std::array<std::uint8_t, kStatusIconSlots>;
// The order the slots are drawn in, by slot number from 1.
inline constexpr std::array<int, kStatusIconSlots> kStatusIconOrder = {1, 4, 2, 3, 5, 6};
// The two characters at the end of a message that ask for the icons.
inline constexpr const char* kStatusIconMarker = "??";
// The message without the marker; iconsFollow tells whether it was there (never for an empty
// text).
AnsiString StatusTextWithoutIconMarker(const AnsiString& text, bool& iconsFollow);
// The pictures to draw after the message, in drawing order.
std::vector<std::uint8_t> StatusIconsInOrder(const TStatusIcons& slots);

// A control whose hint stays up practically for ever carries this tag.
inline constexpr int kLastingHintTag = 15;
// How long a hint of the length stays: (length / 5 + 1) seconds, at least 2; 10,000,000 seconds
// for a control tagged kLastingHintTag.
std::int64_t HintDisplayMilliseconds(std::size_t length, int tag);
// Hints are moved this far to the right of where they would show.
inline constexpr int kHintOffsetX = 20;
// The widest a hint may be, for a screen of the width.
inline int HintMaxWidth(int screenWidth) { return screenWidth / 4; }

// The message panel during hints: a hint takes the panel over and the status text comes back
// when it ends. A hint of several lines (the large tooltips) leaves the panel alone.
class CStatusHintRouter {
public:
  // The application's hint changed (empty: the pointer left the hinted control). panelText is
  // what the panel shows now; returns whether the panel is to show newText.
  bool OnHint(const AnsiString& hint, const AnsiString& panelText, AnsiString& newText);
  // A new status text was written: the next hint saves it first.
  void RequestSave() { FSavePending = true; }

  const AnsiString& SavedText() const { return FSavedText; }
  bool SavePending() const { return FSavePending; }

private:
  AnsiString FSavedText;
  bool FSavePending = false;
};

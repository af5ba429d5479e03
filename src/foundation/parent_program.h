// Runs for the maker's order-processing program PZOVO, which starts this program for one order
// with options on its command line, among them its own window handle ("/H=0X..."): what such a
// run must know, the two files through which data go back, and the channel through which texts
// and messages go back.
//
// The channel itself (a named shared-memory block for the texts, a local socket named by the
// handle for the messages) is ordering's CPzovoChannel (ordering/parent_link.h), installed at
// start-up. The run manager, the main window, the fabricator reports and the order file reach it
// only through the functions below; until one is installed nothing is sent.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/types.h"

// A window handle of the parent program; 0 is none.
using TPzovoWindowHandle = std::uint32_t;

// The parent's window, set by the run manager from "/H=0X"; none at start. A handle that is set
// means the program runs for the parent.
inline std::atomic<TPzovoWindowHandle> PzovoWindowHandle{0};

// The parent's batch verbs (RunMode).
enum TPzovoRunMode : std::uint8_t {
  prmNone = 0,
  prmGenerateFabInfo = 1,              // "GenerateFabInfo"
  prmGetStoredOrderCostValue = 2,      // "GetStoredOrderCostValue"
  prmGenerateFabInfoTextFiles = 3,     // "GENERATEFABINFOTEXTFILES"
  prmGenerateThumb = 4,                // "GENERATETHUMB"
  prmGeneratePricingHistoryReport = 5, // "GENERATEPRICINGHISTORYREPORT"
  prmFabInfoDuringOrdering = 6,        // while the order file composes fabricator information
  prmRemoveUserCommentLines = 7,       // "RemoveUserCommentLinesFromDrawing"
};

// What the parent asked for. Cleared at start and filled once by the run manager before the
// main window exists; RunMode changes afterwards only while the order file composes fabricator
// information (6, restored afterwards), on the main thread.
struct TRunFromPzovoSettings {
  std::uint8_t RunMode = prmNone;
  std::int32_t FabricatorId = 0;  // "FAB:"
  std::int32_t OrderId = 0;       // "ORDERID:"
  std::uint8_t OrderType = 0;     // "OT:"
  bool FabInfoNeeded = false;     // "FABINFONEED:YES"; recorded only

  void Clear() { *this = TRunFromPzovoSettings(); }
};
inline TRunFromPzovoSettings RunFromPzovoSettings;

// The handle of a "/H=0X" option followed by one to eight hexadecimal digits (letters of either
// case); false, leaving the handle as it is, for any other text.
bool ParsePzovoWindowHandle(const AnsiString& argument, TPzovoWindowHandle& handle);

// IsRunFromPzovo (the handle is set) is foundation/internal_error.h's; these add the mode.
bool IsRunFromPzovoInMode1();
bool IsRunFromPzovoInMode3();
bool IsRunFromPzovoInMode6();

// ---------------------------------------------------------------- the files for the parent

// The settings value ("App Settings") naming the folder of the two files; empty or missing:
// the user's home folder.
inline constexpr const char* kPzovoFolderSetting = "PZOVO Folder";
AnsiString GetPzovoFolder();
// The folder + "/zov.ord": the order information written for the parent.
AnsiString GetPzovoOrderFileName();
// The folder + "/zov_design.jpg": a 250 by 250 pixel JPEG picture of the design.
AnsiString GetPzovoDesignImageFileName();

// ---------------------------------------------------------------- the channel

// The shared block the texts go through, and its size (a text and its terminating zero).
inline constexpr const char* kPzovoSharedMemoryName = "/MTO_UQK_JNBR80732226641";
inline constexpr std::size_t kPzovoSharedMemorySize = 50000;

// Messages to the parent, each waiting for the parent's answer.
inline constexpr std::uint32_t kPzovoTextMessage = 0x600;       // wParam 0x401: a text is ready
inline constexpr std::uint32_t kPzovoTextReadyWParam = 0x401;
inline constexpr std::uint32_t kPzovoFabInfoErrorMessage = 0x450;  // wParam 0x40
inline constexpr std::uint32_t kPzovoFabInfoErrorWParam = 0x40;
inline constexpr std::uint32_t kPzovoFileChangedMessage = 0x408;   // another design was opened

inline constexpr const char* kPzovoTextTooLarge =
    "Size of data being transferred to PZOVO exceeds maximal allowed size";
inline constexpr const char* kPzovoSharedMemoryError = "Sharedmemory create handle error";
inline constexpr const char* kPzovoFabInfoErrorText = "Error getting fab info";

enum class TPzovoSendResult : std::uint8_t {
  Sent,         // the parent has handled the message
  NoHandle,     // no parent: nothing was sent
  Unreachable,  // no parent listens on the handle's channel
  ForeignPeer,  // the channel belongs to another user: nothing was sent
  NoAnswer,     // the parent took the message but did not answer in time
};

class IPzovoChannel {
public:
  virtual ~IPzovoChannel();
  // Hands the text to the parent: into the shared block, then message 0x600 with wParam
  // 0x401. Nothing without a handle. Throws Exception with kPzovoTextTooLarge,
  // kPzovoSharedMemoryError or a text that says why the parent did not take it.
  virtual void SendText(TPzovoWindowHandle handle, const AnsiString& text) = 0;
  // One message, waiting for the parent's answer.
  virtual TPzovoSendResult SendMessage(TPzovoWindowHandle handle, std::uint32_t message,
                                       std::uint32_t wParam, std::uint32_t lParam) = 0;
};

// The channel in use (null: none); returns the one it replaces.
IPzovoChannel* SetPzovoChannel(IPzovoChannel* channel);
// Takes the channel out of use when it is the one in use (a channel that goes calls it).
void WithdrawPzovoChannel(IPzovoChannel* channel);

// Every caller passes the global PzovoWindowHandle; without a handle (or a channel) each does
// nothing.
void SendTextToPzovo(TPzovoWindowHandle handle, const AnsiString& text);
// Message 0x600 with the given parameters.
TPzovoSendResult SendMessageToPzovo(TPzovoWindowHandle handle, std::uint32_t wParam,
                                    std::uint32_t lParam);
// Any other message (the main window's 0x408).
TPzovoSendResult SendPzovoMessage(TPzovoWindowHandle handle, std::uint32_t message,
                                  std::uint32_t wParam, std::uint32_t lParam);
// The text "Error getting fab info", then message 0x450 with wParam 0x40.
TPzovoSendResult SendFabInfoErrorToPzovo(TPzovoWindowHandle handle);

// ---------------------------------------------------------------- the question on saving

// Modal results of the question.
inline constexpr int kPzovoAnswerYes = 6;
inline constexpr int kPzovoAnswerCancel = 2;

// Asks what to transfer when a modified design is saved in a run for the parent. price: in,
// whether the price changed; out, transfer the new price and fabricator information. design:
// out, transfer the design. Returns kPzovoAnswerYes or kPzovoAnswerCancel.
using TPzovoTransferQuestion = std::function<int(bool& price, bool& design)>;
// ordering/ui installs the "Question" dialog; returns the question it replaces.
TPzovoTransferQuestion SetPzovoTransferQuestion(TPzovoTransferQuestion question);
// Without a dialog installed the answer is the dialog's first state taken with OK: transfer
// the design, and the price when it changed.
int AskTransferToPzovo(bool& price, bool& design);

// The order file: every request that goes to the maker (an order, a troubleshooting message, a
// suggestion, an internal-error report) travels as one file "Order.enc" of three parts, each an
// ASCII-armoured OpenPGP message to the maker's order key: the information part (an ini text),
// the design, and a JPEG thumbnail of it, joined behind a short header.
//
// The information part is built in memory and encrypted from there, so the card data it may
// carry never reach the disk in the clear. The working files live in this run's own folder of
// the program's temporary folder (GetRunTempFolder), out of other users' reach and apart from
// those of another copy of the program ordering at the same time.
//
// The same writer of order keys writes the order information for the parent program PZOVO
// ("zov.ord"), without the common, system and payment sections.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/types.h"
#include "jobs/job_texts.h"

class CJob;
class CManufacturingPlan;

// ---------------------------------------------------------------- format

inline constexpr const char* kOrderFileFormatText = "ZOV Order File Format Version 1.00.010";
inline constexpr unsigned char kOrderFileSignature[6] = {0x01, 0x02, 0x03, 0x02, 0x01, 0x00};
// The signature, the format text with its zero byte, and three 32-bit sizes.
inline constexpr std::size_t kOrderFileHeaderSize = 6 + 39 + 3 * 4;

// The working files, in the temporary folder.
inline constexpr const char* kOrderInfoFileName = "OrderInfo.tmp";
inline constexpr const char* kOrderInfoEncFileName = "OrderInfo.tmp.enc";
inline constexpr const char* kOrderDrawingEncFileName = "OrderDrawing.enc";
inline constexpr const char* kThumbDrawingEncFileName = "ThumbDrawing.enc";
inline constexpr const char* kOrderFileName = "Order.enc";

// The name under which a purpose's file is mailed or copied: "Order.enc",
// "Troubleshooting.enc", "Suggestion.enc", "ZOVError.enc"; empty for any other purpose.
AnsiString OrderFileNameForPurpose(int purpose);

inline constexpr const char* kCannotPrepareOrderFile = "Error: Cannot prepare order file. Unable to proceed.";
inline constexpr const char* kOrderCancelledStatus = "Cancelled.";
inline constexpr const char* kUndefinedRawMaterial = "-= undefined =-";
inline constexpr const char* kPzovoPricingDetailsSaved = "ZOV Order Pricing Details File Saved";

// ---------------------------------------------------------------- the order key

// The settings value ("App Settings") naming the armoured public key file every part is
// encrypted to; missing or empty: the sample key "order/sample-order-key.pub.asc" of the
// program's data folder. The key is the deployment's, not the program's.
inline constexpr const char* kOrderPublicKeyFileSetting = "Order Public Key File";
AnsiString DefaultOrderKeyFile();
AnsiString GetOrderKeyFile();

// Encrypts bytes, or one file, to the key of the key file, ASCII-armoured. False when the key
// file cannot be read, holds no key, or the encryption or the writing fails.
bool EncryptBufferToPublicKey(const AnsiString& bytes, const AnsiString& outputPath,
                              const AnsiString& keyFile);
bool EncryptFileToPublicKey(const AnsiString& inputPath, const AnsiString& outputPath,
                            const AnsiString& keyFile);

// ---------------------------------------------------------------- the information part

// An ini text kept in memory, written key by key: a section is placed where it is first
// written, keys follow in the order written, a key written again keeps its place. Texts that
// would break their line have their line breaks turned into blanks.
class TOrderInfoIni : public TCryptIniFile {
public:
  TOrderInfoIni();
  ~TOrderInfoIni() override;
  // Nothing goes to disk by itself; SaveToFile writes the text where asked.
  void Flush() override {}

  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& ident, std::int32_t value);
  void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  // "." as the decimal separator whatever the locale.
  void WriteFloat(const AnsiString& section, const AnsiString& ident, double value);

  // Replaces the content by a plain ini file's; false when the file cannot be read (a missing
  // file leaves the text empty and answers true).
  bool LoadFromFile(const AnsiString& path);
  // Writes the text as a plain file, replacing it once complete; false on failure.
  bool SaveToFile(const AnsiString& path) const;
};

// What the order keys need of the job that the job model answers elsewhere: the overview's
// texts, the part's 3D facts, and the plan's own sections. Installed at start-up by whoever
// provides them; without it those keys are left out.
struct TOrderJobOverview {
  AnsiString Finishing;     // the finishing text of the job overview
  AnsiString UsedMachines;  // the used-machines text
  bool HasCommentsToMachinist = false;
};
// What the ordering wizard's summary shows of the job: the job overview as the wizard asks it.
using TOrderSummary = TJobOverview;
class IOrderJobFacts {
public:
  virtual ~IOrderJobFacts() = default;
  // The largest extent of the part's 3D model along any axis, in millimetres.
  virtual double GetMaxDimension(CJob& job) = 0;
  // The number of separate pieces in the design.
  virtual std::int32_t GetPiecesCount(CJob& job) = 0;
  virtual TOrderJobOverview GetJobOverview(CJob& job) = 0;
  // The plan's own sections (pricing, fabricators, schedule, shipping legs) after the order
  // keys: the plan writes them itself (CManufacturingPlan::WriteOrderInfo).
  virtual void WritePlanToOrderFile(CManufacturingPlan& plan, TOrderInfoIni& ini);
  // The job overview for the wizard's summary; false when the job gives none (its price is to
  // be calculated but no priced plan is available). By default the job's own overview.
  virtual bool GetOrderSummary(CJob& job, TOrderSummary& summary);
};
// The wizard's summary from the job's own overview (CJob::GetJobOverview as the wizard asks it);
// the job model below answers it, so the summary needs no facts of the 3D model.
bool JobOrderSummary(CJob& job, TOrderSummary& summary);
// Returns the facts it replaces; null takes them away.
IOrderJobFacts* SetOrderJobFacts(IOrderJobFacts* facts);
IOrderJobFacts* GetOrderJobFacts();

// The design and its thumbnail as the main window makes them for an order: each function saves
// its file and returns the path; the order file deletes it once encrypted.
class IOrderDesignSource {
public:
  virtual ~IOrderDesignSource() = default;
  // A copy of the design, saved without touching the design's own file or modified flag.
  virtual AnsiString SaveDesignCopyForOrder() = 0;
  // A 250 by 250 pixel JPEG picture of the design's top view.
  virtual AnsiString MakeOrderThumbnail() = 0;
};

// What a request carries beyond the job.
struct TOrderRequest {
  std::uint8_t Purpose = 1;  // TOrderPurpose
  AnsiString DrawingName;    // the file name last chosen in the open-design dialog
  AnsiString DesignFile;     // the current design's file path
  // Troubleshooting and error reports.
  AnsiString EmailAddress;
  AnsiString ProblemDescription;  // several lines
  AnsiString ErrorType;
  AnsiString ErrorString;
  // Bytes 2 and 3 of the mail flags: the design and the thumbnail enter the joined file.
  bool IncludeDrawing = true;
  bool IncludeThumbnail = true;
  bool SendOrderThatNeedNoConfirmation = false;
};

// The steps of preparing one order file, in the order the sending window runs them:
// WriteOrderInfoFile, EncryptOrderParts, JoinOrderFile. Runs on the main thread; the working
// files have fixed names, so one preparation runs at a time.
class COrderFileWriter {
public:
  COrderFileWriter(CJob& job, TOrderRequest request);

  // Builds the information part for the purpose. On a failure the status shows "Cancelled.",
  // the error "Error: Cannot prepare order file. Unable to proceed." is shown and the answer
  // is false.
  bool WriteOrderInfoFile();
  // The order keys: "CustomerInfo", "Payment" (not for the parent program), "Job", "Options",
  // and the selected plan's sections when the job's price may be calculated.
  bool WriteOrderKeys(TOrderInfoIni& ini, bool forPzovo);
  // Writes the order keys for the parent program into the plain file at the path, keeping what
  // the file holds under other names.
  bool WriteOrderInfoTo(const AnsiString& path);

  // Encrypts the information part from memory, then the design and the thumbnail the source
  // makes (each plain file deleted once encrypted). An order key that is missing or cannot be
  // used shows "Error: Cannot prepare order file. Unable to proceed." and answers false; any
  // other failed encryption deletes the working files and is an internal error.
  bool EncryptOrderParts(IOrderDesignSource& source);
  // Joins the parts into "Order.enc". The three part files are deleted in every case.
  bool JoinOrderFile();
  // Deletes the plain and encrypted information part and the encrypted design.
  void DeleteTempFiles();

  const AnsiString& GetTempDir() const { return FTempDir; }
  AnsiString GetOrderFilePath() const { return FTempDir + kOrderFileName; }
  // The information part as written (in memory).
  AnsiString GetOrderInfoText() const { return FOrderInfo.GetText(); }
  // The sending window's status line.
  std::function<void(const AnsiString&)> OnStatusText;

  AnsiString FTempDir;
  std::uint8_t FPurpose;
  bool FSendOrderThatNeedNoConfirmation;

private:
  void WriteCommonSections(TOrderInfoIni& ini);
  void WriteJobKeys(TOrderInfoIni& ini);
  bool CheckOrderKey(const AnsiString& keyFile);
  void FailPreparation();

  CJob& FJob;
  TOrderRequest FRequest;
  TOrderInfoIni FOrderInfo;
};

// "mm/dd/yyyy" with "/" whatever the locale.
AnsiString FormatOrderSendDate(TDateTime date);

// ---------------------------------------------------------------- the parent program

// Composes the fabricator information of the current design for the parent program (the part
// wizards provide it): the design's file path, the parent's fabricator and order type.
struct TComposeFabInfoRequest {
  AnsiString DesignFile;
  std::int32_t FabricatorId = 0;
  std::uint8_t OrderType = 0;
};
using TComposeFabInfo = std::function<void(const TComposeFabInfoRequest&)>;
TComposeFabInfo SetComposeFabInfo(TComposeFabInfo compose);

// The order keys of the job into the parent's "zov.ord" (GetPzovoOrderFileName).
bool WriteOrderInfoForPzovo(CJob& job, const AnsiString& designFile);
// Runs the fabricator information in mode 6 (fabricator information during ordering) and puts
// the saved mode back, also on failure. Nothing without a composer.
void ComposeOrderFabInfoForPzovo(const AnsiString& designFile);
// WriteOrderInfoForPzovo, then the text "ZOV Order Pricing Details File Saved" to the parent.
void SaveOrderPricingDetailsForPzovo(CJob& job, const AnsiString& designFile);

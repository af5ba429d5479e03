/*
 * Collects an order's facts as INI text, encrypts that text, the design and the thumbnail one by
 * one to a public key, and joins the results behind a header of lengths. On one COrderFileWriter
 * the calls go WriteOrderInfoFile, EncryptOrderParts, JoinOrderFile: the first fills FOrderInfo
 * and FTempDir, the second leaves the encrypted parts in that folder, the third uses them up.
 * WriteOrderInfoTo is a separate path that adds the job's keys to an INI file for the parent
 * program. Two hooks shared by the whole module, the job facts and the fab info composer, may be
 * unset.
 */
#include "ordering/order_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/features_manager.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/dates.h"
#include "foundation/message_dialog.h"
#include "foundation/parent_program.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "jobs/job.h"
#include "jobs/job_texts.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "machines/material_records.h"
#include "ordering/payment.h"

namespace {

// Not owned. While it is null, the keys that depend on it are left out and the plan writes its own
// part.
IOrderJobFacts* orderJobFacts = nullptr;
// May be empty; ComposeOrderFabInfoForPzovo then calls nothing.
TComposeFabInfo composeFabInfo;

// Cuts at the last separator of either kind, so "C:\jobs/a.b" gives "a.b" on any platform, and the
// user's folder names stay out of the order file. A path ending in a separator gives an empty
// name.
AnsiString fileNamePart(const AnsiString& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

// Changes bytes only on success. An empty file counts as read: copying nothing sets the fail state
// on s, not on in, so only in is tested.
bool readWholeFile(const AnsiString& path, AnsiString& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  bytes = s.str();
  return true;
}

// Writes beside the target and renames, so that a failed write never leaves half a file; the
// file is readable by its owner only.
bool writeWholeFile(const AnsiString& path, const AnsiString& bytes) {
  // The temporary file sits in the target's folder because a rename works only within one file
  // system, where it replaces the target in one step.
  const AnsiString tmp = path + ".part";
  ::unlink(tmp.c_str());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Forces the buffered bytes out, so that a full disk shows in the test below and not after the
    // rename.
    out.flush();
    if (!out) {
      out.close();
      ::unlink(tmp.c_str());
      return false;
    }
  }
  ::chmod(tmp.c_str(), 0600);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// The lines of a text of several lines; a final line break adds no empty line.
std::vector<AnsiString> splitLines(const AnsiString& text) {
  // A blank line in the middle is kept: "a", two line feeds and "b" give three entries, the second
  // empty.
  std::vector<AnsiString> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == AnsiString::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
    // Steps over the line feed of a CR LF pair, which would otherwise count as a second, empty
    // line.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;
  }
  return lines;
}

// Writes the lowest byte first whatever the machine's own order: 1000 (0x3E8) becomes E8 03 00 00.
void putInt32(AnsiString& bytes, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((u >> shift) & 0xFF);
}

}  // namespace

// The numbers are those WriteCommonSections stores as FileType. Numbers not listed give an empty
// name, which the caller has to expect.
AnsiString OrderFileNameForPurpose(int purpose) {
  switch (purpose) {
    case 1: return "Order.enc";
    case 2: return "Troubleshooting.enc";
    case 4: return "Suggestion.enc";
    case 6: return "ZOVError.enc";
    default: return AnsiString();
  }
}

AnsiString FormatOrderSendDate(TDateTime date) {
  std::int32_t year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  char text[16];
  // Month first, with leading zeros: 3 July 2024 gives "07/03/2024".
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", static_cast<int>(month), static_cast<int>(day),
                static_cast<int>(year));
  return text;
}

// ---------------------------------------------------------------- the order key

AnsiString DefaultOrderKeyFile() { return ProgramDataFolder() + "/order/sample-order-key.pub.asc"; }

// Falls back to the default file when the settings cannot be opened or hold no path. Whether the
// file exists or works is not tested here; CheckOrderKey does that.
AnsiString GetOrderKeyFile() {
  CRegistryManager settings(kAppSettingsKey, false);
  if (!settings.FOpened) return DefaultOrderKeyFile();
  const AnsiString file = settings.ReadStringDef(kOrderPublicKeyFileSetting, AnsiString());
  return file.empty() ? DefaultOrderKeyFile() : file;
}

bool EncryptBufferToPublicKey(const AnsiString& bytes, const AnsiString& outputPath,
                              const AnsiString& keyFile) {
  AnsiString armoured;
  // Encrypts in memory first, so a failure here leaves a file already at outputPath untouched.
  if (!EncryptPriceBuffer(bytes, keyFile, armoured)) return false;
  return writeWholeFile(outputPath, armoured);
}

bool EncryptFileToPublicKey(const AnsiString& inputPath, const AnsiString& outputPath,
                            const AnsiString& keyFile) {
  AnsiString bytes;
  if (!readWholeFile(inputPath, bytes)) return false;
  return EncryptBufferToPublicKey(bytes, outputPath, keyFile);
}

// ---------------------------------------------------------------- the information part

TOrderInfoIni::TOrderInfoIni() : TCryptIniFile(AnsiString(), true, TPriceKeyFiles()) {}

// The store's own destructor would try to encrypt a modified text back to its (empty) path.
TOrderInfoIni::~TOrderInfoIni() { DiscardChanges(); }

void TOrderInfoIni::WriteString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& value) {
  // A line break inside a value would start a new INI line, which could then be read as another
  // key or section.
  WriteStr(section, ident, ReplaceLineBreaksWithBlanks(value));
}

void TOrderInfoIni::WriteInteger(const AnsiString& section, const AnsiString& ident,
                                 std::int32_t value) {
  WriteInt(section, ident, value);
}

void TOrderInfoIni::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteStr(section, ident, value ? "1" : "0");
}

void TOrderInfoIni::WriteFloat(const AnsiString& section, const AnsiString& ident, double value) {
  WriteStr(section, ident, PriceFileFloatToStr(value));
}

bool TOrderInfoIni::LoadFromFile(const AnsiString& path) {
  struct stat st {};
  // Only a missing file counts as an empty store. Other failures of stat fall through to the read,
  // and if that fails too the result is false, so a file that exists but cannot be read is not
  // replaced by one with just the new keys.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    SetText(AnsiString());
    return true;
  }
  AnsiString text;
  if (!readWholeFile(path, text)) return false;
  SetText(text);
  return true;
}

bool TOrderInfoIni::SaveToFile(const AnsiString& path) const { return writeWholeFile(path, GetText()); }

// Hands back the former facts so that a caller can put them back later. Nothing is deleted here:
// the object must live as long as it is set.
IOrderJobFacts* SetOrderJobFacts(IOrderJobFacts* facts) {
  IOrderJobFacts* previous = orderJobFacts;
  orderJobFacts = facts;
  return previous;
}

IOrderJobFacts* GetOrderJobFacts() { return orderJobFacts; }

// Does the same as WriteOrderKeys does when no facts are set, so facts that keep this version
// change nothing in the plan's part.
void IOrderJobFacts::WritePlanToOrderFile(CManufacturingPlan& plan, TOrderInfoIni& ini) { plan.WriteOrderInfo(ini); }

bool IOrderJobFacts::GetOrderSummary(CJob& job, TOrderSummary& summary) { return JobOrderSummary(job, summary); }

bool JobOrderSummary(CJob& job, TOrderSummary& summary) { return job.GetJobOverview(summary, true); }

// ---------------------------------------------------------------- the writer

COrderFileWriter::COrderFileWriter(CJob& job, TOrderRequest request)
    : FPurpose(request.Purpose),
      FSendOrderThatNeedNoConfirmation(request.SendOrderThatNeedNoConfirmation),
      FJob(job),
      FRequest(std::move(request)) {}

// Tells the user through the status line, if one is connected, and a message. JoinOrderFile does
// not call it and leaves the reporting to its caller.
void COrderFileWriter::FailPreparation() {
  if (OnStatusText) OnStatusText(kOrderCancelledStatus);
  ShowError(kCannotPrepareOrderFile);
}

void COrderFileWriter::WriteCommonSections(TOrderInfoIni& ini) {
  ini.WriteString("Common", "FileVersion", kOrderFileFormatText);
  ini.WriteInteger("Common", "FileType", FPurpose);
  ini.WriteString("Common", "SendDate", FormatOrderSendDate(Today()));
  ini.WriteString("Common", "DrawingName", fileNamePart(FRequest.DrawingName));

  const TZovSystemInfo info = GetZovSystemInfo();
  ini.WriteString("ZovSystemInfo", "Zov_version", info.Program);
  ini.WriteString("ZovSystemInfo", "zov.dat_version", info.PriceFile);
  ini.WriteString("ZovSystemInfo", "OS_version", info.OperatingSystem);
  // Before the global preferences exist, a freshly constructed object supplies the text; it is not
  // loaded first.
  ini.WriteString("ZovSystemInfo", "ZOV_preferences",
                  GlobalPreferences != nullptr ? GlobalPreferences->GetOrderingMethodsText()
                                               : CPreferences().GetOrderingMethodsText());
}

// Fills FOrderInfo in memory and chooses the sections by purpose. A standard exception from any
// step ends as a message to the user and false, so the caller needs no handler for those.
bool COrderFileWriter::WriteOrderInfoFile() {
  try {
    FTempDir = GetRunTempFolder();
    // Starts from an empty text, or a second call would keep keys from the first.
    FOrderInfo.SetText(AnsiString());
    WriteCommonSections(FOrderInfo);
    const AnsiString email = FJob.GetShippingAddress().Email;
    switch (FPurpose) {
      case 1:  // place order
        WriteOrderKeys(FOrderInfo, false);
        break;
      case 2:  // troubleshooting
        FOrderInfo.WriteString(kCustomerInfoSection, "EmailAddress", email);
        WriteStringListToIni(FOrderInfo, "Troubleshooting", "ProblemDescription",
                             splitLines(FRequest.ProblemDescription));
        break;
      case 6: {  // feedback, internal-error report
        FOrderInfo.WriteString(kCustomerInfoSection, "EmailAddress", email);
        FOrderInfo.WriteString("ZovErrorDetails", "Error type", FRequest.ErrorType);
        FOrderInfo.WriteString("ZovErrorDetails", "Error string", FRequest.ErrorString);
        const std::uint8_t command = ZOVFeaturesManager != nullptr ? ZOVFeaturesManager->GetCurrentFeature() : 0;
        // The byte is written as a signed number: 200 appears as -56.
        FOrderInfo.WriteInteger("ZovErrorDetails", "Error command", static_cast<std::int8_t>(command));
        WriteStringListToIni(FOrderInfo, "ZovError", "ProblemDescription",
                             splitLines(FRequest.ProblemDescription));
        if (ZOVFeaturesManager != nullptr) ZOVFeaturesManager->WriteLastOperations(FOrderInfo);
        break;
      }
      default:  // a suggestion travels in the mail body
        break;
    }
    return true;
  } catch (const std::exception&) {
    // Drops the half-filled text, so that later steps cannot encrypt it as if it were whole.
    FOrderInfo.SetText(AnsiString());
    FailPreparation();
    return false;
  }
}

void COrderFileWriter::WriteJobKeys(TOrderInfoIni& ini) {
  const char* job = "Job";
  FJob.GetJobSettingsInfo().WriteToOrderFile(ini);
  IOrderJobFacts* facts = orderJobFacts;
  if (facts != nullptr) {
    // The factor is 1 / 25.4, from millimetres to inches: 254 gives 10.
    ini.WriteFloat(job, "MaxDimension", facts->GetMaxDimension(FJob) * 0.03937007874);
    ini.WriteString(job, "QuantityOfPartsInDesign", std::to_string(facts->GetPiecesCount(FJob)));
  }
  CPart* part = FJob.GetPart();
  // A job without a part and a part without a material both end in the undefined text. The part is
  // used below only when the material is there, which implies a part.
  TRawMaterial* material = part != nullptr ? part->GetRawMaterial() : nullptr;
  ini.WriteString(job, "RM_RawMaterial",
                  material != nullptr
                      ? material->Name + ", " + PriceFileFloatToStr(part->GetThickness()) + " mm thick"
                      : AnsiString(kUndefinedRawMaterial));
  ini.WriteBool(job, "AllowMachineSubstitution", FJob.IsMachineSubstitutionAllowed());
  ini.WriteString(job, "FunctionOfPart", FJob.FFunctionOfPart);
  ini.WriteString(job, "PartUsedIn", FJob.FPartUsedIn);
  ini.WriteInteger(job, "PackingOptions", FJob.GetPackingType());
  ini.WriteBool(job, "IsDecorativePart", FJob.IsDecorativeJob());
  // Without facts these keys are missing, not written as empty or false, so a reader can tell
  // unknown from no.
  if (facts != nullptr) {
    const TOrderJobOverview overview = facts->GetJobOverview(FJob);
    ini.WriteString(job, "Finishing", overview.Finishing);
    ini.WriteString(job, "UsedMachines", overview.UsedMachines);
    ini.WriteBool(job, "HasCommentsToMachinist", overview.HasCommentsToMachinist);
  }
}

// Serves both the encrypted order and the parent program's file; forPzovo leaves out the payment.
// The result is true whenever it returns, and trouble on the way shows as an exception.
bool COrderFileWriter::WriteOrderKeys(TOrderInfoIni& ini, bool forPzovo) {
  FJob.GetShippingAddress().WriteToOrderFile(ini);
  if (!forPzovo) {
    // The payment entered in this run; a job without a payment manager has none.
    CPaymentManager* payment = GetJobPaymentManager(FJob);
    (payment != nullptr ? payment->GetJobPayment() : TOrderPayment()).WriteToOrderFile(ini);
  }
  WriteJobKeys(ini);
  ini.WriteBool("Options", "SendOrderThatNeedNoConfirmation", FSendOrderThatNeedNoConfirmation);
  ini.WriteString("Options", "UserFileName", fileNamePart(FRequest.DesignFile));
  // A cancel order in progress has no price, hence no plan to write.
  if (FJob.IsPriceCalculationAllowed()) {
    // A job may have no selected plan; the order information then simply lacks that part.
    if (CManufacturingPlan* plan = FJob.GetSelectedMfgPlan()) {
      if (orderJobFacts != nullptr) orderJobFacts->WritePlanToOrderFile(*plan, ini);
      else plan->WriteOrderInfo(ini);
    }
  }
  return true;
}

// Works on a store of its own, so FOrderInfo is not touched. Loading the file first keeps the keys
// already in it that are not rewritten. Exceptions are not caught here, unlike in
// WriteOrderInfoFile.
bool COrderFileWriter::WriteOrderInfoTo(const AnsiString& path) {
  TOrderInfoIni ini;
  if (!ini.LoadFromFile(path)) return false;
  const bool result = WriteOrderKeys(ini, true);
  return ini.SaveToFile(path) && result;
}

// Encrypts a short text and throws the result away: the key file is tried out before the design is
// copied.
bool COrderFileWriter::CheckOrderKey(const AnsiString& keyFile) {
  AnsiString probe;
  return EncryptPriceBuffer("order key check", keyFile, probe);
}

bool COrderFileWriter::EncryptOrderParts(IOrderDesignSource& source) {
  // Usually set by WriteOrderInfoFile already; fetched here for a caller that has not run it.
  if (FTempDir.empty()) FTempDir = GetRunTempFolder();
  const AnsiString keyFile = GetOrderKeyFile();
  // A key that is missing or unusable is the deployment's fault, not the program's: the user
  // is told, and nothing restarts.
  if (!CheckOrderKey(keyFile)) {
    DeleteTempFiles();
    FailPreparation();
    return false;
  }
  auto encrypt = [&](const AnsiString& input, const char* outputName) {
    const AnsiString output = FTempDir + outputName;
    // Removes the output of an earlier run first. Otherwise a failed encryption could leave an old
    // part in place, and JoinOrderFile would pack it into the new order.
    DeleteFileIfExists(output);
    return EncryptFileToPublicKey(input, output, keyFile);
  };
  const AnsiString infoOutput = FTempDir + kOrderInfoEncFileName;
  DeleteFileIfExists(infoOutput);
  // The information goes to the encryption straight from memory, with no unencrypted file of it
  // written on the way.
  bool bRes = EncryptBufferToPublicKey(FOrderInfo.GetText(), infoOutput, keyFile);
  // The design and the thumbnail are always made and encrypted; the join decides whether they
  // go into the file.
  if (bRes) {
    // Declared outside the try, so the unencrypted copy is deleted even when its encryption
    // throws. If making the copy throws, the path is still empty and there is nothing to delete.
    AnsiString design;
    try {
      design = source.SaveDesignCopyForOrder();
      bRes = encrypt(design, kOrderDrawingEncFileName);
    } catch (const std::exception&) {
      bRes = false;
    }
    if (!design.empty()) DeleteFileIfExists(design);
  }
  // Runs only when both earlier parts succeeded; the first failure skips the rest.
  if (bRes) {
    AnsiString thumbnail;
    try {
      thumbnail = source.MakeOrderThumbnail();
      bRes = encrypt(thumbnail, kThumbDrawingEncFileName);
    } catch (const std::exception&) {
      bRes = false;
    }
    if (!thumbnail.empty()) DeleteFileIfExists(thumbnail);
  }
  // Comes before the assertion, which may not return here when the check fails.
  if (!bRes) DeleteTempFiles();
  ZASSERT_TEXT(bRes, "bRes");
  return true;
}

bool COrderFileWriter::JoinOrderFile() {
  const AnsiString infoPath = FTempDir + kOrderInfoEncFileName;
  const AnsiString drawingPath = FTempDir + kOrderDrawingEncFileName;
  const AnsiString thumbPath = FTempDir + kThumbDrawingEncFileName;
  // The part files go whatever happens, a failed check included.
  struct PartsRemover {
    // Points at the three path strings above, which are declared earlier and therefore outlive the
    // remover.
    const AnsiString* paths[3];
    ~PartsRemover() {
      for (const AnsiString* p : paths) DeleteFileIfExists(*p);
    }
  } remover{{&infoPath, &drawingPath, &thumbPath}};

  AnsiString info, drawing, thumb;
  if (!readWholeFile(infoPath, info)) return false;
  ZASSERT_TEXT(!info.empty(), "InfoFileSize > 0");
  // A part the request leaves out stays an empty string, so its length is 0 in the header and no
  // bytes follow for it.
  if (FRequest.IncludeDrawing) {
    if (!readWholeFile(drawingPath, drawing)) return false;
    ZASSERT_TEXT(!drawing.empty(), "DrawingFileSize > 0");
  }
  // An empty thumbnail file is accepted, unlike an empty information part or design.
  if (FRequest.IncludeThumbnail && !readWholeFile(thumbPath, thumb)) return false;
  // The header holds signed 32-bit lengths; a larger part would be written with a wrong one.
  if (info.size() > INT32_MAX || drawing.size() > INT32_MAX || thumb.size() > INT32_MAX) return false;

  // Builds the header: signature, format text ended by a zero byte, then three lengths, with the
  // parts behind it in the same order. A reader finds each part by adding up lengths: with 100, 0
  // and 50 the thumbnail starts 100 bytes after the last length. The signature is copied by its
  // size, so a zero byte in it would not cut it short.
  AnsiString file(reinterpret_cast<const char*>(kOrderFileSignature), sizeof kOrderFileSignature);
  file += kOrderFileFormatText;
  file += '\0';
  putInt32(file, static_cast<std::int32_t>(info.size()));
  putInt32(file, static_cast<std::int32_t>(drawing.size()));
  putInt32(file, static_cast<std::int32_t>(thumb.size()));
  file += info;
  file += drawing;
  file += thumb;
  return writeWholeFile(GetOrderFilePath(), file);
}

void COrderFileWriter::DeleteTempFiles() {
  // With an empty folder the bare names below would refer to files in the current directory.
  if (FTempDir.empty()) return;
  DeleteFileIfExists(FTempDir + kOrderInfoFileName);
  DeleteFileIfExists(FTempDir + kOrderInfoEncFileName);
  DeleteFileIfExists(FTempDir + kOrderDrawingEncFileName);
}

// ---------------------------------------------------------------- the parent program

TComposeFabInfo SetComposeFabInfo(TComposeFabInfo compose) {
  // The former hook is returned so that a caller can restore it; passing an empty function
  // switches the hook off.
  TComposeFabInfo previous = std::move(composeFabInfo);
  composeFabInfo = std::move(compose);
  return previous;
}

bool WriteOrderInfoForPzovo(CJob& job, const AnsiString& designFile) {
  TOrderRequest request;
  // Only the design file is filled in, and it ends up as UserFileName. The other request fields
  // keep their defaults.
  request.DesignFile = designFile;
  COrderFileWriter writer(job, request);
  return writer.WriteOrderInfoTo(GetPzovoOrderFileName());
}

void ComposeOrderFabInfoForPzovo(const AnsiString& designFile) {
  const std::uint8_t savedMode = RunFromPzovoSettings.RunMode;
  RunFromPzovoSettings.RunMode = prmFabInfoDuringOrdering;
  // The hook sees the changed run mode while it works; the destructor puts the saved one back even
  // if the hook throws.
  struct ModeRestorer {
    std::uint8_t mode;
    ~ModeRestorer() { RunFromPzovoSettings.RunMode = mode; }
  } restorer{savedMode};
  if (composeFabInfo)
    composeFabInfo({designFile, RunFromPzovoSettings.FabricatorId, RunFromPzovoSettings.OrderType});
}

void SaveOrderPricingDetailsForPzovo(CJob& job, const AnsiString& designFile) {
  // The write comes first: a message sent earlier could reach the parent program before there is a
  // file to read.
  WriteOrderInfoForPzovo(job, designFile);
  SendTextToPzovo(PzovoWindowHandle, kPzovoPricingDetailsSaved);
}

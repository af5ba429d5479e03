/*
 * Writes and reads the two blocks of a design stream that follow one another: the part block with
 * its machine settings, then the job block with the order data. Both are plain sequences of values
 * without field tags, so each reader must take the values in exactly the order its writer put
 * them, with version tests for those that older blocks lack. Some of these tests use the drawing
 * version held by the part's design, which must therefore be known before reading. Results other
 * than 0 stop the reading: 1 stands for damage, 3 for a newer block, and 2 comes from a plan
 * record too old to read. The customer text has no length and runs to the end of the stream, so it
 * comes last.
 */
#include "jobs/design_blocks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "drawing/collection.h"
#include "foundation/assertion.h"
#include "foundation/streams.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_block_errors.h"
#include "machines/machine_tool.h"

namespace {

// The drawing-section versions whose part blocks hold no machines, and whose job blocks have no
// second quantity word.
bool HasNoMachineRecords(std::int32_t drawingVersion) { return drawingVersion >= 10 && drawingVersion <= 16; }
// The range is narrower than the one for machines: a version 15 block has no machine records but
// does have the second quantity word.
bool HasNoSecondQuantity(std::int32_t drawingVersion) { return drawingVersion >= 10 && drawingVersion <= 13; }

std::int32_t DrawingVersionOf(CPart& part) {
  // A part without a design is treated as one of the current file version.
  CCollectionDrawingContainer* design = part.GetDesign();
  return design != nullptr ? design->LoadedVersion : kCurrentFileVersion;
}

// Reads a count of records of at least minSize bytes each; a count the stream cannot hold is
// damage, not a reason to allocate.
std::int32_t ReadCount(TStream& stream, std::int64_t minSize) {
  const auto count = stream.ReadValue<std::int32_t>();
  // Dividing the remaining size avoids the overflow that count * minSize could run into. With 20
  // bytes left and records of 8, 20 / 8 gives 2, so a count of 3 is refused.
  if (count < 0 || count > stream.Remaining() / minSize) throw EReadError("Stream read error");
  return count;
}

void WriteBool(TStream& stream, bool value) { stream.WriteValue<std::uint8_t>(value ? 1 : 0); }
bool ReadBool(TStream& stream) { return stream.ReadValue<std::uint8_t>() != 0; }

// The plan record of a job without manufacturing plans: the empty plan. Reading accepts an
// empty record of any version; records or legs could not be matched to anything (the job has no
// single-fab records), so such a block is reported damaged rather than half read.
class CEmptyStoredPlan : public IStoredPlanRecord {
public:
  // The values must keep the order in which ReadStoredPlan takes them: version, days, cost, record
  // count, leg count.
  void WriteStoredPlan(TStream& stream) override {
    stream.WriteValue<std::int32_t>(kPlanRecordVersion);
    stream.WriteValue<std::int32_t>(0);  // delivery days
    stream.WriteValue<double>(0.0);      // order cost
    stream.WriteValue<std::int32_t>(0);  // records
    stream.WriteValue<std::int32_t>(0);  // legs
  }
  std::uint8_t ReadStoredPlan(TStream& stream) override {
    const auto version = stream.ReadValue<std::int32_t>();
    if (version <= 1000) return 2;
    if (version > kPlanRecordVersion) return 3;
    // This form has two doubles and then entries of 24 bytes, which are jumped over rather than
    // refused: a count of 2 moves the stream on by 48 bytes. ReadCount has made sure that the jump
    // ends inside the stream.
    if (version == 1001) {
      stream.ReadValue<double>();
      stream.ReadValue<double>();
      const std::int32_t unused = ReadCount(stream, 24);
      stream.Seek(static_cast<std::int64_t>(unused) * 24, soFromCurrent);
      return 0;
    }
    stream.ReadValue<std::int32_t>();
    stream.ReadValue<double>();
    if (stream.ReadValue<std::int32_t>() != 0) return 1;
    // The leg count exists from version 1004 on. In a 1002 or 1003 record the next word already
    // belongs to the job block and must stay unread.
    if (version >= 1004 && stream.ReadValue<std::int32_t>() != 0) return 1;
    return 0;
  }
};

// A static inside the function is built at its first use, so a registration that runs during
// program start finds the table ready. With 256 entries, every value of the type byte is a valid
// index, and an entry without a skipper is null.
std::array<std::atomic<TMachineBlockSkipper>, 256>& BlockSkippers() {
  static std::array<std::atomic<TMachineBlockSkipper>, 256> skippers{};
  return skippers;
}

TMachineBlockSkipper MachineBlockSkipper(std::uint8_t code) { return BlockSkippers()[code].load(); }

IStoredPlanRecord& StoredPlanOf(CJob& job) {
  // The cast also gives null when the job has no plans object. The empty record keeps no state, so
  // a single instance can serve all jobs.
  if (auto* record = dynamic_cast<IStoredPlanRecord*>(job.GetPlans())) return *record;
  static CEmptyStoredPlan empty;
  return empty;
}

// The customer text: lines ended by CR LF, CR or LF; a NUL ends the text.
std::vector<AnsiString> SplitCustomerText(const AnsiString& text) {
  std::vector<AnsiString> lines;
  AnsiString line;
  // Tells an unfinished last line from a text that ended with a line break: "a\r\nb" gives the
  // lines a and b, while "a\r\n" gives only a, without an empty line after it.
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      // Steps over the LF of a CR LF pair, which would otherwise count as an empty line of its
      // own.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace

// ---------------------------------------------------------------- the part block

void RegisterMachineBlockSkipper(std::uint8_t code, TMachineBlockSkipper skipper) { BlockSkippers()[code] = skipper; }
// From then on, a part block with a machine of this code is reported damaged, unless the shop
// itself has such a machine.
void UnregisterMachineBlockSkipper(std::uint8_t code) { BlockSkippers()[code] = nullptr; }
bool HasMachineBlockSkipper(std::uint8_t code) { return MachineBlockSkipper(code) != nullptr; }

// Writes what ReadPartBlock takes back, in the same order. A new field belongs at the end,
// together with a higher kPartBlockVersion and a version test in the reader.
void CPart::WritePartBlock(TStream& stream) {
  stream.WriteValue<std::int32_t>(kPartBlockVersion);
  // A machine's settings go once, however many processes it has (the finisher has one per
  // finishing method): a second copy would be read over the first.
  std::vector<CMachineTool*> machines;
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (std::find(machines.begin(), machines.end(), GetMachine(i)) == machines.end()) machines.push_back(GetMachine(i));
  // The count must be that of the distinct machines, not GetMachinesCount: a finisher listed for
  // three processes and one mill make four entries but two records.
  stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(machines.size()));
  for (CMachineTool* machine : machines) {
    // The reader needs this byte ahead of the settings to find the machine, or the skipper, that
    // knows how long they are.
    stream.WriteValue<std::uint8_t>(static_cast<std::uint8_t>(machine->GetMTT()));
    machine->SaveToStream(stream);
  }
  stream.WriteValue<std::int32_t>(FRawMaterialCode);
  stream.WriteValue<double>(FThickness);
  stream.WriteValue<double>(FTolerance);
  WriteBool(stream, FGrainVertical);
}

std::uint8_t CPart::ReadPartBlock(TStream& stream) {
  try {
    auto version = stream.ReadValue<std::int32_t>();
    // For example, a first word of 7 is no version: the stream goes back 4 bytes, version becomes
    // 1000, and the same 7 is read again as the machine material code.
    if (version < 1001 || version > kPartBlockVersion) {
      // Blocks written before versioning begin with the machine material code.
      stream.Seek(-4, soFromCurrent);
      version = 1000;
    }
    if (version == 1000) SetMachineMaterialCode(stream.ReadValue<std::int32_t>());
    ClearMachines();
    if (!HasNoMachineRecords(DrawingVersionOf(*this))) {
      // Every machine record holds at least its type byte and its settings version.
      const std::int32_t count = ReadCount(stream, 5);
      for (std::int32_t i = 0; i < count; ++i) {
        const auto code = stream.ReadValue<std::uint8_t>();
        CMachineTool* machine = FJob.GetShop().MachineToolByMTT(code);
        if (machine == nullptr) {
          // The shop has no such machine, but its settings still lie in the stream and have no
          // stored length. Only a skipper for this type can get past them; without one, the rest
          // of the block cannot be found.
          const TMachineBlockSkipper skipper = MachineBlockSkipper(code);
          if (skipper == nullptr || skipper(stream)) return 1;
          continue;
        }
        // A machine's block cut short by the end of the stream leaves nothing for the fields
        // after the machines.
        if (machine->LoadFromStream(stream)) return 1;
      }
    }
    // The defaults come before the version tests, so an older block leaves no values from an
    // earlier design. After a 1001 block the tolerance is kNewDesignTolerance and the grain is not
    // vertical.
    FRawMaterialCode = -1;
    FThickness = 0.0;
    FTolerance = kNewDesignTolerance;
    FGrainVertical = false;
    if (version >= 1001) {
      FRawMaterialCode = stream.ReadValue<std::int32_t>();
      FThickness = stream.ReadValue<double>();
    }
    if (version >= 1002) FTolerance = stream.ReadValue<double>();
    if (version >= 1003) FGrainVertical = ReadBool(stream);
  } catch (const EAssertionFailed&) {
    // An internal error must not pass for a damaged file, so this handler stands ahead of the
    // general one: the first handler that matches is taken.
    throw;
  } catch (const ENewerMachineBlock&) {
    return 3;
  } catch (const Exception&) {
    return 1;
  }
  // The used machines are those with lines in the design, whatever the block listed.
  UpdateUsedMachines();
  // Must follow UpdateUsedMachines, which settles which machines count as used. Neither call is
  // reached when reading fails.
  RemoveUnusedMachines();
  return 0;
}

// ---------------------------------------------------------------- the customer strings

void CJob::WriteCustomerInfo(TStream& stream) {
  // The marker tells ReadCustomerInfo that the copy permission follows. The text after it has no
  // length, so nothing may be written to the stream behind it.
  stream.WriteValue<std::int32_t>(-1);
  WriteBool(stream, FPermitCopyToClipboard);
  AnsiString text;
  for (const AnsiString& line : FCustomerInfo) text += line + "\r\n";
  stream.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
}

void CJob::ReadCustomerInfo(std::int32_t version, TStream& stream) {
  // Blocks before 1021 have neither marker nor flag, and copying is then permitted. From 1021 on,
  // a first word other than -1 is given back to the text, and the permission keeps the value it
  // had.
  if (version < 1021) {
    FPermitCopyToClipboard = true;
  } else if (stream.ReadValue<std::int32_t>() == -1) {
    FPermitCopyToClipboard = ReadBool(stream);
  } else {
    // No marker: the customer text starts right here.
    stream.Seek(-4, soFromCurrent);
  }
  const std::int64_t rest = stream.Remaining();
  // ReadBuffer takes a 32-bit size, so a longer rest is refused before the cast could cut it down.
  if (rest > INT32_MAX) throw EReadError("Stream read error");
  AnsiString text(static_cast<std::size_t>(rest), '\0');
  if (rest > 0) stream.ReadBuffer(text.data(), static_cast<std::int32_t>(rest));
  const std::vector<AnsiString> lines = SplitCustomerText(text);
  // Line 0 is the marker line; string 0 keeps the job's own marker.
  for (std::size_t i = 1; i < FCustomerInfo.size(); ++i)
    FCustomerInfo[i] = i < lines.size() ? lines[i] : AnsiString();
}

// ---------------------------------------------------------------- the job block

void CDesignFileBlocks::Write(TStream& stream) {
  // Read is the counterpart and takes these values by position alone. A value added, dropped or
  // moved here needs a new kJobBlockVersion and a matching version test there. The part block goes
  // first because Read starts with it.
  CJob& job = FJob;
  job.GetPart()->WritePartBlock(stream);
  TJobSettingsInfo& settings = job.GetJobSettingsInfo();
  stream.WriteValue<std::int32_t>(kJobBlockVersion);
  StoredPlanOf(job).WriteStoredPlan(stream);
  stream.WriteValue<std::int32_t>(job.FQuantity);
  stream.WriteValue<std::int32_t>(0);  // the second quantity word nothing reads
  stream.WriteValue<double>(job.FExtraCost);
  WriteBool(stream, job.FIsOrderCopy);
  stream.WriteValue<std::uint8_t>(settings.OrderType);
  stream.WriteValue<std::int32_t>(settings.OrderID);
  // This empty string, like the ones below and the 0.0, only holds a place: Read takes a value
  // there and drops it, so leaving one out would shift everything after it.
  WriteStringToStream(AnsiString(), stream);
  WriteStringToStream(settings.OrderRemark, stream);
  for (int i = 0; i < 3; ++i) WriteStringToStream(AnsiString(), stream);
  WriteStringToStream(settings.RequestedMaterialDescription, stream);
  stream.WriteValue<double>(0.0);
  WriteBool(stream, settings.UseRequestedMaterial);
  WriteStringToStream(settings.MachineIDs, stream);
  WriteStringToStream(AnsiString(), stream);
  WriteStringToStream(settings.GetSourceOfSaleText(), stream);
  WriteBool(stream, settings.ChangeRecommendedByStaff);
  stream.WriteValue<std::int8_t>(settings.CustomerSOSID);
  WriteStringToStream(settings.SourceOfSaleDetail, stream);
  WriteStringToStream(settings.ChangesSummary, stream);
  WriteStringToStream(job.FFunctionOfPart, stream);
  WriteBool(stream, job.FAllowMachineSubstitution);
  stream.WriteValue<std::uint8_t>(job.FPackingType);
  WriteStringToStream(job.FPartUsedIn, stream);
  WriteStringToStream(settings.PONumber, stream);
  WriteStringToStream(settings.CheckNumber, stream);
  stream.WriteValue<std::uint8_t>(settings.PaymentMethod);
  WriteStringToStream(settings.TaxExemptionReason, stream);
  stream.WriteValue<std::int32_t>(job.FSeenDeliveryDays);
  stream.WriteValue<double>(job.FSeenTotal);
  WriteStringToStream(job.FPlanCode, stream);
  // The count must agree with the number of ids the loop writes, since Read takes exactly that
  // many words before it turns to the customer text.
  stream.WriteValue<std::int32_t>(job.GetDecorativeItemsCount());
  for (std::int32_t id : job.FDecorativeItemIDs) stream.WriteValue<std::int32_t>(id);
  job.WriteCustomerInfo(stream);
}

std::uint8_t CDesignFileBlocks::Read(TStream& stream) {
  CJob& job = FJob;
  // A stream that ends here has no blocks at all. That is no error, and the job stays as it is.
  if (stream.Remaining() <= 0) return 0;
  if (const std::uint8_t result = job.GetPart()->ReadPartBlock(stream); result != 0) return result;
  TJobSettingsInfo& settings = job.GetJobSettingsInfo();
  try {
    auto v = stream.ReadValue<std::int32_t>();
    // The range goes up to 1099, so a word in it that is above kJobBlockVersion is refused as
    // newer instead of being taken for an unversioned block. A word such as 5 is put back and read
    // again below as the old plan value.
    if (v < 1001 || v > 1099) {
      // Blocks written before versioning: the word belongs to the next item.
      stream.Seek(-4, soFromCurrent);
      v = 1000;
    }
    if (v > kJobBlockVersion) return 3;
    if (v >= 1003) {
      if (const std::uint8_t result = StoredPlanOf(job).ReadStoredPlan(stream); result != 0) return result;
    } else {
      stream.ReadValue<std::int32_t>();  // the old plan value
    }
    job.FQuantity = stream.ReadValue<std::int32_t>();
    // The second word is read only to get past it; skipping this where the word exists would shift
    // the extra cost and all that follows.
    if (!HasNoSecondQuantity(DrawingVersionOf(*job.GetPart()))) stream.ReadValue<std::int32_t>();
    // A damaged or odd quantity is brought into range rather than refused: -5 becomes 0, and
    // anything above kMaxJobQuantity becomes that limit.
    job.FQuantity = std::clamp(job.FQuantity, 0, kMaxJobQuantity);
    if (v >= 1001) {
      const auto extra = stream.ReadValue<double>();
      // Not a number fails both tests.
      job.FExtraCost = extra <= 1e30 && extra >= -1e30 ? extra : 0.0;
    }
    if (v >= 1002) job.FIsOrderCopy = ReadBool(stream);
    // A setting whose version test fails is not reset: it keeps the value the job held before the
    // call.
    if (v >= 1004) {
      settings.OrderType = stream.ReadValue<std::uint8_t>();
      settings.OrderID = stream.ReadValue<std::int32_t>();
      ReadStringFromStream(stream);
      settings.OrderRemark = ReadStringFromStream(stream);
    }
    if (v >= 1005) {
      for (int i = 0; i < 3; ++i) ReadStringFromStream(stream);
      settings.RequestedMaterialDescription = ReadStringFromStream(stream);
      stream.ReadValue<double>();
    }
    if (v >= 1006) settings.UseRequestedMaterial = ReadBool(stream);
    if (v >= 1007) settings.MachineIDs = ReadStringFromStream(stream);
    if (v >= 1008) ReadStringFromStream(stream);
    // Present only from 1009 to 1016. The byte is dropped but has to be taken, or the strings
    // after it would be read one byte off.
    if (v >= 1009 && v <= 1016) stream.ReadValue<std::uint8_t>();
    if (v >= 1010) ReadStringFromStream(stream);  // the source-of-sale text, composed anew
    bool oldDecorativeFlag = false;
    // From 1024 on, a list of ids takes the place of this flag. It is kept until the list's
    // position is reached, since the options are filled in there.
    if (v >= 1011 && v <= 1023) oldDecorativeFlag = ReadBool(stream);
    if (v >= 1012) settings.ChangeRecommendedByStaff = ReadBool(stream);
    if (v >= 1013) {
      settings.CustomerSOSID = stream.ReadValue<std::int8_t>();
      settings.SourceOfSaleDetail = ReadStringFromStream(stream);
      if (v <= 1022) ReadStringFromStream(stream);
      // What the file says comes first; the stored answers only fill gaps. The id and the detail
      // are filled separately, so a file that gives an id but no detail may still get the stored
      // detail.
      std::int8_t storedID = 0;
      if (settings.CustomerSOSID == sosNotGiven && ReadStoredSourceOfSaleID(storedID))
        settings.CustomerSOSID = storedID;
      AnsiString storedDetail;
      if (settings.SourceOfSaleDetail.empty() && ReadStoredSourceOfSaleName(storedDetail))
        settings.SourceOfSaleDetail = storedDetail;
    }
    if (v >= 1014) settings.ChangesSummary = ReadStringFromStream(stream);
    if (v >= 1015) {
      job.FFunctionOfPart = ReadStringFromStream(stream);
      job.FAllowMachineSubstitution = ReadBool(stream);
    }
    if (v >= 1016) {
      job.FPackingType = stream.ReadValue<std::uint8_t>();
      // A byte beyond kPackInBulk is no packing type known here and falls back to kWrapStacks,
      // without failing the whole block.
      if (job.FPackingType > kPackInBulk) job.FPackingType = kWrapStacks;
    }
    if (v >= 1018) job.FPartUsedIn = ReadStringFromStream(stream);
    if (v >= 1019) {
      settings.PONumber = ReadStringFromStream(stream);
      settings.CheckNumber = ReadStringFromStream(stream);
      settings.PaymentMethod = stream.ReadValue<std::uint8_t>();
    }
    if (v >= 1020) settings.TaxExemptionReason = ReadStringFromStream(stream);
    // Versions 1017, 1021 and 1023 have no test of their own in this sequence: 1017 dropped the
    // byte after the 1008 string, 1023 dropped the string after the source-of-sale detail, and
    // 1021 concerns only the customer text.
    if (v >= 1022) {
      job.FSeenDeliveryDays = stream.ReadValue<std::int32_t>();
      job.FSeenTotal = stream.ReadValue<double>();
      job.FPlanCode = ReadStringFromStream(stream);
    }
    // Cleared for every version, so ids from an earlier load do not mix with the new ones. A block
    // before 1024 whose flag is missing or false leaves the list empty.
    job.ClearDecorativeItems();
    if (v >= 1024) {
      const std::int32_t count = ReadCount(stream, 4);
      for (std::int32_t i = 0; i < count; ++i) job.AddDecorativeItem(stream.ReadValue<std::int32_t>());
    } else if (oldDecorativeFlag) {
      // The old flag meant every decorative finish there was.
      if (IDecorativeItems* items = job.GetShop().GetDecorativeItems()) {
        for (std::int32_t i = 0; i < items->GetCount(); ++i) {
          TDecorativeItem* item = items->GetItem(i);
          ZASSERT_TEXT(item != nullptr, "DI != NULL");
          job.AddDecorativeItem(item->ID);
        }
      }
    }
    // Comes last because it takes all that remains of the stream. It gets the version for its own
    // test, with 1000 standing for an unversioned block.
    job.ReadCustomerInfo(v, stream);
  } catch (const EAssertionFailed&) {
    // Rethrown ahead of the general handler, so that a failed ZASSERT_TEXT above is not reported
    // as a damaged file.
    throw;
  } catch (const Exception&) {
    // Values assigned before the failure stay in the job and its settings; nothing is rolled back.
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- installation

void InstallDesignFileBlocks() {
  // The whole set of slots is copied, changed in one place and put back, so the other slots keep
  // their makers.
  TJobSlots slots = GetJobSlots();
  slots.Blocks = [](CJob& job) { return std::make_unique<CDesignFileBlocks>(job); };
  SetJobSlots(std::move(slots));
}

void RemoveDesignFileBlocks() {
  TJobSlots slots = GetJobSlots();
  // Without a maker, no further block objects come from this slot; those already handed out belong
  // to their holders.
  slots.Blocks = nullptr;
  SetJobSlots(std::move(slots));
}

// The job: a new job and its settings from the stored source of sale, the quantity, the
// customer's address, whether a price may be calculated, the source-of-sale texts, the
// decorative finish, the plan the customer chose, the reset for a new design, bulk packing,
// substitution and tools, the part's colour and display material, the thickness tolerance, the
// members made on first use, and the shipping tables the job's side answers from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/internal_error.h"
#include "foundation/material_tables.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "machines/machine_sequencer.h"
#include "machines/support/material_tables.h"
#include "pricing/info_collection.h"
#include "shipping/support/shipping_fixture.h"
#include "support/works_fixture.h"

using namespace works_test;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// Values of the application settings for the life of the object.
class ScopedAppSettings {
public:
  // Removes the values that Integer and String recorded, then the whole wizard key, which no
  // method here writes to. A test that stores nothing through this object but saves something
  // under that key still needs one in scope.
  ~ScopedAppSettings() {
    TRegistry registry;
    // The false keeps the clean-up from creating the key when no value was ever stored.
    if (registry.OpenKey(kAppSettingsKey, false))
      for (const AnsiString& name : names_) registry.DeleteValue(name);
    TRegistry wizard;
    wizard.DeleteKey(kWizardDataKey);
  }
  // Creates the key if it is missing and records the name after the write, so the destructor
  // deletes just what was set through this object.
  void Integer(const AnsiString& name, std::int32_t value) {
    TRegistry registry;
    registry.OpenKey(kAppSettingsKey, true);
    registry.WriteInteger(name, value);
    names_.push_back(name);
  }
  // Writes a string value even where the code under test expects a number, which one case of the
  // source-of-sale test relies on.
  void String(const AnsiString& name, const AnsiString& value) {
    TRegistry registry;
    registry.OpenKey(kAppSettingsKey, true);
    registry.WriteString(name, value);
    names_.push_back(name);
  }

private:
  std::vector<AnsiString> names_;
};

// Pieces of the volumes a test gives (cubic millimetres), or a failure.
class PlainPieces : public IPartPieces {
public:
  // Keeps the pointer, not a copy. The vector must outlive this object, and a change to it shows
  // in the next GetPieceVolumes; a null pointer makes that call throw.
  explicit PlainPieces(std::vector<double>* volumes) : Volumes(volumes) {}
  void GetPieceVolumes(std::vector<double>& cubicMm) override {
    if (Volumes == nullptr) throw Exception("the pieces cannot be computed");
    cubicMm = *Volumes;
  }
  std::vector<double>* Volumes;
};

// An inch cubed is 25.4 * 25.4 * 25.4 = 16387.064 cubic millimetres, rounded down here. Four of
// these are 65548, so a piece meant to sit exactly at a limit of 4.0 is not above it with the
// exact factor either.
constexpr double kCubicInch = 16387.0;

}  // namespace

// The number and the name are read independently of each other: a bad number falls back to
// sosNotGiven while the name beside it is still taken. A stored -1 is not treated as missing but
// reads as 0.
TEST(JobSettings, TheSourceOfSaleComesFromTheSettingsWhenStored) {
  const struct {
    const char* What;
    std::function<void(ScopedAppSettings&)> Store;
    // The ID has eight bits, so a stored 300 must be refused as a whole; cut to a byte it would
    // turn into 44 (300 - 256), a number nobody stored.
    std::int8_t ID;
    const char* Detail;
  } cases[] = {
      // Not given until the customer answers: a fresh home has no answer.
      {"nothing stored", [](ScopedAppSettings&) {}, sosNotGiven, ""},
      {"both stored",
       [](ScopedAppSettings& s) {
         s.Integer(kSourceOfSaleIDSetting, 3);
         s.String(kSourceOfSaleNameSetting, "Fine Woodworking");
       },
       3, "Fine Woodworking"},
      {"not given", [](ScopedAppSettings& s) { s.Integer(kSourceOfSaleIDSetting, -1); }, 0, ""},
      {"a text where a number belongs",
       [](ScopedAppSettings& s) {
         // The registry holds a string here, and its digits are not converted: the expected ID is
         // sosNotGiven, not 7.
         s.String(kSourceOfSaleIDSetting, "7");
         s.String(kSourceOfSaleNameSetting, "club");
       },
       sosNotGiven, "club"},
      {"beyond a byte", [](ScopedAppSettings& s) { s.Integer(kSourceOfSaleIDSetting, 300); }, sosNotGiven, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Made inside the loop so that its destructor clears the values before the next case;
    // otherwise "not given" would still find the name stored by "both stored".
    ScopedAppSettings settings;
    c.Store(settings);
    // Constructed after Store, because the settings are read while the object is being made.
    TJobSettingsInfo info;
    EXPECT_EQ(info.CustomerSOSID, c.ID);
    EXPECT_EQ(info.SourceOfSaleDetail, c.Detail);
    EXPECT_EQ(info.OrderType, otStandard);
  }
}

// The text is the source's name, " - " and the detail. The separator stays when the detail is
// empty ("Google - "), ID 6 drops the detail, and the IDs just outside the range, -1 and 9, give
// an empty text whatever the detail.
TEST(JobSettings, TheSourceOfSaleText) {
  const struct {
    std::int8_t ID;
    const char* Detail;
    const char* Text;
  } cases[] = {
      {6, "my brother", "Friend or co-worker"}, {2, "cnc.example", "Web site - cnc.example"},
      {0, "", "Google - "},                     {8, "radio", "Other - radio"},
      {-1, "x", ""},                            {9, "x", ""},
  };
  for (const auto& c : cases) {
    TJobSettingsInfo info;
    info.CustomerSOSID = c.ID;
    info.SourceOfSaleDetail = c.Detail;
    EXPECT_EQ(info.GetSourceOfSaleText(), c.Text) << static_cast<int>(c.ID);
  }
}

TEST(JobSettings, AResetKeepsTheSummaryOfChanges) {
  TJobSettingsInfo info;
  EXPECT_EQ(info.ChangesSummary, "");
  // Each field set from here on differs from its default, so a field that Reset passed over would
  // show up below.
  info.OrderType = otChangeInProgress;
  info.OrderID = 1234;
  info.MachineIDs = "12,14";
  info.ChangeRecommendedByStaff = true;
  info.ChangesSummary = "thicker";
  info.PONumber = "PO-1";
  info.TaxExemptionReason = "resale";
  info.RequestedMaterialDescription = "Brass";
  info.UseRequestedMaterial = true;
  // UsesMachineIDs follows the MachineIDs text: true for "12,14", and false again once Reset has
  // emptied it.
  EXPECT_TRUE(info.UsesMachineIDs());
  info.Reset();
  EXPECT_EQ(info.OrderType, otStandard);
  EXPECT_EQ(info.OrderID, 0);
  EXPECT_EQ(info.MachineIDs, "");
  EXPECT_FALSE(info.ChangeRecommendedByStaff);
  EXPECT_EQ(info.ChangesSummary, "thicker");
  EXPECT_EQ(info.PONumber, "");
  EXPECT_EQ(info.TaxExemptionReason, "");
  EXPECT_EQ(info.RequestedMaterialDescription, "");
  EXPECT_FALSE(info.UseRequestedMaterial);
  EXPECT_FALSE(info.UsesMachineIDs());
}

TEST_F(WorksTest, ANewJob) {
  ScopedAppSettings settings;
  // The settings are stored before the job is first asked for, since a new job takes its source of
  // sale from them.
  settings.Integer(kSourceOfSaleIDSetting, 4);
  settings.String(kSourceOfSaleNameSetting, "Make");
  CJob& job = Job();
  EXPECT_EQ(job.GetQuantity(), 1);
  EXPECT_EQ(job.GetPackingType(), kWrapEachPart);
  EXPECT_TRUE(job.FAllowMachineSubstitution);
  EXPECT_TRUE(job.FPermitCopyToClipboard);
  EXPECT_EQ(job.FPlanCode, "C");
  EXPECT_EQ(job.GetDecorativeItemsCount(), 0);
  EXPECT_EQ(job.GetJobSettingsInfo().OrderType, otStandard);
  EXPECT_EQ(job.GetJobSettingsInfo().CustomerSOSID, 4);
  EXPECT_EQ(job.GetJobSettingsInfo().SourceOfSaleDetail, "Make");
  EXPECT_FALSE(job.InfoMode);
  EXPECT_EQ(job.GetInfoCollection(), nullptr);
  // String 0 holds a fixed marker and no customer data, so the emptiness check below begins at 1.
  EXPECT_EQ(job.GetCustomerInfo(0), kCustomerInfoMarker);
  for (int i = 1; i < kCustomerInfoCount; ++i) EXPECT_EQ(job.GetCustomerInfo(i), "");
  // The strings run from 0 to 12, so 13 and -1 are the nearest indices outside on either side.
  // Both the getter and the setter answer with an exception.
  EXPECT_THROW(job.GetCustomerInfo(13), Exception);
  EXPECT_THROW(job.SetCustomerInfo(-1, "x"), Exception);
  // "MaxVolumeOfPartRandomlyPackedInBulk" of the general constants.
  EXPECT_EQ(job.FMaxBulkPartVolume, RealConstant("MaxVolumeOfPartRandomlyPackedInBulk"));
}

TEST_F(WorksTest, TheQuantityIsClampedAndOnlyAChangeMarksTheDesign) {
  CJob& job = Job();
  const struct {
    std::int32_t Stored, Read;
  } cases[] = {{-5, 0}, {0, 0}, {7, 7}, {1000000, 1000000}, {2000000, 1000000}};
  for (const auto& c : cases) {
    // Written straight to the field to get past SetQuantity. The limits, 0 and 1000000, are
    // applied on reading, and the field keeps what was stored.
    job.FQuantity = c.Stored;
    EXPECT_EQ(job.GetQuantity(), c.Read) << c.Stored;
  }

  job.FQuantity = 3;
  // The flags are cleared and the count of invalidations is noted first, so that whatever is seen
  // afterwards comes from SetQuantity alone.
  Works().SetModified(false);
  Part().SetAllOutdated(false);
  const int invalidations = Made.Plans->Invalidations;
  // Setting the quantity it already has must leave everything alone; otherwise merely confirming a
  // value would mark the design as modified and throw away its plans.
  job.SetQuantity(3);
  EXPECT_FALSE(Works().IsModified());
  EXPECT_FALSE(Part().IsOrderCalcOutdated());
  EXPECT_EQ(Made.Plans->Invalidations, invalidations);

  // A new quantity needs a new order price, not a new part price.
  job.SetQuantity(2000000);
  // The setter does not clamp either: the field holds 2000000 while GetQuantity would answer
  // 1000000.
  EXPECT_EQ(job.FQuantity, 2000000);
  EXPECT_TRUE(Works().IsModified());
  EXPECT_TRUE(Part().IsOrderCalcOutdated());
  EXPECT_TRUE(Part().ArePlansOutdated());
  EXPECT_FALSE(Part().IsPriceOutdated());
  EXPECT_EQ(Made.Plans->Invalidations, invalidations + 1);
}

TEST_F(WorksTest, TheShippingAddressIsTheCustomerStrings) {
  CJob& job = Job();
  // The new job's country string is empty, yet the address reports "U.S.A.". IsShipToUSA looks at
  // the string itself and so says no; the two answers can differ until a country is set.
  EXPECT_EQ(job.GetShippingAddress().Country, "U.S.A.");
  EXPECT_FALSE(job.IsShipToUSA());

  TShippingAddress address;
  address.FirstName = "Ada";
  address.LastName = "Byron";
  address.BusinessName = "Engines Ltd";
  address.Email = "ada@example.org";
  address.Phone = "555";
  address.Address1 = "1 Main St";
  address.Address2 = "Suite 2";
  address.City = "London";
  address.State = "LDN";
  address.Country = "United Kingdom";
  address.ZipCode = "N1";
  job.SetShippingAddress(address);
  // A string's position in this list is its customer-info index. The address fills 1 to 11; the
  // marker at 0 and string 12 are not part of it and stay as they were.
  const std::vector<AnsiString> expected = {kCustomerInfoMarker, "Ada", "Byron", "Engines Ltd", "ada@example.org",
                                            "555", "1 Main St", "Suite 2", "London", "LDN", "United Kingdom", "N1", ""};
  for (int i = 0; i < kCustomerInfoCount; ++i) EXPECT_EQ(job.GetCustomerInfo(i), expected[i]) << i;
  const TShippingAddress back = job.GetShippingAddress();
  EXPECT_EQ(back.FirstName, "Ada");
  EXPECT_EQ(back.Address2, "Suite 2");
  EXPECT_EQ(back.ZipCode, "N1");
  EXPECT_EQ(back.Country, "United Kingdom");

  for (const auto& [country, usa] : std::vector<std::pair<AnsiString, bool>>{
           {"U.S.A.", true}, {"u.s.a.", false}, {"USA", false}, {"U.S.A", false}, {" U.S.A.", false}}) {
    // The comparison is exact: another case, a missing dot or a leading space already makes the
    // country a foreign one.
    job.SetCustomerInfo(ciCountry, country);
    EXPECT_EQ(job.IsShipToUSA(), usa) << country;
  }
}

TEST_F(WorksTest, OnlyACancelOrderKeepsThePriceFromBeingCalculated) {
  // The loop relies on the order types being consecutive numbers from otStandard to
  // otCancelInProgress, so that none is left out.
  for (std::uint8_t type = otStandard; type <= otCancelInProgress; ++type) {
    Job().GetJobSettingsInfo().OrderType = type;
    const TPriceNonCalcInfo status = Job().GetPriceCalculationStatus();
    EXPECT_EQ(status.Allowed, type != otCancelInProgress) << int(type);
    // The reason is empty whenever the calculation is allowed, so a caller need not check Allowed
    // before showing it.
    EXPECT_EQ(status.Reason, type == otCancelInProgress ? kPriceNotCalculatedText : "") << int(type);
    EXPECT_EQ(Job().IsPriceCalculationAllowed(), status.Allowed);
  }
}

TEST_F(WorksTest, DecorativeItemsAreChosenOnceAndTheBentPartsItemOnlyForABentPart) {
  CJob& job = Job();
  // Of these four calls two take effect: the second 6 is a duplicate and 99 matches no item. The
  // list keeps the order of choosing, hence 6 before 4.
  job.AddDecorativeItem(6);
  job.AddDecorativeItem(6);
  job.AddDecorativeItem(99);
  job.AddDecorativeItem(4);
  EXPECT_EQ(job.FDecorativeItemIDs, (std::vector<std::int32_t>{6, 4}));
  EXPECT_TRUE(job.IsDecorativeJob());
  EXPECT_EQ(job.GetDecorativeItem(1), Made.Decorative->FindItem(4));
  EXPECT_EQ(job.IndexOfDecorativeItem(4), 1);
  // With two items chosen, 2 is the first index past the end. It ends in a fatal error carrying
  // the condition's text, unlike the customer strings, which throw an ordinary exception.
  EXPECT_THAT(FatalText([&] { job.GetDecorativeItemID(2); }),
              StartsWith(FatalPrefix("_Index >= 0 && _Index < DecorativeItemsCount", "src/jobs/job.cpp")));

  std::vector<TDecorativeItem*> applicable;
  job.GetApplicableDecorativeItems(applicable);
  ASSERT_EQ(applicable.size(), 2u);
  EXPECT_EQ(applicable[0]->ID, 4);
  EXPECT_EQ(applicable[1]->ID, 6);
  // Bending makes the part a bent one, which adds item 5 to the applicable items.
  UseMachines({mtBending});
  // The same vector is passed again and its old content is replaced: it ends with 3 items, not 2 +
  // 3.
  job.GetApplicableDecorativeItems(applicable);
  EXPECT_EQ(applicable.size(), 3u);

  // The boxes show the choice; Cancel keeps it, OK takes the boxes in the items' order.
  int control = 0;
  job.FillDecorativeItemsControl(&control);
  EXPECT_EQ(Made.Decorative->Control, &control);
  EXPECT_THAT(Made.Decorative->Shown,
              ElementsAre(std::pair<std::int32_t, bool>{4, true}, std::pair<std::int32_t, bool>{5, false},
                          std::pair<std::int32_t, bool>{6, true}));
  EXPECT_FALSE(Made.Decorative->Hint);
  // The user's clicks: item 4 is unticked and item 5 ticked, while 6 keeps its tick.
  Made.Decorative->Clicks = {{4, false}, {5, true}};
  job.ApplyDecorativeItemsControl(false);
  EXPECT_EQ(job.FDecorativeItemIDs, (std::vector<std::int32_t>{6, 4}));
  job.FillDecorativeItemsControl(&control);
  job.ApplyDecorativeItemsControl(true);
  // After the clicks 5 and 6 are ticked. They are stored as 5, 6 because the boxes are taken in
  // the items' order; the earlier order of choosing, with 6 first, is lost.
  EXPECT_EQ(job.FDecorativeItemIDs, (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(Made.Decorative->Reads, 2);

  // The hint to drop manual machining, when the mill allows it.
  UseMachines({mtMill});
  // The hint depends on the mill's own answer, so the fake mill is told to allow it before the
  // control is filled again.
  Machine<TestMill>(mtMill).Manual = true;
  job.FillDecorativeItemsControl(&control);
  EXPECT_TRUE(Made.Decorative->Hint);

  job.ClearDecorativeItems();
  EXPECT_FALSE(job.IsDecorativeJob());
}

TEST_F(WorksTest, TheSelectedPlanIsTheFirstBestPlanEqualToTheStoredOne) {
  PlanCount = 4;
  CJob& job = Job();
  PlainPlans& plans = *Made.Plans;
  // With no equal plan the index is -1 and the pointer null, so callers must test for that before
  // using either.
  EXPECT_EQ(job.GetSelectedMfgPlanIndex(), -1);
  EXPECT_EQ(job.GetSelectedMfgPlan(), nullptr);
  // Plans 2 and 3 both compare equal to the stored one; the search stops at the lower index.
  plans.Matching = {2, 3};
  EXPECT_EQ(job.GetSelectedMfgPlanIndex(), 2);
  EXPECT_EQ(job.GetSelectedMfgPlan(), plans.GetBestPlan(2));
  // A stored plan without records matches nothing.
  plans.StoredHasRecords = false;
  // The count of comparisons proves that the search is skipped altogether, not that it runs and
  // fails to match.
  const int comparisons = plans.Comparisons;
  EXPECT_EQ(job.GetSelectedMfgPlanIndex(), -1);
  EXPECT_EQ(plans.Comparisons, comparisons);

  // Choosing a plan stores it with the figures the customer saw.
  plans.Cost.DeliveryTime = 12;
  plans.Cost.GrandTotal = 345.67;
  job.SelectMfgPlan(1);
  EXPECT_EQ(plans.Stored, plans.GetBestPlan(1));
  EXPECT_EQ(job.FSeenDeliveryDays, 12);
  EXPECT_EQ(job.FSeenTotal, 345.67);
  // The parent program keeps its own figures.
  auto previous = SetRunFromParentHook([] { return true; });
  plans.Cost.DeliveryTime = 3;
  job.SelectMfgPlan(0);
  SetRunFromParentHook(previous);
  EXPECT_EQ(plans.Stored, plans.GetBestPlan(0));
  // Under the parent the plan itself is stored as usual, but the delivery time stays at the
  // earlier 12 and does not become 3.
  EXPECT_EQ(job.FSeenDeliveryDays, 12);

  // Four plans have the indices 0 to 3, so 4 is the first one refused.
  EXPECT_THAT(FatalText([&] { job.SelectMfgPlan(4); }),
              StartsWith(FatalPrefix("Index < FMultipleFabsManager->BestManufacturingPlansList->Count", "src/jobs/job.cpp")));
  EXPECT_THAT(FatalText([&] { job.SetStoredPlan(nullptr); }),
              StartsWith(FatalPrefix("_MfgPlan != NULL", "src/jobs/job.cpp")));
}

TEST_F(WorksTest, AResetMakesANewJobAndKeepsWhatTheCustomerSaw) {
  ScopedAppSettings settings;
  TShippingAddress stored;
  // Just the first name and country are given, so that a reset has to empty the other address
  // strings instead of leaving the job's old ones.
  stored.FirstName = "Grace";
  stored.Country = "Canada";
  stored.SaveToRegistry();

  CJob& job = Job();
  UseMachines({mtLaserCutter});
  AddLine(Design(), 0, mtLaserCutter);
  // From here each field gets a value that a new job would not have, which makes a field forgotten
  // by Reset visible below.
  job.FQuantity = 9;
  job.FExtraCost = 20;
  job.FPackingType = kPackInBulk;
  job.FAllowMachineSubstitution = false;
  job.FIsOrderCopy = true;
  job.FFunctionOfPart = "Lid";
  job.FPlanCode = "X";
  job.FPermitCopyToClipboard = false;
  job.FFoldingBoxThickness = 2;
  job.GetJobSettingsInfo().OrderType = otPrototype;
  job.AddDecorativeItem(4);
  job.FSeenDeliveryDays = 8;
  job.FSeenTotal = 99;
  // String 12 lies outside the address and survives the reset, while the last name, set next, is
  // overwritten by the stored address.
  job.SetCustomerInfo(12, "kept");
  job.SetCustomerInfo(ciLastName, "Hopper");
  // Noted beforehand because earlier steps may have prepared the machine already; the reset must
  // add exactly one.
  const int prepares = Machine<TestRun>(mtLaserCutter).Prepares;
  Works().MarkModified();

  job.Reset();
  EXPECT_EQ(job.GetQuantity(), 1);
  EXPECT_EQ(job.FExtraCost, 0.0);
  EXPECT_EQ(job.GetPackingType(), kWrapEachPart);
  EXPECT_TRUE(job.FAllowMachineSubstitution);
  EXPECT_FALSE(job.FIsOrderCopy);
  EXPECT_EQ(job.FFunctionOfPart, "");
  EXPECT_EQ(job.FPlanCode, "C");
  EXPECT_TRUE(job.FPermitCopyToClipboard);
  EXPECT_EQ(job.FFoldingBoxThickness, 0.0);
  EXPECT_EQ(job.GetJobSettingsInfo().OrderType, otStandard);
  EXPECT_FALSE(job.IsDecorativeJob());
  EXPECT_EQ(Part().GetMachinesCount(), 0);
  EXPECT_EQ(Design().GetContainer(0)->GetGraphObjCount(), 0);
  EXPECT_EQ(Machine<TestRun>(mtLaserCutter).Prepares, prepares + 1);
  // The design was marked as modified just before, so this shows that a reset clears the mark even
  // though it changed nearly everything.
  EXPECT_FALSE(Works().IsModified());
  EXPECT_TRUE(Part().IsPriceOutdated());
  EXPECT_TRUE(Part().ArePlansOutdated());
  EXPECT_EQ(Made.Plans->Resets, 1);
  // The address from the settings, the texts it lacks emptied.
  EXPECT_EQ(job.GetCustomerInfo(ciFirstName), "Grace");
  EXPECT_EQ(job.GetCustomerInfo(ciLastName), "");
  EXPECT_EQ(job.GetCustomerInfo(ciCountry), "Canada");
  EXPECT_EQ(job.GetCustomerInfo(0), kCustomerInfoMarker);
  EXPECT_EQ(job.GetCustomerInfo(12), "kept");
  EXPECT_EQ(job.FSeenDeliveryDays, 8);
  EXPECT_EQ(job.FSeenTotal, 99.0);
}

TEST_F(WorksTest, BulkPackingNeedsEveryPieceSmallEnough) {
  std::vector<double> volumes;
  bool fails = false;
  TJobSlots slots = GetJobSlots();
  // The lambda holds references to two locals, so the slots must be put back before the test
  // returns. Whether it hands out null is decided when the pieces are made, not when they are
  // measured.
  slots.Pieces = [&](CPart&) { return std::make_unique<PlainPieces>(fails ? nullptr : &volumes); };
  TJobSlots previous = SetJobSlots(slots);
  CJob& job = Job();
  // The limit is in cubic inches while the pieces report cubic millimetres, so the job has to
  // convert before comparing.
  job.FMaxBulkPartVolume = 4.0;
  // Nothing drawn: nothing large.
  EXPECT_TRUE(job.CanBePackedInBulk());
  AddLine(Design(), 0, mtLaserCutter);
  const struct {
    std::vector<double> Volumes;
    bool Bulk;
  } cases[] = {
      {{1 * kCubicInch, 3 * kCubicInch}, true},
      {{4 * kCubicInch}, true},
      {{1 * kCubicInch, 4.001 * kCubicInch}, false},
      {{}, true},
  };
  for (const auto& c : cases) {
    // The pieces object points at this vector, so the next question sees the new volumes. A piece
    // of exactly 4 cubic inches still passes, one of 4.001 refuses the whole part even beside a
    // small one, and an empty list passes.
    volumes = c.Volumes;
    EXPECT_EQ(job.CanBePackedInBulk(), c.Bulk) << testing::PrintToString(c.Volumes);
  }
  // Pieces that cannot be measured are not small: not even a first small one makes it bulk.
  DestroyWorks();
  fails = true;
  // The new job has taken its limit from the general constants again, so the test's value must be
  // set once more.
  Job().FMaxBulkPartVolume = 4.0;
  EXPECT_FALSE(Job().CanBePackedInBulk());
  SetJobSlots(previous);
  DestroyWorks();
  // With the former slots there is no pieces object at all, which also counts as not small enough.
  EXPECT_EQ(Part().GetPieces(), nullptr);
  EXPECT_FALSE(Job().CanBePackedInBulk());
}

TEST_F(WorksTest, SubstitutionToolsAndWhatThereIsToMakeOrShip) {
  CJob& job = Job();
  // Before any machine is used there is no main machine. The question is then a fatal error and
  // not a plain false, so callers must make sure of a machine first.
  EXPECT_THAT(FatalText([&] { job.IsMachineSubstitutionApplicable(); }),
              StartsWith(FatalPrefix("FFM != NULL", "src/jobs/job.cpp")));
  UseMachines({mtLaserCutter});
  EXPECT_TRUE(job.IsMachineSubstitutionAllowed());
  EXPECT_TRUE(job.IsMachineSubstitutionApplicable());
  // Turning the customer's choice off forbids substitution. It is turned on again so that the next
  // refusal can come from the machine alone.
  job.FAllowMachineSubstitution = false;
  EXPECT_FALSE(job.IsMachineSubstitutionAllowed());
  job.FAllowMachineSubstitution = true;
  UseMachines({mtExtrusion});
  EXPECT_FALSE(job.IsMachineSubstitutionAllowed());  // a run-and-tool machine
  EXPECT_FALSE(job.IsMachineSubstitutionApplicable());

  TestTool& tool = Machine<TestComposite>(mtPunch).Tool();
  UseMachines({mtPunch});
  // With no parts ordered, the tool alone decides what there is to make or ship.
  job.FQuantity = 0;
  const struct {
    std::uint8_t Origin;
    std::int32_t Tools;
    std::uint8_t Storage;
    bool ToMake, ToShip;
  } cases[] = {
      {toManufacture, 1, 0, true, false},
      {toManufacture, 0, 1, false, true},
      {toReuse, 2, 0, false, false},
      {toSuppliedByCustomer, 1, 1, false, true},
  };
  for (const auto& c : cases) {
    // A tool is made only if its origin is toManufacture and its quantity is above zero; two
    // reused tools make nothing. Shipping follows the storage value instead, even for a tool the
    // customer supplied.
    tool.SetToolOrigin(c.Origin);
    tool.FToolQuantity = c.Tools;
    tool.FToolStorage = c.Storage;
    EXPECT_EQ(job.HasToolsToMake(), c.ToMake);
    EXPECT_EQ(job.HasSomethingToMake(), c.ToMake);
    EXPECT_EQ(job.HasSomethingToShip(), c.ToShip);
  }
  // The tool left over from the last case is not to be made, so the single part is what turns
  // HasSomethingToMake to true.
  job.FQuantity = 1;
  EXPECT_TRUE(job.HasSomethingToMake());
  EXPECT_TRUE(job.HasSomethingToShip());
}

TEST_F(WorksTest, ThePartsColourAndTheMaterialItIsShownIn) {
  CJob& job = Job();
  // Red is in the lowest byte, green times 256 and blue times 65536. The first colour, for a part
  // without machines, is therefore 0xA5A1A8 and the bent part's below is 0x198C19.
  EXPECT_EQ(job.GetPartColor(), 168u + 256u * 161u + 65536u * 165u);
  UseMachines({mtLaserCutter, mtBending});
  EXPECT_EQ(job.GetPartColor(), 25u + 256u * 140u + 65536u * 25u);
  EXPECT_EQ(job.GetDisplayMaterial(), nullptr);
  // A vacuum-molded part shows the mold tool's material (none chosen here).
  UseMachines({mtVacMold});
  Machine<TestComposite>(mtVacMold).Tool().FToolMaterialCode = -1;
  EXPECT_EQ(job.GetDisplayMaterial(), nullptr);
}

TEST_F(WorksTest, ValidatorAndCalculatorAreMadeOnFirstUseAndTheRulesRefilled) {
  CJob& job = Job();
  EXPECT_EQ(Made.Validators, 0);
  // Asking twice must give the same pointer and leave the count at 1; a second object would lose
  // whatever the first had gathered.
  IJobValidator* validator = job.GetValidator();
  EXPECT_EQ(job.GetValidator(), validator);
  EXPECT_EQ(Made.Validators, 1);
  IJobCalculator* calculator = job.GetCalculator();
  EXPECT_EQ(job.GetCalculator(), calculator);
  EXPECT_EQ(Made.Calculators, 1);
  CShopManager* rules = job.GetShopManager();
  // The first argument is the machine that must wait: bending comes after laser cutting, and the
  // reverse question is denied.
  EXPECT_TRUE(rules->MustComeAfter(mtBending, mtLaserCutter));
  EXPECT_FALSE(rules->MustComeAfter(mtLaserCutter, mtBending));
}

TEST_F(WorksTest, TheBreakdownReachesTheMachinesOnlyWhileTheJobHasOne) {
  CJob& job = Job();
  EXPECT_EQ(job.GetPricingInfo(), nullptr);
  // The job takes ownership of the collection. Setting null below drops it, so pointers obtained
  // from GetPricingInfo must not be used after that.
  job.SetInfoCollection(std::make_unique<CInfoCollection>(0));
  IPricingInfo* info = job.GetPricingInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Works().GetPricingInfo(), info);
  job.SetInfoCollection(nullptr);
  EXPECT_EQ(job.GetPricingInfo(), nullptr);
  // The mode is a flag of its own: the works report it although the job has no collection at this
  // point.
  job.InfoMode = true;
  EXPECT_TRUE(Works().GetJobInfoMode());
}

// The job over the sample price file: its shipping tables answer for the fabricators, the
// materials list and the shipping manager.
TEST_F(WorksTest, TheJobsShippingTablesAnswerTheCountriesAndTheFabricatorsPlaces) {
  {
    shipping_test::StoreWith sample(shipping_test::SampleIniText());
    CFabricatorsManager fabricators(nullptr, &sample.store);
    // Both pointers are set before the job is asked for, so that its shipping tables are built
    // over the sample file.
    PriceFile = &sample.store;
    Fabricators = &fabricators;
    CJob& job = Job();
    ASSERT_NE(job.GetShippingManager()->GetGeoCalculator(), nullptr);
    ASSERT_GT(fabricators.GetFabricatorsCount(), 0);
    TFabricatorProperties* fabricator = fabricators.GetFabricator(0);
    const CGeoLocation place = job.GetShippingManager()->GetPointLocation(fabricator->ID);
    EXPECT_EQ(place.City, fabricator->City);
    EXPECT_EQ(place.State, fabricator->State);
    AnsiString name;
    EXPECT_TRUE(Works().GetCountryNames()->FindCountryName(1, name));
    EXPECT_EQ(name, "U.S.A.");
    EXPECT_EQ(fabricator->GetCountryName(), "U.S.A.");
    EXPECT_FALSE(Works().GetCountryNames()->FindCountryName(987654, name));
    std::int32_t region = -1;
    EXPECT_TRUE(job.GetCountryRegions().FindCountryRegion(1, region));
    EXPECT_FALSE(job.GetCountryRegions().FindCountryRegion(987654, region));
    // The ship-to address is the job's.
    job.SetCustomerInfo(ciCity, "Springfield");
    EXPECT_EQ(job.GetShippingManager()->GetPointLocation(kLocationCustomer).City, "Springfield");
    // The works must go before this block ends, because they were built over the store and the
    // fabricators, which are locals of the block.
    DestroyWorks();
  }
  // Without the price file's data nothing is found.
  PriceFile = nullptr;
  Fabricators = nullptr;
  std::int32_t region = -1;
  EXPECT_FALSE(Job().GetCountryRegions().FindCountryRegion(1, region));
  EXPECT_EQ(Job().GetShippingManager()->GetGeoCalculator(), nullptr);
}

// The thickness tolerance over a tolerances table whose largest value is 5 percent.
class ThicknessTolerance : public WorksTest {
protected:
  // The tables are filled before a test asks for its job, since the tolerance rules look up the
  // largest value, here the 5 of the second row.
  ThicknessTolerance() {
    store.SetText(
        "[MATERIAL_TOLERANCES]\n"
        "Structure=MATERIAL_TOLERANCESCount;Names;Tolerance;CostDiscount\n"
        "1=1;Standard;0;0\n"
        "2=2;Commercial;5;2.5\n");
    CreateMaterialTables(store);
  }
  // The job goes first because it may still use the tables, then the tables built from the store,
  // and last the store's unsaved text is dropped.
  ~ThicknessTolerance() override {
    DestroyWorks();
    FreeMaterialTables();
    store.DiscardChanges();
  }
  price_test::TempFolder dir;
  // Declared after the folder because it needs a path inside it; members are destroyed in reverse,
  // so the store is gone before its folder.
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
};

TEST_F(ThicknessTolerance, DependsOnTheMainMachineAndForTheMillOnTheDrawnHeight) {
  CJob& job = Job();
  EXPECT_FALSE(job.IsThicknessToleranceApplicable(10.0));  // no main machine
  UseMachines({mtBending, mtLaserCutter});
  EXPECT_TRUE(job.IsThicknessToleranceApplicable(10.0));
  UseMachines({mtExtrusion});
  EXPECT_FALSE(job.IsThicknessToleranceApplicable(10.0));

  UseMachines({mtMill});
  TestMill& mill = Machine<TestMill>(mtMill);
  // The thinnest stock the tolerance allows (10 - 5 %) must not be thicker than the part.
  const struct {
    bool AllSurfaces;
    double DrawnHeight;
    bool Applies;
  } cases[] = {{false, 9.6, true}, {false, 9.5, true}, {false, 9.4, false}, {true, 20.0, false}};
  // The limit is 10 - 0.5 = 9.5: heights of 9.6 and 9.5 pass and 9.4 does not. A mill that works
  // all surfaces is refused even at 20.0, so the height does not matter there.
  for (const auto& c : cases) {
    mill.AllSurfaces = c.AllSurfaces;
    mill.DrawnHeight = c.DrawnHeight;
    EXPECT_EQ(job.IsThicknessToleranceApplicable(10.0), c.Applies) << c.DrawnHeight;
  }
  Part().SetThickness(10.0);
  mill.AllSurfaces = false;
  mill.DrawnHeight = 9.6;
  // Without an argument the part's own thickness is used; set to 10.0 it gives the same limit of
  // 9.5, which 9.6 meets.
  EXPECT_TRUE(job.IsThicknessToleranceApplicable());
}

/*
 * Decides whether a finishing method may be combined with a material or with another method. The
 * constructor loads three tables into lists, turning each object text into a kind and a code
 * through ParseObject. A question becomes a pair of such references, which PairAllowed holds
 * against each rule until one forbids it; ObjectsMatch expands sets and uses ConvertObject to
 * bring two different kinds to a common one. The lists are not changed after loading, so the
 * answers depend on them and on the finisher's and owner's records.
 */
#include "forming/finishing_compatibility.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "forming/finisher.h"
#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"

namespace {

// The order must follow TFinishingObjectKind, because ParseObject takes the index plus one as the
// kind.
constexpr std::array<const char*, 6> kKindCodes = {"FINTY", "FINID", "MATID", "MATGR", "BSMET", "SETID"};

// The decimal integer of the whole text (a sign and blanks around allowed), or -1.
std::int32_t ParseCode(const AnsiString& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol reports overflow only through errno, which it does not reset on success, so an old
  // value has to be cleared first.
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return -1;
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  // Anything but blanks after the digits rejects the whole text: "12 " gives 12, "12x" gives -1.
  return *end == '\0' ? static_cast<std::int32_t>(value) : -1;
}

// Walks every record of a price-file table; a table the store lacks has none.
template <class Read>
void ReadTable(TCryptIniFile* store, const char* name, Read read) {
  if (store == nullptr || !store->SectionExists(name)) return;
  auto table = std::make_unique<TDataTable>(store, name);
  table->Open();
  const std::int32_t count = table->GetRecordCount();
  // The table stands on the current record when read is called, so the callbacks ask for fields
  // without an index. The walk ends early at the first record that cannot be selected.
  for (std::int32_t i = 0; i < count && table->SetCurrentRecord(i); ++i) read(*table);
  table->Close();
}

}  // namespace

CFinishingCompatibilityManager::CFinishingCompatibilityManager(CFinisher& finisher, TCryptIniFile* store)
    : FFinisher(finisher) {
  LoadRules(store);
  LoadSets(store);
  LoadSetEntries(store);
}

TFinishingObjectRef CFinishingCompatibilityManager::ParseObject(const AnsiString& text) {
  TFinishingObjectRef object;
  if (text.size() <= 5) return object;
  AnsiString prefix = text.substr(0, 5);
  // toupper is undefined for negative values, so a char is widened as unsigned first.
  for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < kKindCodes.size(); ++i)
    if (prefix == kKindCodes[i]) {
      object.Kind = static_cast<std::uint8_t>(i + 1);
      break;
    }
  // The code is parsed even when the prefix is unknown; the kind then stays fokNone, and such a
  // rule object matches no method or material. "FINID12" is found at index 1 and becomes kind 2
  // with code 12.
  object.Code = ParseCode(text.substr(5));
  return object;
}

void CFinishingCompatibilityManager::LoadRules(TCryptIniFile* store) {
  FRules.clear();
  ReadTable(store, "FinishingCompatibilityTable", [this](TDataTable& table) {
    TFinishingCompatibilityEntry rule;
    rule.Object1 = ParseObject(table.GetField("Object1"));
    rule.Object2 = ParseObject(table.GetField("Object2"));
    rule.Relation = table.GetField("Relation");
    rule.Condition = table.GetField("Condition");
    FRules.push_back(rule);
  });
}

void CFinishingCompatibilityManager::LoadSets(TCryptIniFile* store) {
  FSets.clear();
  ReadTable(store, "FinishingCompatibilitySetsTable", [this](TDataTable& table) {
    FSets.push_back({table.GetCode(table.GetCurrentRecord()), table.GetField("Names")});
  });
}

void CFinishingCompatibilityManager::LoadSetEntries(TCryptIniFile* store) {
  FSetEntries.clear();
  ReadTable(store, "FinishingCompatibilitySetEntriesTable", [this](TDataTable& table) {
    FSetEntries.push_back({table.GetIntField("SetID"), ParseObject(table.GetField("Object"))});
  });
}

bool CFinishingCompatibilityManager::ConvertObject(TFinishingObjectRef& object, std::uint8_t kind) {
  if (object.Kind == kind) return true;
  // Conversion goes only from the particular to the general, since a type or group does not name
  // one method or material.
  if (object.Kind == fokMethod && (kind == fokFinishingType || kind == fokBaseMetal)) {
    const TFinishingMethod* method = FFinisher.FindMethod(object.Code);
    if (method == nullptr) return false;
    object = {kind, kind == fokFinishingType ? static_cast<std::int32_t>(method->Type) : method->BaseMetalCode};
    return true;
  }
  if (object.Kind == fokMaterial && kind == fokMaterialGroup) {
    TRawMaterial* material = FFinisher.GetOwner().FindRawMaterial(object.Code);
    // A material the list lacks belongs to no group.
    if (material == nullptr) return false;
    object = {fokMaterialGroup, material->GroupCode};
    return true;
  }
  return false;
}

bool CFinishingCompatibilityManager::ObjectsMatch(const TFinishingObjectRef& query, const TFinishingObjectRef& rule,
                                                  bool inSet) {
  if (rule.Kind == fokSet) {
    // Sets are one level deep: a set among a set's members never matches.
    if (inSet) return false;
    // Membership is decided by SetID alone, and the list of set names is not consulted. The first
    // matching member is enough, so duplicates change nothing.
    for (const TFinishingCompatibilitySetEntry& entry : FSetEntries)
      if (entry.SetID == rule.Code && ObjectsMatch(query, entry.Object, true)) return true;
    return false;
  }
  // Works on copies, because a conversion overwrites the reference and the caller's query is
  // needed again for the next rule.
  TFinishingObjectRef a = rule;
  TFinishingObjectRef b = query;
  // Either side may be the one converted. For method 12 of type 3 against a rule for type 3, the
  // rule cannot become a method, so the query becomes type 3 and the codes agree.
  if (a.Kind != b.Kind && !ConvertObject(a, b.Kind) && !ConvertObject(b, a.Kind)) return false;
  return a.Code == b.Code;
}

// One matching rule forbids the pair, and an empty rule list allows everything. Both orders are
// tried: with a rule of method 12 and material group 3, a query of a group 3 material and method
// 12 matches only crosswise.
bool CFinishingCompatibilityManager::PairAllowed(const TFinishingObjectRef& p, const TFinishingObjectRef& q) {
  for (const TFinishingCompatibilityEntry& rule : FRules) {
    if (ObjectsMatch(p, rule.Object1) && ObjectsMatch(q, rule.Object2)) return false;
    if (ObjectsMatch(p, rule.Object2) && ObjectsMatch(q, rule.Object1)) return false;
  }
  return true;
}

bool CFinishingCompatibilityManager::IsMethodCompatibleWithMaterial(std::int32_t methodID) {
  TRawMaterial* material = FFinisher.GetOwner().GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FFinisher->Part->RawMaterial != NULL");
  return PairAllowed({fokMaterial, material->Code}, {fokMethod, methodID});
}

bool CFinishingCompatibilityManager::AreMethodsCompatible(std::int32_t firstMethodID, std::int32_t secondMethodID) {
  return PairAllowed({fokMethod, firstMethodID}, {fokMethod, secondMethodID});
}

// Compares the method directly, without the rule lists or the catalogue, so a set reference gives
// false even if the set contains the method.
bool CFinishingCompatibilityManager::MethodMatchesObject(const TFinishingMethod& method,
                                                         const TFinishingObjectRef& object) {
  if (object.Kind == fokFinishingType) return method.Type == object.Code;
  if (object.Kind == fokMethod) return method.ID == object.Code;
  return false;
}

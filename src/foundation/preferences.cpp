/*
 * Keeps the user's preferences as a list of typed options, each tying a settings name to a
 * default, a cached value and often a bound CPreferences field. Where a field is bound, it wins
 * over the cache on saving, on reading by name and on filling a control. Load takes stored values
 * or defaults, the control methods move values to and from a dialog, and Save writes the options
 * in one batch. Constructing a CPreferences only registers the options, so Load must run before
 * their values mean anything. Machine colours are loaded, saved and assigned alongside by their
 * own manager.
 */
#include "foundation/preferences.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/assertion.h"
#include "foundation/registry_manager.h"
#include "foundation/secret_scrambler.h"
#include "foundation/units.h"

namespace {

// Not owned here. While it is null no option finds a control, and reading from or writing to
// controls does nothing.
IOptionControls* dialogControls = nullptr;

// A static inside a function is built on first use. The global preferences object asks for this
// source during static initialisation, when a plain global of another file might not exist yet.
std::function<const CMachineColorsManager*()>& CoreColorsSource() {
  static std::function<const CMachineColorsManager*()> source;
  return source;
}
std::function<void(std::uint8_t)>& DefaultMachineListener() {
  static std::function<void(std::uint8_t)> listener;
  return listener;
}

constexpr double kInch = 25.4;
constexpr double kPi = 3.14159265358979323846;

// The manager the options read and write through; reads treat a missing one as an empty store.
CRegistryManager* OpenManager() {
  CRegistryManager* reg = GlobalRegistryManager;
  // A manager that exists but is not open counts as missing; reading never opens it.
  return (reg && reg->FOpened) ? reg : nullptr;
}

CRegistryManager& WritableManager() {
  ZASSERT(GlobalRegistryManager != NULL);
  // Unlike reading, writing insists on a manager and opens it when needed.
  GlobalRegistryManager->EnsureOpen();
  return *GlobalRegistryManager;
}

// Reads one stored value with read(); false when there is none or it has another type, in
// which case the option takes its default. A damaged value must not stop the other options
// from loading, nor leave them at zero.
template <typename Read>
bool ReadStored(const AnsiString& name, Read read) {
  CRegistryManager* reg = OpenManager();
  if (!reg) return false;
  try {
    if (!reg->ValueExists(name)) return false;
    // read stores the value itself. When it throws, the false below makes the caller put the
    // default over whatever was there.
    read(*reg);
    return true;
  } catch (const Exception&) {
    return false;  // a value of another type, or a secret whose key cannot be read
  }
}

// The cast is unchecked: bound must point to a T. The typed Add methods of CPreferences ensure
// this by pairing each option class with a pointer of its value type.
template <typename T>
void SetBound(void* bound, const T& value) {
  if (bound) *static_cast<T*>(bound) = value;
}

// The bound field is the current value whenever there is one, because the program changes such
// fields directly and the option's cache does not notice.
template <typename T>
T BoundOr(const void* bound, const T& value) {
  return bound ? *static_cast<const T*>(bound) : value;
}

// Reads a decimal integer; false when the text is no integer.
bool ParseInt(const AnsiString& text, std::int32_t& value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old error would make a
  // good number fail.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // The end must reach the full length, so "12a" is refused. The range test is needed where long
  // has 64 bits: 3000000000 parses there but does not fit the result.
  if (errno != 0 || end != text.c_str() + text.size() || v < INT32_MIN || v > INT32_MAX) return false;
  // strtol skips leading blanks; an integer text has none
  if (text[0] == ' ' || text[0] == '\t') return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

void SetPreferencesDialogControls(IOptionControls* controls) { dialogControls = controls; }
IOptionControls* PreferencesDialogControls() { return dialogControls; }

void SetCoreMachineColorsSource(std::function<const CMachineColorsManager*()> source) {
  CoreColorsSource() = std::move(source);
}
void SetDefaultMachineListener(std::function<void(std::uint8_t)> listener) {
  DefaultMachineListener() = std::move(listener);
}

IOptionControl* COption::FindControl() const {
  // An empty name or "0" marks an option without a control; the char, real and binary options use
  // "0".
  if (FControlName.empty() || FControlName == "0" || !dialogControls) return nullptr;
  return dialogControls->FindControl(FControlName);
}

// ----- integer -----

CIntOption::CIntOption(std::int32_t def, const AnsiString& controlName) : FDefault(def), FValue(0) {
  // The value starts at 0, not at def; the default comes in only when Load finds nothing usable.
  FControlName = controlName;
}

void CIntOption::Load() {
  // With nothing stored under "Autosave interval", the value becomes the default 10, and the line
  // after copies it to the bound FAutosaveInterval.
  if (!ReadStored(FValueName, [&](CRegistryManager& r) { FValue = r.ReadInteger(FValueName); }))
    FValue = FDefault;
  SetBound(FBound, FValue);
}

// Saves the bound field when there is one, as the cached value may be older.
void CIntOption::Save() { WritableManager().WriteInteger(FValueName, BoundOr(FBound, FValue)); }

void CIntOption::Assign(const COption& other) {
  // The other option must be of the same class. Only values are copied; the name, default, control
  // and binding stay as they are.
  const auto* o = dynamic_cast<const CIntOption*>(&other);
  ZASSERT(o != NULL);
  FValue = o->FValue;
  // Copied from field to field, because the other option's cache may lag behind its field. If just
  // one side is bound, this side's field keeps its value.
  if (FBound && o->FBound) SetBound(FBound, *static_cast<const std::int32_t*>(o->FBound));
}

void CIntOption::ReadFromControl() {
  IOptionControl* control = FindControl();
  if (!control) return;
  if (control->Kind() == IOptionControl::ckEdit) {
    // Text that is no integer brings back the default, not the value held before the edit.
    if (!ParseInt(control->GetText(), FValue)) FValue = FDefault;
  } else if (control->Kind() == IOptionControl::ckSpinEdit) {
    FValue = control->GetValue();
    // Clamped to the control's own limits: with limits 1 and 8, an entry of 12 becomes 8 and an
    // entry of 0 becomes 1.
    if (FValue > control->GetMaxValue()) FValue = control->GetMaxValue();
    if (FValue < control->GetMinValue()) FValue = control->GetMinValue();
  }
  SetBound(FBound, FValue);
}

void CIntOption::WriteToControl() {
  IOptionControl* control = FindControl();
  if (!control) return;
  // The cache is refreshed from the field first, so the dialog shows changes the program made
  // directly.
  FValue = BoundOr(FBound, FValue);
  if (control->Kind() == IOptionControl::ckSpinEdit)
    control->SetValue(FValue);
  else if (control->Kind() == IOptionControl::ckEdit)
    control->SetText(std::to_string(FValue));
}

// ----- boolean -----

CBoolOption::CBoolOption(bool def, const AnsiString& controlName) : FDefault(def), FValue(false) {
  FControlName = controlName;
}

void CBoolOption::Load() {
  // A stored value that cannot be read as a boolean gives the default, not false.
  if (!ReadStored(FValueName, [&](CRegistryManager& r) { FValue = r.ReadBool(FValueName); }))
    FValue = FDefault;
  SetBound(FBound, FValue);
}

void CBoolOption::Save() { WritableManager().WriteBool(FValueName, BoundOr(FBound, FValue)); }

void CBoolOption::Assign(const COption& other) {
  const auto* o = dynamic_cast<const CBoolOption*>(&other);
  ZASSERT(o != NULL);
  FValue = o->FValue;
  if (FBound && o->FBound) SetBound(FBound, *static_cast<const bool*>(o->FBound));
}

void CBoolOption::ReadFromControl() {
  IOptionControl* control = FindControl();
  if (!control) return;
  FValue = control->GetChecked();
  SetBound(FBound, FValue);
}

void CBoolOption::WriteToControl() {
  IOptionControl* control = FindControl();
  if (!control) return;
  // As for integers, the field's current state is taken over before the box is set.
  FValue = BoundOr(FBound, FValue);
  control->SetChecked(FValue);
}

// ----- char (one byte, stored sign-extended) -----

CCharOption::CCharOption(std::uint8_t def) : FDefault(def), FValue(0) { FControlName = "0"; }

void CCharOption::Load() {
  if (!ReadStored(FValueName, [&](CRegistryManager& r) {
        // The mask undoes the sign extension done by Save: a stored -56 becomes 200 again.
        FValue = static_cast<std::uint8_t>(r.ReadInteger(FValueName) & 0xff);
      }))
    FValue = FDefault;
  SetBound(FBound, FValue);
}

void CCharOption::Save() {
  const auto byte = BoundOr(FBound, FValue);
  // Bytes from 128 up are stored as negative numbers, so 200 is written as -56. Load must keep its
  // mask to match.
  WritableManager().WriteInteger(FValueName, static_cast<std::int8_t>(byte));
}

void CCharOption::Assign(const COption& other) {
  const auto* o = dynamic_cast<const CCharOption*>(&other);
  ZASSERT(o != NULL);
  FValue = o->FValue;
  if (FBound && o->FBound) SetBound(FBound, *static_cast<const std::uint8_t*>(o->FBound));
}

// ----- real -----

CFloatOption::CFloatOption(double def) : FDefault(def), FValue(0) { FControlName = "0"; }

void CFloatOption::Load() {
  // A value set to nothing usable falls back here as with the other types, and a null binding
  // leaves the result in the cache alone.
  if (!ReadStored(FValueName, [&](CRegistryManager& r) { FValue = r.ReadFloat(FValueName); }))
    FValue = FDefault;
  SetBound(FBound, FValue);
}

void CFloatOption::Save() { WritableManager().WriteFloat(FValueName, BoundOr(FBound, FValue)); }

void CFloatOption::Assign(const COption& other) {
  const auto* o = dynamic_cast<const CFloatOption*>(&other);
  ZASSERT(o != NULL);
  FValue = o->FValue;
  if (FBound && o->FBound) SetBound(FBound, *static_cast<const double*>(o->FBound));
}

// ----- string -----

CStringOption::CStringOption(const AnsiString& def, const AnsiString& controlName, bool secret)
    : FSecret(secret), FDefault(def) {
  FControlName = controlName;
}

void CStringOption::Load() {
  if (!ReadStored(FValueName, [&](CRegistryManager& r) {
        AnsiString stored = r.ReadString(FValueName);
        // Unscrambling happens inside the guarded read, so an Exception it throws leads to the
        // default instead of ending the whole Load.
        FValue = FSecret ? UnscrambleSecret(stored, PreferencesSecretKey()) : stored;
      }))
    FValue = FDefault;
  SetBound(FBound, FValue);
}

void CStringOption::Save() {
  // Cache and bound field hold the plain text; a secret is scrambled only on its way to the store,
  // so Load and Save must use the same key.
  const AnsiString value = BoundOr(FBound, FValue);
  WritableManager().WriteString(FValueName,
                                FSecret ? ScrambleSecret(value, PreferencesSecretKey()) : value);
}

void CStringOption::Assign(const COption& other) {
  const auto* Option = dynamic_cast<const CStringOption*>(&other);
  ZASSERT(Option);
  FValue = Option->FValue;
  // The secret mark travels with the value, so a copied secret is also scrambled when this option
  // is saved.
  FSecret = Option->FSecret;
  if (FBound && Option->FBound) SetBound(FBound, *static_cast<const AnsiString*>(Option->FBound));
}

void CStringOption::ReadFromControl() {
  IOptionControl* control = FindControl();
  if (!control) return;
  FValue = control->GetText();
  SetBound(FBound, FValue);
}

void CStringOption::WriteToControl() {
  IOptionControl* control = FindControl();
  if (!control) return;
  FValue = BoundOr(FBound, FValue);
  control->SetText(FValue);
}

// ----- binary and colour -----

CBinaryOption::CBinaryOption(const void* def, std::int32_t size)
    : FSize(size),
      FDefaultData(static_cast<const std::uint8_t*>(def), static_cast<const std::uint8_t*>(def) + size),
      FValue(static_cast<std::size_t>(size)) {
  // The default's bytes have been copied by now, so def need not outlive the call, but it must
  // point to at least size readable bytes. The value starts as zero bytes.
  FControlName = "0";
}

void CBinaryOption::Load() {
  // Load works directly on the bound memory, or on the cache without one; bound memory must
  // therefore hold at least FSize bytes.
  std::uint8_t* buffer = FBound ? static_cast<std::uint8_t*>(FBound) : FValue.data();
  // Read into a temporary first, so a value of the wrong size never touches the buffer.
  std::vector<std::uint8_t> stored;
  // only a value of exactly our size fits the buffer; anything else is damaged
  if (ReadStored(FValueName, [&](CRegistryManager& r) { stored = r.ReadBinary(FValueName); }) &&
      stored.size() == static_cast<std::size_t>(FSize)) {
    std::memcpy(buffer, stored.data(), stored.size());
  } else {
    std::memcpy(buffer, FDefaultData.data(), FDefaultData.size());
  }
  // Brings the cache in line with the bound memory; without a binding the buffer is the cache
  // itself.
  if (FBound) std::memcpy(FValue.data(), buffer, FValue.size());
}

void CBinaryOption::Save() {
  const void* data = FBound ? FBound : FValue.data();
  WritableManager().WriteBinaryData(FValueName, data, FSize);
}

void CBinaryOption::Assign(const COption& other) {
  const auto* o = dynamic_cast<const CBinaryOption*>(&other);
  // Equal sizes are required because the copy below writes FSize bytes into this option's memory.
  ZASSERT(o != NULL && o->FSize == FSize);
  FValue = o->FValue;
  if (FBound && o->FBound) std::memcpy(FBound, o->FBound, static_cast<std::size_t>(FSize));
}

// Passing the address of a parameter works because the base constructor copies the four bytes
// before it returns.
CColorOption::CColorOption(TColorRef def) : CBinaryOption(&def, 4) {}

// ----- preferences -----

CPreferences::CPreferences() : FMachineColors(std::make_unique<CMachineColorsManager>()) {
  RegisterOptions();
  FDefaultLineWidth = 1;
  // The core colours are copied once, here; a source installed later does not affect an object
  // that already exists.
  if (auto& source = CoreColorsSource()) {
    if (const CMachineColorsManager* core = source()) FMachineColors->Assign(*core);
  }
}

CPreferences::~CPreferences() = default;

void CPreferences::AddOption(std::unique_ptr<COption> option, const AnsiString& name, void* bound) {
  // The binding is a raw pointer, for the registered fields one into this very object, so it must
  // stay valid as long as the option is used. Names are not checked for duplicates; a search finds
  // the first.
  option->FBound = bound;
  option->FValueName = name;
  FOptions.push_back(std::move(option));
}

void CPreferences::AddIntOption(const AnsiString& name, std::int32_t def, const AnsiString& control,
                                std::int32_t* bound) {
  AddOption(std::make_unique<CIntOption>(def, control), name, bound);
}
void CPreferences::AddBoolOption(const AnsiString& name, bool def, const AnsiString& control, bool* bound) {
  AddOption(std::make_unique<CBoolOption>(def, control), name, bound);
}
void CPreferences::AddCharOption(std::uint8_t* bound, const AnsiString& name, std::uint8_t def) {
  AddOption(std::make_unique<CCharOption>(def), name, bound);
}
void CPreferences::AddRealOption(double* bound, const AnsiString& name, double def) {
  AddOption(std::make_unique<CFloatOption>(def), name, bound);
}
void CPreferences::AddStringOption(AnsiString* bound, const AnsiString& name, const AnsiString& control,
                                   const AnsiString& def) {
  AddOption(std::make_unique<CStringOption>(def, control, false), name, bound);
}
void CPreferences::AddSecretStringOption(AnsiString* bound, const AnsiString& name,
                                         const AnsiString& control, const AnsiString& def) {
  AddOption(std::make_unique<CStringOption>(def, control, true), name, bound);
}
void CPreferences::AddColorOption(TColorRef* bound, const AnsiString& name, TColorRef def) {
  AddOption(std::make_unique<CColorOption>(def), name, bound);
}

// The names are the keys in the settings store, so a renamed option no longer finds its saved
// value. The order is fixed too, because Assign pairs the options of two objects by position.
void CPreferences::RegisterOptions() {
  AddCharOption(&FLengthUnit, "Metric Length System", 1);
  AddCharOption(&FAngleUnit, "Metric Angles System", 0);
  AddColorOption(&FPaperColor, "Paper Color", 0xFFFFFF);
  AddColorOption(&FSelectionColor, "Selection Color", 0x0000FF);
  AddBoolOption("Autosave", true, "AutosaveCheckBox", &FAutosave);
  AddBoolOption("UseSoftwareOGL", false, "SoftwareOGLCB", &FUseSoftwareOGL);
  AddIntOption("Autosave interval", 10, "AutosaveIntervalEdit", &FAutosaveInterval);
  AddBoolOption("ReadLastEditedStarting", true, "ReadLastDrawingCheckBox", &FReadLastEdited);
  AddBoolOption("Show Units", true, "ShowUnitsCheckBox", &FShowUnits);
  AddIntOption("Thread type", 0, "", &FThreadType);
  AddBoolOption("Show Grid", true, "ShowGridCB", &FShowGrid);
  AddBoolOption("Bounded Grid", false, "BoundedGridCB", &FBoundedGrid);
  // Lengths are given in inches times 25.4, so this default is 5.08 millimetres.
  AddRealOption(&FGridStep, "Grid Step", 0.2 * kInch);
  AddRealOption(&FGridHeight, "Grid Height", 15 * kInch);
  AddRealOption(&FGridWidth, "Grid Width", 10 * kInch);
  AddRealOption(&FChamferDistance, "Chamfer Distance", 0.05 * kInch);
  AddRealOption(&FFilletRadius, "Fillet Radius", 0.5 * kInch);
  AddRealOption(&FChamferDistance2D, "ChamferDistance2D", 0.5 * kInch);
  // Without a bound field the value lives in the option alone and is reached by name, here through
  // GetRealOption and SetRealOption.
  AddRealOption(nullptr, "Line rotate angle", kPi / 2);
  AddBoolOption("ConvertArcToSplines", true, "ConvertArcToSplinesCB", &FConvertArcToSplines);
  AddCharOption(&FDefaultMachine, "Default machine", 16);
  AddBoolOption("Smooth lines", true, "", &FSmoothLines);
  AddRealOption(&FHorizontalNudge, "Horizontal Nudge", 0.1 * kInch);
  AddRealOption(&FVerticalNudge, "Vertical Nudge", 0.1 * kInch);
  // Angles are in radians: this one is 15 degrees.
  AddRealOption(&FRotateSnapAngle, "Rotate snap angle", kPi / 12);
  AddRealOption(&FNewContourOffset, "New contour offset", 0.0625 * kInch);
  AddIntOption("New contour direction", 1, "", &FNewContourDirection);
  AddIntOption("Circle parameter", 1, "", &FCircleParameter);
  AddRealOption(&FMillPrepareCutterDiameter, "Mill prepare cutter diameter", 0.5);
  AddCharOption(&FGridSettingType, "Grid setting type", 0);
  AddBoolOption("Show File Menu Buttons", false, "FileMenuTBCB", &FShowFileMenuButtons);
  AddBoolOption("Show Edit Menu Buttons", false, "EditMenuTBCB", &FShowEditMenuButtons);
  AddBoolOption("Show large tooltips", true, "LargeToolTipsCB", &FLargeToolTips);
  AddStringOption(&FSMTPAddress, "SMTP address", "", "");
  AddIntOption("SMTP port", 25, "", &FSMTPPort);
  AddBoolOption("Need SMTP authentication", false, "", &FNeedSMTPAuthentication);
  AddStringOption(&FSMTPLogin, "SMTP login", "", "");
  // The only option registered as a secret, so its stored form is scrambled.
  AddSecretStringOption(&FSMTPPassword, "SMTP password", "", "");
  AddBoolOption("Direct SMTP connections", true, "", &FDirectSMTP);
  AddBoolOption("Direct price file updating", true, "", &FDirectPriceFileUpdating);
  AddStringOption(&FHTTPProxyAddress, "HTTP proxy server address", "HTTPProxyEdit", "");
  AddIntOption("HTTP proxy server port", 0, "HTTPProxyPortEdit", &FHTTPProxyPort);
  AddIntOption("Significant digits", 3, "SignificantDigitsSpinEdit", nullptr);
  AddRealOption(nullptr, "Text height", 0.2 * kInch);
  AddRealOption(&FBendAngle, "Bend Angle", kPi / 2);
  AddBoolOption("Show shapes fitting design", true, "", nullptr);
  AddBoolOption("Show advanced specs", true, "", nullptr);
  AddStringOption(nullptr, "Last executed reserved command", "", "");
  AddBoolOption("Snap to grid", false, "", nullptr);
  AddBoolOption("Snap to objects", true, "", nullptr);
  AddBoolOption("FirstRun", true, "", nullptr);
  AddBoolOption("LockDrawing", false, "", nullptr);
  AddStringOption(nullptr, "Vlgpas", "", "");
  AddStringOption(nullptr, "CV_PathToSamples", "", "");
}

void CPreferences::Load() {
  // Each option falls back to its own default when its value is damaged, so one bad value
  // never stops the others from loading.
  for (auto& option : FOptions) option->Load();
  // The field already holds this value, since the option wrote it through its pointer; the call is
  // there to tell the listener.
  SetDefaultMachine(FDefaultMachine);
  FMachineColors->LoadFromRegistry();
}

void CPreferences::Save() {
  CRegistryManager& reg = WritableManager();
  // The batch must be opened before the options save and committed after the last one. If an
  // option throws, Commit is not reached and neither is the saving of the colours.
  SettingsBatch batch(reg.Store());  // one write of the settings file for all the options
  for (auto& option : FOptions) option->Save();
  batch.Commit();
  FMachineColors->SaveToRegistry();
}

void CPreferences::Assign(const CPreferences& other) {
  // Pairs options by position and stops at the shorter list; each Assign asserts that the types
  // agree, but names are not compared.
  for (std::size_t i = 0; i < FOptions.size() && i < other.FOptions.size(); ++i)
    FOptions[i]->Assign(*other.FOptions[i]);
  FMachineColors->Assign(*other.FMachineColors);
}

COption* CPreferences::FindOption(const AnsiString& name) const {
  for (const auto& option : FOptions)
    if (option->FValueName == name) return option.get();
  return nullptr;
}

COption* CPreferences::GetOption(int index) const {
  // An index out of range gives null, so a caller can tell the end of the list.
  if (index < 0 || index >= GetOptionCount()) return nullptr;
  return FOptions[static_cast<std::size_t>(index)].get();
}

COption& CPreferences::NeedOption(const AnsiString& name) const {
  COption* Option = FindOption(name);
  // An unregistered name is treated as a programming error, not as a missing setting.
  ZASSERT(Option != NULL);
  return *Option;
}

AnsiString CPreferences::GetStringOption(const AnsiString& name) const {
  auto* o = dynamic_cast<CStringOption*>(&NeedOption(name));
  // The name must also belong to a string option. The other getters likewise demand their own type
  // and then prefer the bound field.
  ZASSERT(o != NULL);
  return BoundOr(o->FBound, o->FValue);
}

double CPreferences::GetRealOption(const AnsiString& name) const {
  auto* o = dynamic_cast<CFloatOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  return BoundOr(o->FBound, o->FValue);
}

bool CPreferences::GetBoolOption(const AnsiString& name) const {
  auto* o = dynamic_cast<CBoolOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  return BoundOr(o->FBound, o->FValue);
}

std::int32_t CPreferences::GetIntOption(const AnsiString& name) const {
  // dynamic_cast passes null through, so an unknown name and an option of another type both end in
  // the exception below, where the other getters assert.
  auto* o = dynamic_cast<CIntOption*>(FindOption(name));
  if (!o) throw Exception("Error");
  return BoundOr(o->FBound, o->FValue);
}

TColorRef CPreferences::GetColorOption(const AnsiString& name) const {
  auto* o = dynamic_cast<CColorOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  TColorRef colour = 0;
  // The option keeps raw bytes, so they are copied into a real TColorRef instead of being read
  // through a cast pointer.
  std::memcpy(&colour, o->FBound ? o->FBound : o->FValue.data(), sizeof colour);
  return colour;
}

bool CPreferences::ReloadBoolOption(const AnsiString& name) {
  auto* o = dynamic_cast<CBoolOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  // Replaces the value in memory, including a change not yet saved, by the stored one or the
  // default.
  o->Load();
  return o->FValue;
}

void CPreferences::SetStringOption(const AnsiString& name, const AnsiString& value) {
  auto* o = dynamic_cast<CStringOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  o->FValue = value;
  // Cache and field are set together: Save prefers the field, so setting the cache alone would
  // lose the new value.
  SetBound(o->FBound, value);
}

void CPreferences::SetBoolOption(const AnsiString& name, bool value) {
  auto* o = dynamic_cast<CBoolOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  o->FValue = value;
  SetBound(o->FBound, value);
}

void CPreferences::SetIntOption(const AnsiString& name, std::int32_t value, bool saveNow) {
  auto* o = dynamic_cast<CIntOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  o->FValue = value;
  SetBound(o->FBound, value);
  // Writes just this option, outside the batch that Save uses for the whole list; with false the
  // change waits for the next save.
  if (saveNow) o->Save();
}

void CPreferences::SetCharOption(const AnsiString& name, std::uint8_t value, bool saveNow) {
  auto* o = dynamic_cast<CCharOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  o->FValue = value;
  // Goes through the same two places as the other setters; value is a uint8_t, matching the type
  // of the bound byte.
  SetBound(o->FBound, value);
  if (saveNow) o->Save();
}

void CPreferences::SetRealOption(const AnsiString& name, double value, bool saveNow) {
  auto* o = dynamic_cast<CFloatOption*>(&NeedOption(name));
  ZASSERT(o != NULL);
  o->FValue = value;
  SetBound(o->FBound, value);
  if (saveNow) o->Save();
}

void CPreferences::SetDefaultMachine(std::uint8_t machineToolType) {
  // Set before the listener runs, so a listener that looks at the preferences sees the new
  // machine. The option's cache stays behind, which does no harm because Save takes the bound
  // field.
  FDefaultMachine = machineToolType;
  if (auto& listener = DefaultMachineListener()) listener(machineToolType);
}

AnsiString CPreferences::GetOrderingMethodsText() const {
  // With both flags at their defaults this reads "Ordering method: Direct, Price File update
  // method: Direct".
  return AnsiString("Ordering method: ") + (FDirectSMTP ? "Direct" : "Indirect") +
         ", Price File update method: " + (FDirectPriceFileUpdating ? "Direct" : "Indirect");
}

bool CPreferences::FillSMTPParams(TSMTPParams& params) const {
  // All parameters are filled whatever the result; the return value only reports the check on the
  // host, so a caller should look at it before using them. The password is passed on as plain
  // text.
  params.Host = FSMTPAddress;
  params.Port = FSMTPPort;
  params.Enabled = true;
  params.NeedAuthentication = FNeedSMTPAuthentication;
  params.Login = FSMTPLogin;
  params.Password = FSMTPPassword;
  return IsSMTPHostSet(params);
}

void CPreferences::ApplyDisplaySettings() const {
  SetCurrentLengthUnit(FLengthUnit);
  SetCurrentAngleUnit(FAngleUnit);
  SetShowUnitsSetting(FShowUnits);
  // This option has no bound field and is read by name. Until Load has run it gives 0 instead of
  // the default 3.
  SetAppSignificantDigits(GetIntOption("Significant digits"));
}

namespace {
// Made before the program starts, destroyed after it ends.
std::unique_ptr<CPreferences> globalPreferencesObject = std::make_unique<CPreferences>();
}  // namespace

// A borrowed pointer: the unique_ptr above owns the object, so nobody else may delete it. Within
// this file the object is built first, but static initialisers of other files may run earlier and
// still find null here.
CPreferences* GlobalPreferences = globalPreferencesObject.get();

// The user's preferences: a fixed table of typed options, each kept as one value under the
// application settings key through the global registry manager, most of them bound to a public
// field of CPreferences that the rest of the program reads directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/machine_colors.h"
#include "foundation/smtp_params.h"
#include "foundation/types.h"

// ----- the preferences dialog's controls, as the options see them -----

// One control of the preferences dialog. The Qt binding lives in foundation/ui.
class IOptionControl {
public:
  enum TKind { ckOther, ckEdit, ckSpinEdit, ckCheckBox };
  virtual ~IOptionControl() = default;
  virtual TKind Kind() const = 0;
  virtual AnsiString GetText() const = 0;
  virtual void SetText(const AnsiString& text) = 0;
  virtual bool GetChecked() const = 0;
  virtual void SetChecked(bool checked) = 0;
  // Spin edits only.
  virtual std::int32_t GetValue() const = 0;
  virtual void SetValue(std::int32_t value) = 0;
  virtual std::int32_t GetMinValue() const = 0;
  virtual std::int32_t GetMaxValue() const = 0;
};

// Finds a control of the preferences dialog by its name; none when the dialog or the control
// does not exist.
class IOptionControls {
public:
  virtual ~IOptionControls() = default;
  virtual IOptionControl* FindControl(const AnsiString& name) = 0;
};

// The preferences dialog now open (none when it is not). The dialog sets it while it lives.
void SetPreferencesDialogControls(IOptionControls* controls);
IOptionControls* PreferencesDialogControls();

// ----- options -----

class COption {
public:
  virtual ~COption() = default;
  virtual void Save() = 0;
  // Reads the stored value, or takes the default when there is none or it cannot be read (a
  // value of another type); the bound variable receives the result.
  virtual void Load() = 0;
  virtual void Assign(const COption& other) = 0;
  virtual void ReadFromControl() {}
  virtual void WriteToControl() {}

  AnsiString FValueName;
  void* FBound = nullptr;
  AnsiString FControlName;

protected:
  IOptionControl* FindControl() const;
};

class CIntOption : public COption {
public:
  CIntOption(std::int32_t def, const AnsiString& controlName);
  void Save() override;
  void Load() override;
  void Assign(const COption& other) override;
  void ReadFromControl() override;
  void WriteToControl() override;
  std::int32_t FDefault, FValue;
};

class CBoolOption : public COption {
public:
  CBoolOption(bool def, const AnsiString& controlName);
  void Save() override;
  void Load() override;
  void Assign(const COption& other) override;
  void ReadFromControl() override;
  void WriteToControl() override;
  bool FDefault, FValue;
};

class CCharOption : public COption {
public:
  explicit CCharOption(std::uint8_t def);
  void Save() override;
  void Load() override;
  void Assign(const COption& other) override;
  std::uint8_t FDefault, FValue;
};

class CFloatOption : public COption {
public:
  explicit CFloatOption(double def);
  void Save() override;
  void Load() override;
  void Assign(const COption& other) override;
  double FDefault, FValue;
};

class CStringOption : public COption {
public:
  CStringOption(const AnsiString& def, const AnsiString& controlName, bool secret);
  void Save() override;
  void Load() override;
  void Assign(const COption& other) override;
  void ReadFromControl() override;
  void WriteToControl() override;
  bool FSecret;
  AnsiString FDefault, FValue;
};

// A fixed-size binary value; FBound is the value's buffer.
class CBinaryOption : public COption {
public:
  CBinaryOption(const void* def, std::int32_t size);
  void Save() override;
  void Load() override;
  void Assign(const COption& other) override;
  std::int32_t FSize;
  std::vector<std::uint8_t> FDefaultData;
  std::vector<std::uint8_t> FValue;  // the value when no buffer is bound
};

// A colour 0x00BBGGRR as 4 binary bytes, little-endian.
class CColorOption : public CBinaryOption {
public:
  explicit CColorOption(TColorRef def);
};

// ----- the preferences -----

class CPreferences {
public:
  CPreferences();
  ~CPreferences();
  CPreferences(const CPreferences&) = delete;
  CPreferences& operator=(const CPreferences&) = delete;

  void Load();
  void Save();
  void Assign(const CPreferences& other);

  COption* FindOption(const AnsiString& name) const;
  COption* GetOption(int index) const;
  int GetOptionCount() const { return static_cast<int>(FOptions.size()); }

  AnsiString GetStringOption(const AnsiString& name) const;
  double GetRealOption(const AnsiString& name) const;
  bool GetBoolOption(const AnsiString& name) const;
  std::int32_t GetIntOption(const AnsiString& name) const;
  TColorRef GetColorOption(const AnsiString& name) const;
  bool ReloadBoolOption(const AnsiString& name);
  void SetStringOption(const AnsiString& name, const AnsiString& value);
  void SetBoolOption(const AnsiString& name, bool value);
  void SetIntOption(const AnsiString& name, std::int32_t value, bool saveNow);
  void SetCharOption(const AnsiString& name, std::uint8_t value, bool saveNow);
  void SetRealOption(const AnsiString& name, double value, bool saveNow);

  void SetDefaultMachine(std::uint8_t machineToolType);
  AnsiString GetOrderingMethodsText() const;
  bool FillSMTPParams(TSMTPParams& params) const;
  // Copies "Metric Length System", "Metric Angles System", "Show Units" and "Significant digits"
  // into the display settings that every formatter reads.
  void ApplyDisplaySettings() const;

  CMachineColorsManager& MachineColors() { return *FMachineColors; }

  std::vector<std::unique_ptr<COption>> FOptions;
  std::unique_ptr<CMachineColorsManager> FMachineColors;

  std::uint8_t FDefaultMachine = 0;
  std::uint8_t FLengthUnit = 0;
  std::uint8_t FAngleUnit = 0;
  bool FShowUnits = false;
  bool FAutosave = false;
  std::int32_t FAutosaveInterval = 0;
  bool FUseSoftwareOGL = false;
  bool FShowGrid = false;
  bool FBoundedGrid = false;
  double FGridStep = 0;
  double FGridHeight = 0;
  double FGridWidth = 0;
  double FChamferDistance = 0;
  double FFilletRadius = 0;
  double FChamferDistance2D = 0;
  double FBendAngle = 0;
  std::int32_t FThreadType = 0;
  std::int32_t FDefaultLineWidth = 1;
  TColorRef FPaperColor = 0;
  TColorRef FSelectionColor = 0;
  bool FReadLastEdited = false;
  bool FSmoothLines = false;
  double FHorizontalNudge = 0;
  double FVerticalNudge = 0;
  bool FConvertArcToSplines = false;
  double FRotateSnapAngle = 0;
  double FNewContourOffset = 0;
  std::int32_t FNewContourDirection = 0;
  std::int32_t FCircleParameter = 0;
  double FMillPrepareCutterDiameter = 0;
  std::uint8_t FGridSettingType = 0;
  bool FShowFileMenuButtons = false;
  bool FShowEditMenuButtons = false;
  bool FLargeToolTips = false;
  bool FDirectPriceFileUpdating = false;
  bool FDirectSMTP = false;
  AnsiString FSMTPAddress;
  std::int32_t FSMTPPort = 0;
  bool FNeedSMTPAuthentication = false;
  AnsiString FSMTPLogin;
  AnsiString FSMTPPassword;
  AnsiString FHTTPProxyAddress;
  std::int32_t FHTTPProxyPort = 0;

private:
  void RegisterOptions();
  void AddOption(std::unique_ptr<COption> option, const AnsiString& name, void* bound);
  void AddIntOption(const AnsiString& name, std::int32_t def, const AnsiString& control, std::int32_t* bound);
  void AddBoolOption(const AnsiString& name, bool def, const AnsiString& control, bool* bound);
  void AddCharOption(std::uint8_t* bound, const AnsiString& name, std::uint8_t def);
  void AddRealOption(double* bound, const AnsiString& name, double def);
  void AddStringOption(AnsiString* bound, const AnsiString& name, const AnsiString& control,
                       const AnsiString& def);
  void AddSecretStringOption(AnsiString* bound, const AnsiString& name, const AnsiString& control,
                             const AnsiString& def);
  void AddColorOption(TColorRef* bound, const AnsiString& name, TColorRef def);
  COption& NeedOption(const AnsiString& name) const;
};

extern CPreferences* GlobalPreferences;

// The core model's side: the machine colour table new preferences copy (none before the model
// exists), and who is told the default machine.
void SetCoreMachineColorsSource(std::function<const CMachineColorsManager*()> source);
void SetDefaultMachineListener(std::function<void(std::uint8_t)> listener);

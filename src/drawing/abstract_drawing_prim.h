// The root of every drawing item: owning view, ident, display and fill attributes, display
// flags and the stream hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drawing/component_stream.h"
#include "drawing/item_painter.h"
#include "drawing/view_callbacks.h"
#include "drawing/view_item_list.h"
#include "foundation/block_pool.h"
#include "foundation/streams.h"
#include "foundation/types.h"

// The largest coordinate, length or angle that defines an item in a drawing record (mm,
// radians): far beyond any part, yet small enough that everything made of such values (ends,
// bounds, centres, areas, single-precision outlines) stays finite, so that whatever is read can
// be saved and read again.
inline constexpr double kMaxDrawingValue = 1e30;
// Reads a value that defines an item; NaN, the infinities and values beyond kMaxDrawingValue
// refuse the record with EReadError.
double ReadDrawingValue(TStream& stream);
// Reads a value derived from others (bounds, centres, view settings, heights) or the "not set"
// DBL_MAX; only NaN and the infinities refuse the record.
double ReadFiniteValue(TStream& stream);

struct TDrawAttributes {
  std::uint8_t LineStyle = 1;  // 0 not drawn, 1 solid, 2 dashed
  TColorRef Colour = 0x00010101u;
  double Width = 0.0;
  float Alpha = 1.0f;
  std::uint8_t RoundCaps = 1;
  std::uint8_t ThinLine = 1;
};

struct TFillAttributes {
  std::uint8_t FillMode = 0;
  TColorRef FillColour = 0x00010101u;
  float FillAlpha = 1.0f;
};

// An optional tag an item owns; nothing in the model creates one.
class CTagGraphicPrimitiveClass {
public:
  virtual ~CTagGraphicPrimitiveClass() = default;
};

class CViewItemIndex;

class CAbstractDrawingPrim : public TComponent {
public:
  // The auxiliary flag reads as a bool; setting it tells the view list that counts the item.
  class TAuxiliaryFlag {
  public:
    explicit TAuxiliaryFlag(CAbstractDrawingPrim* owner) : Owner(owner) {}
    TAuxiliaryFlag(const TAuxiliaryFlag&) = delete;
    TAuxiliaryFlag& operator=(const TAuxiliaryFlag& other) { return *this = static_cast<bool>(other); }
    TAuxiliaryFlag& operator=(bool value);
    operator bool() const { return Value; }

  private:
    CAbstractDrawingPrim* Owner;
    bool Value = false;
  };

  explicit CAbstractDrawingPrim(CDrawingViewCallbacks* parent);
  ~CAbstractDrawingPrim() override;

  // Items are made and freed by the ten thousand: their memory comes from the block pool
  // (the destructor is virtual, so the size given back is the item's own class's).
  static void* operator new(std::size_t size) { return AllocatePoolBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { FreePoolBlock(block, size); }

  virtual void SetAuxiliary(bool value) { Auxiliary = value; }
  virtual TDrawAttributes* GetDrawAttributes() { return &DrawAttributes; }
  virtual void SetDrawAttributes(const TDrawAttributes& attributes) { DrawAttributes = attributes; }
  virtual TFillAttributes* GetFillAttributes() { return &FillAttributes; }
  virtual void SetFillAttributes(const TFillAttributes& attributes) { FillAttributes = attributes; }
  virtual void SetHidden(bool value) { Hidden = value; }
  virtual bool IsStyled() { return Styled; }
  virtual void SaveToStream(TStream* stream);
  virtual int LoadFromStream(TStream* stream);
  virtual AnsiString GetPropertyText(int index, const AnsiString& arg) = 0;
  virtual bool IsClosed(double& x, double& y) = 0;

  bool IsClosedWP();
  void ResetState();
  // Blending around styled drawing; the painter does the drawing-system work.
  void BeginStyledDrawing(CItemPainter& painter);
  void EndStyledDrawing(CItemPainter& painter);

  CDrawingViewCallbacks* GetParent() const { return fParent; }
  void SetParent(CDrawingViewCallbacks* parent) { fParent = parent; }
  std::int32_t GetIdent() const { return Ident; }
  void SetIdent(std::int32_t ident) {
    if (ListedBy != nullptr && ident != Ident) ListedBy->IdentChanging(this, ident);
    Ident = ident;
  }
  // The view list that counts the item (see view_item_list.h) and how often it lists it.
  CViewItemIndex* GetListedBy() const { return ListedBy; }

  // The members are ordered so that a line, made and freed by the hundred thousand, leaves
  // few holes: pointers first, then the attributes, the flags and the counts.
  CDrawingViewCallbacks* fParent;
  std::unique_ptr<CTagGraphicPrimitiveClass> Tag;

private:
  friend class CViewItemIndex;
  CViewItemIndex* ListedBy = nullptr;

public:
  TDrawAttributes DrawAttributes;
  // Its padding holds the flags below.
  [[no_unique_address]] TAuxiliaryFlag Auxiliary{this};
  bool Hidden = false;
  bool NotSelectable = false;
  bool Styled = false;
  bool Linked = false;
  bool BlendWasOff = false;
  bool StyleSkipped = false;

protected:
  // Changed only through SetIdent, so that the view list that counts the item follows.
  std::int32_t Ident = -1;

private:
  std::int32_t Listings = 0;

public:
  std::int32_t SavedBlendDst = 0;
  std::int32_t SavedBlendSrc = 0;
  TFillAttributes FillAttributes;
};

// The way of a new item (listed nowhere yet) that takes an ident above every other: its entry
// goes last on the tail, as ListedSlow would put it.
[[gnu::always_inline]] inline void CViewItemIndex::Listed(CAbstractDrawingPrim* item) {
  if (item != nullptr && item->ListedBy == nullptr && !Tail.empty() && Tail.back().Item != nullptr &&
      Tail.back().Ident < item->Ident) {
    item->ListedBy = this;
    ++item->Listings;
    if (!item->Auxiliary) ++Visible;
    Tail.push_back({item->Ident, item});
    return;
  }
  ListedSlow(item);
}

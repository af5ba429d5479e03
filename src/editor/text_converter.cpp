#include "editor/text_converter.h"

#include <functional>
#include <string>

#include "drawing/drawing_container.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "foundation/assertion.h"

namespace {

struct TTextContent {
  T2DPoint Position;
  double Height = 0.0;
  AnsiString Text;
};

// The editor that shows the view, when it is the view it adds to.
C2DEditor* BoundEditor(CDrawingContainer& view) {
  auto* editor = dynamic_cast<C2DEditor*>(view.GetEditor());
  return editor != nullptr && editor->GetCurrDrawingContainer() == &view ? editor : nullptr;
}

// Makes the new text, records it and deletes the old one within the same undo step.
template <class TNew>
TNew* Replace(CAbstractText* old, const std::function<TNew*(C2DEditor*, CDrawingContainer&, const TTextContent&)>& make) {
  auto* view = old != nullptr ? dynamic_cast<CDrawingContainer*>(old->GetParent()) : nullptr;
  if (view == nullptr) return nullptr;
  const TTextContent content{T2DPoint{old->PositionX, old->PositionY}, old->Height, old->GetText()};
  TNew* made = make(BoundEditor(*view), *view, content);
  ZASSERT_TEXT(made != nullptr, "Result != NULL");
  view->UndoRecordObjAdded(made, view->NeedMakeNewTran);
  DeleteIntoOpenStep(*view, old);
  return made;
}

}  // namespace

CText* ConvertTextToStrokeText(CAbstractText* text) {
  return Replace<CText>(text, [](C2DEditor* editor, CDrawingContainer& view, const TTextContent& c) {
    if (editor != nullptr) return editor->AddText(c.Position.x, c.Position.y, c.Height, c.Text, RomanStrokeFont);
    return view.AddText(false, false, c.Position, c.Height, c.Text, &RomanStrokeFont, true);
  });
}

COutLineTTFText* ConvertTextToOutlineText(CAbstractText* text) {
  return Replace<COutLineTTFText>(text, [](C2DEditor* editor, CDrawingContainer& view, const TTextContent& c) {
    if (editor != nullptr) return editor->AddTTFText(c.Position.x, c.Position.y, c.Height, 0.0, c.Text);
    // An empty name gives the default TrueType font.
    return view.AddTTFText(false, false, c.Position, c.Height, 0.0, c.Text, AnsiString(), true);
  });
}

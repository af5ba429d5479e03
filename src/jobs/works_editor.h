// The editor that shows the works object's design, as the job model drives it: its design, the
// update bracket, the view it shows, the load notice and the kind of text new texts are. The
// program hands the works object its 2D editor through CEditorWorks; tests use a plain one.
#pragma once

class C2DEditor;
class CCollectionDrawingContainer;
class CDrawingContainer;

class IWorksEditor {
public:
  virtual ~IWorksEditor() = default;
  // The six-view design the editor shows; the same object for the editor's whole life.
  virtual CCollectionDrawingContainer* GetDesign() = 0;
  // Empties every view of the design.
  virtual void ClearDesign() = 0;
  // The update bracket; closing the outermost one repaints.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Shows a view of the design; the view left keeps the editor's zoom, pan and colour.
  virtual void BindView(CDrawingContainer* view) = 0;
  // The editor's zoom, pan, rotation and colour into the view it shows (saved with it).
  virtual void StoreViewSettings() = 0;
  // A whole design was replaced: the editor's drawing-change event, then its load notice.
  virtual void DesignLoaded() = 0;
  // New texts are TrueType outline texts (true) or stroke texts (false).
  virtual void SetOutlineTextTool(bool outline) = 0;
  // The editor control itself; null for a plain editor.
  virtual C2DEditor* GetControl() = 0;
};

// The program's 2D editor as the works object's editor.
class CEditorWorks : public IWorksEditor {
public:
  explicit CEditorWorks(C2DEditor& editor) : FEditor(editor) {}

  CCollectionDrawingContainer* GetDesign() override;
  void ClearDesign() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void BindView(CDrawingContainer* view) override;
  void StoreViewSettings() override;
  void DesignLoaded() override;
  void SetOutlineTextTool(bool outline) override;
  C2DEditor* GetControl() override { return &FEditor; }

private:
  C2DEditor& FEditor;
};

// The widgets of a cost breakdown: what a window shows for each control of a node, and the
// node's text on the clipboard or a printer.
#pragma once

#include <QLabel>
#include <QString>

#include "pricing/info_collection.h"

class QPrinter;
class QWidget;

// A link of the breakdown: a blue underlined label with the hand cursor whose hint is its
// command; a left click reports the link.
class CInfoShortCutLabel : public QLabel {
  Q_OBJECT
public:
  CInfoShortCutLabel(const CInfoLinkLabel& link, const TInfoShortCutProp* prop, QWidget* parent);
  const TInfoShortCutProp* Properties() const { return FProp; }

signals:
  void Activated(const TInfoShortCutProp* properties);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  const TInfoShortCutProp* FProp;
};

// The widget of a control and that of its companion (null when it has none), both children of
// the parent. The breakdown keeps the records: deleting the widgets loses nothing.
struct TInfoWidgets {
  QWidget* Control = nullptr;
  QWidget* Companion = nullptr;
};
TInfoWidgets MakeInfoWidgets(const CInfoCollection& collection, const TInfoControl& control,
                             QWidget* parent);

// The node's text (the breakdown's text export) as the clipboard's text.
void CopyInfoNodeToClipboard(const CInfoCollection& collection, const TInfoNode& node);

// The family that prints the breakdown's text: the monospace family that the system gives for
// "Courier New".
QString InfoPrintFontFamily();

// Prints the node's text on the printer, page after page in a monospace font made small enough
// for the longest line to fit the page's width. False when the print job could not start.
bool PrintInfoNode(const CInfoCollection& collection, const TInfoNode& node, QPrinter& printer);

// The part's pieces as the experts read them: one record per separate piece of the part, with
// the sizes the size checks compare (StockSize, ModelExtent) and the line that stands for the
// piece in messages (PiecePrimitive). The part computes them (and keeps them until the design
// changes); the experts reach them through IExpertPart::Get3DModel.
#pragma once

#include "machines/part_facts.h"

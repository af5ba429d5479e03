/*
 * Defines the defaulted constructor and destructor of TPartData out of line, where
 * drawing/collection.h is included.
 */
#include "machines/part_facts.h"

#include "drawing/collection.h"

TPartData::TPartData() = default;
TPartData::~TPartData() = default;

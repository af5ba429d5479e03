/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "shipping/shipping_fabricators.h"

IShippingFabricators::~IShippingFabricators() = default;

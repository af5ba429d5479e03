// The toolpath geometry's builders as the treatment zones ask for them; start-up installs them
// (SetZoneToolpathBuilders) so that a zone draws its toolpath in its view.
#pragma once

#include "millops/zone_toolpath_builders.h"

TZoneToolpathBuilders ToolpathZoneBuilders();

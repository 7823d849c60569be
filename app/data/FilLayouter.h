#pragma once
// The catalogue of Autogiro record layouts that the fixed-width file viewer offers: the
// layouts (FilLayouter) and the fields of their records (FilLayoutdetaljer, a detail of
// the layouts on "Layout", so it holds the current layout's fields only). The positions
// of every field the engine reads or writes come from the engine's column tables; only
// the blank and reserved columns, which no table names, are given here.
#include "platform/DataSet.h"

namespace app {

// Defines, opens and fills both tables (any rows they held are replaced).
void CreateFilLayouter(platform::TClientDataSet& FilLayouter, platform::TClientDataSet& FilLayoutdetaljer);

} // namespace app

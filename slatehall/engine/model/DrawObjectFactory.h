#pragma once
// The drawing object that a record of each draw type makes (the object column of
// the draw-type table).
#include <memory>

class CDrawObj;
struct stDRAW_DATA;

// A new object of the class that the record's type names on the record's board (its
// policy); null for types that make no object (selection, scroll, zoom, packets of the
// board itself, clear page).
std::unique_ptr<CDrawObj> CreateDrawObject(const stDRAW_DATA& data);

// What the converting commands (convert, to-grid, to-geo, grid-to-grid,
// shift) share: the sides they open and the run of their inputs through
// the converter to the output.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "converter.h"
#include "options.h"
#include "zv.h"

namespace zonvert_cli {

// One side of a conversion as opened.
struct Side {
  std::string name;
  bool geographic = false;
  int grid_unit = ZV_METRE;  // the unit applied to a zone side
  std::string key;           // a zone side's catalogue key, or ""
  bool south = false;        // a zone side's false northing is 10000000 m
  std::string datum;         // nad27, nad83, wgs84, another datum, or ""
  std::string datum_code;    // a zone side's EPSG datum code ("6314"), or ""
  int epsg = 0;              // a zone side's EPSG code in the unit applied, or 0
  bool from_call = false;    // a zone side's parameters come from the call
  bool named_by_epsg = false;  // a zone side named by an EPSG code (which names its unit)
  // A geocentric system (EPSG:4978): X, Y (and Z) in metres, read and
  // written as a grid's easting and northing are (geographic false).
  bool geocentric = false;
  // The side carries a third coordinate (geographic 3D, geocentric,
  // compound: EPSG's axes have three letters).
  bool third = false;
};

// A conversion as a command opened it.
struct Conversion {
  std::unique_ptr<EngineConverter> converter = std::make_unique<EngineConverter>();
  Side in, out;
  // The converter applies a datum step.
  bool datum_step = false;
  // The datum step is the NADCON shift, whose grids' report (areas left
  // out) is said before converting; other steps read no NADCON grid.
  bool nadcon_step = false;
  // The datum of the latitude and longitude written, for naming them in a
  // GeoJSON output.
  std::string geographic_datum;
};

// Opens the zone of to-grid (`to_grid`) or to-geo, o.positional[0], into
// *conversion; returns -1, or the exit status after a message.
int OpenZoneConversion(const Options& o, const zv_context* context, bool to_grid,
                       Conversion* conversion);

// Opens the transformer from o.positional[0] to o.positional[1] into
// *conversion; returns -1, or the exit status after a message.
int OpenTransformerConversion(const Options& o, const zv_context* context,
                              Conversion* conversion);

// A converting command: opens the context, then the conversion through
// `open` (which returns -1, or the exit status after a message), and runs
// the inputs of the command line (o.positional after the command's
// `names`) through it to the output; returns the exit status.
int RunConversion(const Options& o, std::size_t names,
                  const std::function<int(const zv_context*, Conversion*)>& open);

}  // namespace zonvert_cli

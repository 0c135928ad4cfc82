// The datum registry: the EPSG geographic 2D CRSs and the transformations
// between them, read from the shipped files geodetic.csv and
// operations.csv (written by tools/zonegen/datums.py from the EPSG
// dataset; the columns are described there).
//
// Coordinates of the subsystem are "normalised geographic": longitude east
// of Greenwich and latitude, in degrees, on the datum of the CRS.  A CRS's
// prime meridian, angle unit and axis order are applied by the sides, not
// by the steps: a record's parameters work on normalised coordinates.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datum/helmert_parameters.h"
#include "datum/step.h"

namespace zonvert::datum {

struct GeographicCrs {
  int code;
  std::string name;
  int datumCode;
  std::string datumName;
  Ellipsoid ellipsoid;
  double primeMeridianDeg;  // Greenwich longitude of the prime meridian, degrees
  double degreesPerUnit;    // of the axes' angle unit: 1 degree, 0.9 grad, ...
  bool lonFirst;            // the axes are longitude, latitude (else latitude first)
  Extent area;              // EPSG's area of use
  int ensemble;             // EPSG code of the datum ensemble the datum is a member of, or 0
  double ensembleAccuracy;  // that ensemble's accuracy, metres
  // EPSG's names, for writing the CRS out; "" and 0 where the file lacks them.
  int ellipsoidCode;
  std::string ellipsoidName;
  double inverseFlattening;  // as EPSG gives it (or a / (a - b)); 0 for a sphere or unknown
  double semiMinorAxis;      // metres, where EPSG defines the ellipsoid by it, else 0
  std::string primeMeridianName;
};

struct GridName { std::string name; bool inverse; };   // a file name and whether it runs the
                                                        // other way round from the operation

// kNull: no change in normalised coordinates (a Helmert transformation
// whose parameters are all zero, offsets of zero, a longitude rotation
// equal to the difference of the prime meridians).  kOffsets: geographic
// 2D offsets (EPSG 9619) and longitude rotations (9601) that leave a
// remainder in normalised longitudes.
enum class OperationKind { kNull, kHelmert, kGrid, kOffsets, kConcatenated };

struct OperationRecord {
  int code;
  std::string name;
  OperationKind kind;
  int method;                                  // EPSG method code; 0 for a concatenated one
  int sourceCrs, targetCrs;
  double accuracy;                             // metres, NaN when EPSG gives none
  Extent area;
  std::string areaName;
  HelmertParameters helmert;                   // kHelmert (and a zero Helmert's kNull)
  HelmertRates rates;                          // kHelmert of a time-dependent method (1053...)
  double dLatSec, dLonSec;                     // kOffsets: arc-seconds, added from source to target
  std::vector<GridName> grids;                 // kGrid: EPSG name first, then PROJ's alternatives
  std::vector<std::pair<int, bool>> steps;     // kConcatenated: (operation code, reversed)
  // Operations of the registry that EPSG says supersede this one (same
  // source and target CRSs; replacements of replacements included); empty
  // when it is current.
  std::vector<int> supersededBy;
};

// Why an EPSG CRS code does not open (refusals.csv, written by
// tools/zonegen/datums.py): the CRS is deprecated (detail: its replacement
// codes, blank-separated, "" for none), a projected CRS of a method no
// family runs (detail: the method's name), or a kind of CRS zonvert does
// not handle yet.
struct CrsRefusal {
  enum class Kind { kDeprecated, kMethod, kGeographic3d, kGeocentric, kVertical, kCompound };
  Kind kind;
  std::string detail;
};

class Registry {                  // loaded once per context; immutable
 public:
  // The registry of the data directory `dataDir` (geodetic.csv and
  // operations.csv in it).  nullptr and *why ("FILE: not found", "FILE:
  // line N: what is wrong") when a file is missing, unreadable or damaged:
  // a wrong closing line (row count, CRC-32), a row that does not parse, an
  // operation naming a CRS or step the registry lacks.
  static std::unique_ptr<const Registry> Load(const std::string& dataDir, std::string* why);
  // The same from the two files' texts.
  static std::unique_ptr<const Registry> Parse(std::string_view geodeticText,
                                               std::string_view operationsText, std::string* why);
  // Reads refusals.csv's text into the registry (Load does, from the data
  // directory, where the file is there); false with *why when it is
  // damaged, the registry then without refusals.
  bool ParseRefusals(std::string_view text, std::string* why);

  const GeographicCrs* Crs(int code) const;        // nullptr when not a CRS of the registry
  // The geographic 2D CRS of a datum: one with the Greenwich meridian and
  // degrees when there is one, else any; the lowest code among equals.  0
  // when the datum has none.
  int CrsOfDatum(int datumCode) const;
  const OperationRecord* Operation(int code) const;  // nullptr when not in the registry
  // Why EPSG CRS code `code` does not open, or nullptr when refusals.csv
  // does not list it (or was not there, or could not be read).
  const CrsRefusal* Refusal(int code) const;

  // The EPSG code of the geographic 2D CRS a name gives: "epsg:4314",
  // "EPSG::4314", "urn:ogc:def:crs:EPSG::4314" (a version between the two
  // colons allowed), letters in any case, blanks around ignored.  0 when the
  // name is not of that form or the code is no CRS of the registry.
  int CrsOfName(std::string_view name) const;

  // The EPSG code of the datum a name gives, as other software writes
  // datum names: EPSG's own ("North American Datum 1983"), with blanks and
  // punctuation as underscores ("North_American_Datum_1983"), an ensemble
  // without the word "ensemble", the D_ prefix of some writers
  // ("D_North_American_1983", the word "Datum" left out) and a few short
  // names in wide use ("WGS_1984", "ETRS_1989", "OSGB_1936").  Letters
  // without case.  0 when no datum, or more than one, has the name.
  int DatumOfName(std::string_view name) const;

  // A way from one CRS to another: the primitive steps in order (a
  // concatenated record expanded into its steps; `reversed` says a step runs
  // from its target to its source), the EPSG operations as the user names
  // them (a concatenated record as itself), the accuracy in metres (NaN when
  // unknown) and the area of use.
  struct Path {
    std::vector<std::pair<const OperationRecord*, bool>> steps;
    double accuracy;
    Extent area;
    std::vector<std::pair<const OperationRecord*, bool>> operations;
  };
  // The operations from `from` to `to`, unranked: every record between the
  // two, in either direction; where there is none, every record between
  // other CRSs of the two datums (a CRS's datum fixes its prime meridian,
  // so records of a sibling CRS, such as the longitude-first twin, work on
  // the same normalised coordinates); where there is none either, the paths
  // through one intermediate datum (IndirectPaths).  Two CRSs of one datum
  // (and a CRS with itself) have a single path without steps, accuracy 0,
  // over the intersection of their areas.  Empty when either is no CRS of
  // the registry or nothing connects them.
  std::vector<Path> Paths(int fromCrs, int toCrs) const;
  // The paths from `from` to `to` through one intermediate datum, as PROJ
  // builds them through an intermediate CRS: a record from `from`'s datum
  // to another datum followed by one from there to `to`'s datum (either
  // direction each), accuracy the sum (NaN when either is unknown), area the
  // intersection of the two areas; pairs whose areas do not meet are left
  // out.
  std::vector<Path> IndirectPaths(int fromCrs, int toCrs) const;

  const std::vector<GeographicCrs>& Crss() const { return crss_; }            // by code
  const std::vector<OperationRecord>& Operations() const { return operations_; }  // by code
  // The dataset line of the files, "EPSG dataset v10.076 (2022-08-31)".
  const std::string& DatasetVersion() const { return version_; }

 private:
  Registry() = default;
  bool Index(std::string* why);
  Path Direct(const OperationRecord& record, bool reversed) const;
  void Expand(const OperationRecord& record, bool reversed,
              std::vector<std::pair<const OperationRecord*, bool>>* steps) const;

  std::vector<GeographicCrs> crss_;
  std::vector<OperationRecord> operations_;
  std::string version_;
  struct RefusalRun { int first, last; CrsRefusal refusal; };
  std::vector<RefusalRun> refusals_;  // by code
  std::unordered_map<int, std::size_t> crsIndex_;
  std::unordered_map<int, std::size_t> operationIndex_;
  std::unordered_map<int, int> datumCrs_;
  std::unordered_map<std::string, int> datumNames_;  // DatumNameKey -> datum code, 0 if several
  // Datum code -> the records with a CRS of that datum at one end: (record
  // index, reversed), reversed when it is the record's target.  An index
  // past operations_ is one of ensembleLinks_.
  std::unordered_map<int, std::vector<std::pair<std::size_t, bool>>> links_;
  // A null record (code 0) from each datum ensemble's CRS to each member
  // datum's CRS, accuracy the ensemble's: a member and its ensemble are one
  // datum within that accuracy (WGS 84 and WGS 84 (G1762), ETRS89 and
  // ETRF2000).
  std::vector<OperationRecord> ensembleLinks_;
  const OperationRecord& RecordAt(std::size_t index) const {
    return index < operations_.size() ? operations_[index] : ensembleLinks_[index - operations_.size()];
  }
};

// The intersection of two areas of use (west > east across 180 degrees);
// false when they do not meet.  Where two boxes across 180 degrees meet in
// two pieces, the wider piece.
bool IntersectExtents(const Extent& a, const Extent& b, Extent* out);

}  // namespace zonvert::datum

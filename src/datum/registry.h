// The datum registry: the EPSG geographic 2D CRSs and the transformations
// between them, read from the shipped files geodetic.csv and
// operations.csv, and the files of heights: geographic 3D, geocentric,
// vertical and compound CRSs, the Helmerts between 3D CRSs and the
// vertical operations (all written by tools/zonegen/datums.py from the EPSG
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

// Heights (geodetic3d.csv, vertical.csv, compound.csv, operations3d.csv
// and vertical_operations.csv, written by tools/zonegen/datums.py).

// A geographic 3D or geocentric CRS.  Its 2D twin of geodetic.csv (the CRS
// of the same datum the 2D records are written between) is crs2d.
struct Geodetic3dCrs {
  int code;
  std::string name;
  bool geocentric;          // X, Y, Z; else latitude, longitude and ellipsoidal height
  int datumCode;
  std::string datumName;
  int crs2d;                // the geographic 2D CRS of the datum in geodetic.csv, 0 for none
  Ellipsoid ellipsoid;
  double primeMeridianDeg;  // Greenwich longitude of the prime meridian, degrees
  double degreesPerUnit;    // geographic 3D: of latitude and longitude; 0 when geocentric
  bool lonFirst;            // geographic 3D: longitude, latitude, height (else latitude first)
  double metresPerUnit;     // of the height (geographic 3D) or of X, Y and Z (geocentric)
  Extent area;
  int ensemble;             // as GeographicCrs's
  double ensembleAccuracy;
  int ellipsoidCode;
  std::string ellipsoidName;
  double inverseFlattening;
  double semiMinorAxis;
  std::string primeMeridianName;
};

struct VerticalCrs {
  int code;
  std::string name;
  int datumCode;            // EPSG's vertical datum
  std::string datumName;
  double metresPerUnit;     // of the axis: 1, 0.3048, 1200 / 3937 (US survey foot) ...
  std::string unitName;
  bool depth;               // the axis points down (a depth), else up (a height)
  Extent area;
};

struct CompoundCrs {
  int code;
  std::string name;
  int horizontalCrs;        // a geographic 2D CRS of the registry, or a projected CRS
  bool horizontalProjected; // a projected CRS: the zone catalogue's, or refused (refusals.csv)
  int verticalCrs;          // a VerticalCrs of the registry
  Extent area;
};

// kGeoid: geographic 3D to gravity-related height over a geoid grid, H = h
// - N (the target a vertical CRS, or a compound one of the source datum's
// 2D CRS, or a projected CRS on it, and a vertical CRS).  kGrid: vertical
// offset by grid interpolation, H_target = H_source + the grid's value.
// kOffset (EPSG 9616): H_target = H_source + offset.  kOffsetSlope (1046):
// the offset plus inclinations about an evaluation point.  Heights in
// metres, up.
enum class VerticalKind { kGeoid, kGrid, kOffset, kOffsetSlope };

struct VerticalOperationRecord {
  int code;
  std::string name;
  VerticalKind kind;
  int method;                       // EPSG method code
  int sourceCrs, targetCrs;         // EPSG codes as EPSG gives them
  int targetVertical;               // the vertical CRS of the target (itself, or a compound's part)
  double accuracy;                  // metres, NaN when EPSG gives none
  Extent area;
  std::string areaName;
  double offsetM;                   // kOffset, kOffsetSlope: metres
  double slopeLatSec, slopeLonSec;  // kOffsetSlope: inclinations, arc-seconds
  double originLatDeg, originLonDeg;// kOffsetSlope: evaluation point, degrees
  int interpolationCrs;             // the geographic CRS the grid or slope is read in, 0 if not given
  std::vector<GridName> grids;      // kGeoid, kGrid: EPSG name first, then PROJ's alternatives
  std::vector<int> supersededBy;    // as OperationRecord's, among the vertical records
};

// The five texts of the files of heights.
struct HeightTexts {
  std::string_view geodetic3d, vertical, compound, operations3d, verticalOperations;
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

  // Reads the files of heights into the registry (Load does, from the data
  // directory, where they are there); false with *why ("FILE: line N: what
  // is wrong", or a record naming a CRS the files lack) when one is damaged,
  // the registry then without heights and HeightsProblem() saying why.
  bool ParseHeights(const HeightTexts& texts, std::string* why);
  // Whether the files of heights were read; else why not ("geodetic3d.csv:
  // not found", a damage).  Without them every accessor below finds nothing.
  bool HasHeights() const { return heightsProblem_.empty(); }
  const std::string& HeightsProblem() const { return heightsProblem_; }

  const Geodetic3dCrs* Crs3d(int code) const;        // geographic 3D or geocentric, else nullptr
  const VerticalCrs* Vertical(int code) const;
  const CompoundCrs* Compound(int code) const;
  const OperationRecord* Operation3d(int code) const;           // of operations3d.csv
  const VerticalOperationRecord* VerticalOperation(int code) const;
  // The Helmert records (kHelmert, kNull and concatenated ones of
  // operations3d.csv) from the datum of 3D CRS `from` to that of `to`,
  // either direction (`reversed`: run from the record's target to its
  // source): those between the two CRSs themselves first, then those
  // between other 3D CRSs of the two datums (a geocentric CRS and the
  // geographic 3D one of its datum differ by the geographic/geocentric
  // conversion only).  Empty when either is no 3D CRS or the two share a
  // datum.
  std::vector<std::pair<const OperationRecord*, bool>> Helmerts3d(int fromCrs, int toCrs) const;
  // The vertical records from `from` to `to`, each a vertical CRS or a
  // geographic 3D CRS, either direction: geoid models from a geographic 3D
  // CRS to a vertical one (a compound target matching through its vertical
  // part), vertical offsets and grids between two vertical CRSs.  Where no
  // record joins a geographic 3D CRS itself, those of the other geographic
  // 3D CRSs of its datum.  Unranked.
  std::vector<std::pair<const VerticalOperationRecord*, bool>> VerticalOperations(int fromCrs, int toCrs) const;

  const std::vector<Geodetic3dCrs>& Crss3d() const { return crss3d_; }                 // by code
  const std::vector<VerticalCrs>& Verticals() const { return verticals_; }             // by code
  const std::vector<CompoundCrs>& Compounds() const { return compounds_; }             // by code
  const std::vector<OperationRecord>& Operations3d() const { return operations3d_; }  // by code
  const std::vector<VerticalOperationRecord>& VerticalRecords() const { return verticalOps_; }  // by code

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
  // Heights.
  std::string heightsProblem_ = "geodetic3d.csv: not read";
  std::vector<Geodetic3dCrs> crss3d_;
  std::vector<VerticalCrs> verticals_;
  std::vector<CompoundCrs> compounds_;
  std::vector<OperationRecord> operations3d_;
  std::vector<VerticalOperationRecord> verticalOps_;
  std::unordered_map<int, std::size_t> crs3dIndex_, verticalIndex_, compoundIndex_, operation3dIndex_,
      verticalOpIndex_;
  bool IndexHeights(std::string* why);
  void ClearHeights();
  const OperationRecord& RecordAt(std::size_t index) const {
    return index < operations_.size() ? operations_[index] : ensembleLinks_[index - operations_.size()];
  }
};

// The intersection of two areas of use (west > east across 180 degrees);
// false when they do not meet.  Where two boxes across 180 degrees meet in
// two pieces, the wider piece.
bool IntersectExtents(const Extent& a, const Extent& b, Extent* out);

}  // namespace zonvert::datum

// Runs the cross-platform case file (written by make_cases.py) through the
// eight exports of zonvert and through the engine, and writes one line per
// case: the results as 64-bit patterns in hex, the statuses and texts as
// they came.  Built for Linux and for both Windows targets; the script
// scripts/check-windows.sh runs each build once over the same file and
// compares the outputs byte for byte.  The trace lines of lldrv,
// lldrv_dbl and lldrv_str go to standard output and are compared too.
//
// Usage: zonvert_cases_run ROOT CASE_FILE OUT_FILE
//   ROOT  the installation root: ROOT/template holds con_dos.asc, zones.csv
//         and the NADCON grids (SetPath for the exports; the engine's data
//         directory)
// Exit status 0 when every line was understood, 2 otherwise.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zonvert.h"
#include "zv.h"

namespace {

double Bits(const std::string& hex) {
  const std::uint64_t bits = std::strtoull(hex.c_str(), nullptr, 16);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string Hex(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, bits);
  return text;
}

// The fields joined by blanks.  (Appending, not operator+ chains: GCC 12
// warns falsely about those under -Werror=restrict.)
std::string Join(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line.append(1, ' ');
    line.append(field);
  }
  return line;
}

// A text field: "-" is NULL, "=" the empty text, else hex bytes.
bool DecodeText(const std::string& field, std::string* text, bool* null) {
  *null = field == "-";
  text->clear();
  if (*null || field == "=") return true;
  if (field.size() % 2 != 0) return false;
  for (size_t i = 0; i < field.size(); i += 2) {
    text->push_back(static_cast<char>(std::strtol(field.substr(i, 2).c_str(), nullptr, 16)));
  }
  return true;
}

struct Settings {
  int32_t code = 0, inUnits = 0, outUnits = 0, hemisphere = 0;
  float userCm = 0, mercLatTs = 0, mercCm = 0;
};

// Opened engine zones by their settings text; an entry of NULL keeps the
// error message of the failed open.
struct OpenedZone {
  zv_zone* zone = nullptr;
  std::string error;
};

class Runner {
 public:
  explicit Runner(zv_context* context) : context_(context) {}
  ~Runner() {
    for (auto& entry : zones_) zv_zone_close(entry.second.zone);
  }

  // One case line; false when it cannot be read.
  bool Run(const std::string& line, std::string* out) {
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string field; in >> field;) f.push_back(field);
    if (f.empty()) return false;
    const std::string& kind = f[0];
    if ((kind == "L" || kind == "G") && f.size() == 10) {
      const Settings s = ReadSettings(f);
      double lat = 0, lon = 0, x = 0, y = 0;
      if (kind == "L") {
        lat = Bits(f[8]), lon = Bits(f[9]);
        LLDRV_NEW(&lat, &lon, &x, &y, s.code, ZONVERT_GEOGRAPHIC_TO_GRID, s.inUnits, s.outUnits,
                  s.hemisphere, s.userCm, s.mercLatTs, s.mercCm);
        *out = Join({Hex(x), Hex(y)});
        lat = lon = 0;
        LLDRV_NEW(&lat, &lon, &x, &y, s.code, ZONVERT_GRID_TO_GEOGRAPHIC, s.outUnits, s.inUnits,
                  s.hemisphere, s.userCm, s.mercLatTs, s.mercCm);
        *out = Join({*out, Hex(lat), Hex(lon)});
      } else {
        x = Bits(f[8]), y = Bits(f[9]);
        LLDRV_NEW(&lat, &lon, &x, &y, s.code, ZONVERT_GRID_TO_GEOGRAPHIC, s.inUnits, s.outUnits,
                  s.hemisphere, s.userCm, s.mercLatTs, s.mercCm);
        *out = Join({Hex(lat), Hex(lon)});
      }
      return true;
    }
    if (kind == "T" && f.size() == 4) {
      const int32_t zone = std::atoi(f[1].c_str());
      const double lat = Bits(f[2]), lon = Bits(f[3]);
      double x = -1, y = -1;
      const int32_t length = lldrv(lat, lon, &x, &y, zone);
      const double dx = lldrv_dbl(lat, lon, zone, 1), dy = lldrv_dbl(lat, lon, zone, 2);
      *out = Join({Hex(x), Hex(y), std::to_string(length), Hex(dx), Hex(dy)});
      return true;
    }
    if (kind == "S" && f.size() == 4) {
      std::string latText, lonText;
      bool latNull, lonNull;
      if (!DecodeText(f[2], &latText, &latNull) || !DecodeText(f[3], &lonText, &lonNull)) {
        return false;
      }
      const char* text = lldrv_str(latNull ? nullptr : latText.c_str(),
                                   lonNull ? nullptr : lonText.c_str(), std::atoi(f[1].c_str()));
      *out = text != nullptr ? text : "(null)";
      return true;
    }
    if (kind == "N" && f.size() == 4) {
      const double lon = Bits(f[2]), lat = Bits(f[3]);
      double outLon = -1, outLat = -1;
      int32_t status = -1;
      (f[1] == "1" ? Nadcon27To83 : Nadcon83To27)(lon, lat, &outLon, &outLat, &status);
      *out = Join({Hex(outLon), Hex(outLat), std::to_string(status)});
      return true;
    }
    if ((kind == "E" || kind == "F") && f.size() == 10) {
      const OpenedZone& z = Zone(f);
      if (z.zone == nullptr) {
        *out = Join({"open failed:", z.error});
        return true;
      }
      double a = Bits(f[8]), b = Bits(f[9]), c = 0, d = 0;
      int status = -1;
      if (kind == "F") {
        zv_to_geo(z.zone, 1, &a, &b, &c, &d, &status);
        *out = Join({Hex(c), Hex(d), std::to_string(status)});
        return true;
      }
      double convergence = 0, h = 0, k = 0;
      int back = -1, factors = -1;
      zv_to_grid(z.zone, 1, &a, &b, &c, &d, &status);
      zv_to_geo(z.zone, 1, &c, &d, &a, &b, &back);
      zv_factors(z.zone, 1, &a, &b, &convergence, &h, &k, &factors);
      *out = Join({Hex(c), Hex(d), std::to_string(status), Hex(a), Hex(b), std::to_string(back),
                   Hex(convergence), Hex(h), Hex(k), std::to_string(factors)});
      return true;
    }
    if (kind == "D" && f.size() == 4) {
      const double lat = Bits(f[2]), lon = Bits(f[3]);
      double outLat = -1, outLon = -1;
      int status = -1;
      zv_shift(context_, std::atoi(f[1].c_str()), 1, &lat, &lon, &outLat, &outLon, &status);
      *out = Join({Hex(outLat), Hex(outLon), std::to_string(status)});
      return true;
    }
    return false;
  }

 private:
  static Settings ReadSettings(const std::vector<std::string>& f) {
    Settings s;
    s.code = std::atoi(f[1].c_str());
    s.inUnits = std::atoi(f[2].c_str());
    s.outUnits = std::atoi(f[3].c_str());
    s.hemisphere = std::atoi(f[4].c_str());
    s.userCm = std::strtof(f[5].c_str(), nullptr);
    s.mercLatTs = std::strtof(f[6].c_str(), nullptr);
    s.mercCm = std::strtof(f[7].c_str(), nullptr);
    return s;
  }

  const OpenedZone& Zone(const std::vector<std::string>& f) {
    std::string key;
    for (size_t i = 1; i < 8; ++i) key.append(f[i]).append(1, ' ');
    auto found = zones_.find(key);
    if (found != zones_.end()) return found->second;
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.grid_unit = std::atoi(f[2].c_str());
    options.angle_unit = std::atoi(f[3].c_str());
    options.hemisphere = std::atoi(f[4].c_str());
    options.central_meridian = std::strtod(f[5].c_str(), nullptr);
    options.merc_lat_ts = std::strtod(f[6].c_str(), nullptr);
    options.merc_central_meridian = std::strtod(f[7].c_str(), nullptr);
    OpenedZone opened;
    char error[256] = "";
    opened.zone = zv_zone_open(context_, f[1].c_str(), &options, error, sizeof error);
    if (opened.zone == nullptr) opened.error = error;
    return zones_.emplace(key, opened).first->second;
  }

  zv_context* context_;
  std::map<std::string, OpenedZone> zones_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zonvert_cases_run ROOT CASE_FILE OUT_FILE\n");
    return 2;
  }
  const std::string root = argv[1];
  SetPath(root.c_str());
  char error[512] = "";
  zv_context* context = zv_context_open((root + "/template").c_str(), error, sizeof error);
  if (context == nullptr) {
    std::fprintf(stderr, "zv_context_open: %s\n", error);
    return 2;
  }
  std::ifstream cases(argv[2]);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!cases || out == nullptr) {
    std::fprintf(stderr, "cannot open %s or %s\n", argv[2], argv[3]);
    return 2;
  }
  long count = 0, unread = 0;
  {
    Runner runner(context);
    std::string line, result;
    while (std::getline(cases, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++count;
      if (!runner.Run(line, &result)) {
        ++unread;
        result = "UNREAD";
      }
      std::fprintf(out, "%ld %s\n", count, result.c_str());
    }
  }
  std::fflush(stdout);
  NadconClean();
  zv_context_close(context);
  std::fclose(out);
  std::fprintf(stderr, "%ld cases run, %ld unread\n", count, unread);
  return unread == 0 && count > 0 ? 0 : 2;
}

// _zonvert: the compiled half of the Python package, a thin layer over the
// engine (zv.h) linked in statically.  It converts C-contiguous float64
// arrays that the Python half has already shaped and broadcast, into new
// outputs or the caller's (out=), which it checks while it holds the GIL;
// it releases the GIL for the conversion itself, so any number of Python
// threads convert at once on shared contexts, zones and transformers, and
// one call may split its points over several threads of its own (threads=).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <structmember.h>  // PyMemberDef, T_PYSSIZET

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // madvise
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/threads.h"
#include "zv.h"

#ifndef ZONVERT_VERSION
#error "ZONVERT_VERSION (the project version of CMake) must be defined"
#endif

namespace py = pybind11;

namespace {

constexpr size_t kErrorSize = 16384;  // room for a refusal naming missing grids

// A refusal of the engine with its ZV_ERR_ code: Python sees _zv.EngineError
// (a ValueError) whose attribute code holds it.
struct EngineError : std::invalid_argument {
  EngineError(int errorCode, const char* message)
      : std::invalid_argument(message), code(errorCode) {}
  int code;
};
PyObject* engineErrorType = nullptr;  // the module's EngineError, set once at import

// A text handed to the engine as a C string: one with a NUL byte in it
// would be cut short there and name something else, so it is refused.
const char* CText(const std::string& text, const char* what) {
  if (text.find('\0') != std::string::npos) {
    throw std::invalid_argument(std::string(what) + " holds a NUL byte");
  }
  return text.c_str();
}

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;
using StatusArray = py::array_t<int, py::array::c_style>;

// The data of one installation, shared by every zone and transformer opened
// on it; closed when the last of them goes.
class Context {
 public:
  explicit Context(const std::string& dataDir) {
    char error[kErrorSize] = "";
    handle_ = zv_context_open(CText(dataDir, "the data directory"), error, sizeof error);
    if (handle_ == nullptr) throw std::invalid_argument(error);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() { zv_context_close(handle_); }

  const zv_context* get() const { return handle_; }
  std::string dataDir() const { return zv_context_data_dir(handle_); }
  std::string report() const { return zv_context_report(handle_); }

 private:
  zv_context* handle_ = nullptr;
};

zv_zone_options OptionsFromDict(const py::dict& d) {
  zv_zone_options o;
  zv_zone_options_init(&o);
  if (d.contains("grid_unit")) o.grid_unit = d["grid_unit"].cast<int>();
  if (d.contains("angle_unit")) o.angle_unit = d["angle_unit"].cast<int>();
  if (d.contains("hemisphere")) o.hemisphere = d["hemisphere"].cast<int>();
  if (d.contains("central_meridian")) o.central_meridian = d["central_meridian"].cast<double>();
  if (d.contains("merc_lat_ts")) o.merc_lat_ts = d["merc_lat_ts"].cast<double>();
  if (d.contains("method")) o.method = d["method"].cast<int>();
  if (d.contains("merc_central_meridian")) {
    o.merc_central_meridian = d["merc_central_meridian"].cast<double>();
  }
  return o;
}

// The memory of large results, kept for the next large result when their
// arrays go.  Pages fresh from the kernel are zeroed on first touch, which
// costs about a fifth of a fast conversion (UTM) of millions of points;
// kept memory is touched already.  Up to a limit (zonvert.set_buffer_cache)
// the most recently freed blocks are kept; blocks under kMinBytes come
// from the heap as usual.
class BufferCache {
 public:
  static constexpr size_t kMinBytes = size_t{1} << 20;
  static constexpr size_t kDefaultLimit = size_t{256} << 20;

  // The one cache, never destroyed: arrays may be freed at exit after
  // static objects are gone.
  static BufferCache& Get() {
    static BufferCache* cache = new BufferCache;
    return *cache;
  }

  // A block of at least `bytes`: a kept one not more than twice as large,
  // or a new one (capacity: whole huge pages, asked to be backed by them).
  void* take(size_t bytes, size_t* capacity) {
    const size_t need = (bytes + kPage - 1) / kPage * kPage;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto best = blocks_.end();
      for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->capacity >= need && it->capacity / 2 < need &&
            (best == blocks_.end() || it->capacity < best->capacity)) {
          best = it;
        }
      }
      if (best != blocks_.end()) {
        void* data = best->data;
        *capacity = best->capacity;
        held_ -= best->capacity;
        blocks_.erase(best);
        return data;
      }
    }
    void* data = std::aligned_alloc(kPage, need);
    if (data == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(data, need, MADV_HUGEPAGE);
#endif
    *capacity = need;
    return data;
  }

  // Keeps a block that an array let go of, the oldest ones leaving when
  // the kept blocks pass the limit.
  void give(void* data, size_t capacity) {
    std::vector<void*> freed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (capacity <= limit_) {
        blocks_.push_back({data, capacity});
        held_ += capacity;
      } else {
        freed.push_back(data);
      }
      trim(freed);
    }
    for (void* p : freed) std::free(p);
  }

  // Sets the limit in bytes (0: keep nothing) and returns the one before.
  size_t setLimit(size_t bytes) {
    std::vector<void*> freed;
    size_t before;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      before = limit_;
      limit_ = bytes;
      trim(freed);
    }
    for (void* p : freed) std::free(p);
    return before;
  }

  size_t held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }

 private:
  static constexpr size_t kPage = size_t{2} << 20;  // a huge page of x86-64 and arm64

  struct Block {
    void* data;
    size_t capacity;
  };

  void trim(std::vector<void*>& freed) {
    size_t drop = 0;
    while (held_ > limit_) {
      held_ -= blocks_[drop].capacity;
      freed.push_back(blocks_[drop].data);
      ++drop;
    }
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(drop));
  }

  std::mutex mutex_;
  std::vector<Block> blocks_;  // oldest first
  size_t held_ = 0;
  size_t limit_ = kDefaultLimit;
};

// A new C-contiguous array of `shape`; a large one on memory of the cache,
// which gets the memory back when the array goes.
template <typename T>
py::array_t<T, py::array::c_style> NewArray(const std::vector<py::ssize_t>& shape) {
  size_t count = 1;
  for (py::ssize_t extent : shape) count *= static_cast<size_t>(extent);
  if (count * sizeof(T) < BufferCache::kMinBytes) return py::array_t<T, py::array::c_style>(shape);
  struct Owned {
    void* data;
    size_t capacity;
  };
  auto owned = std::make_unique<Owned>();
  owned->data = BufferCache::Get().take(count * sizeof(T), &owned->capacity);
  py::capsule base;
  try {
    base = py::capsule(owned.get(), [](void* p) {
      std::unique_ptr<Owned> o(static_cast<Owned*>(p));
      BufferCache::Get().give(o->data, o->capacity);
    });
  } catch (...) {
    BufferCache::Get().give(owned->data, owned->capacity);
    throw;
  }
  Owned* raw = owned.release();  // the capsule frees it
  return py::array_t<T, py::array::c_style>(shape, static_cast<T*>(raw->data), base);
}

// The outputs of one call: new arrays of the inputs' shape, or the caller's
// own (out=), which must be exactly that: float64 in native byte order,
// C-contiguous, writeable, of the inputs' shape and apart from one another.
// An input that shares memory with a caller's output is copied first, so
// that no point is overwritten before it is read.
struct Batch {
  Batch(const Array& a, const Array& b, size_t outputs, const py::object& out, bool wantStatus,
        int threads)
      : a(a), b(b), hasStatus(wantStatus), threads(threads) {
    if (a.ndim() != b.ndim() || !std::equal(a.shape(), a.shape() + a.ndim(), b.shape())) {
      throw std::invalid_argument("the two coordinate arrays differ in shape");
    }
    if (threads < 1) throw std::invalid_argument("threads must be 1 or more");
    n = static_cast<size_t>(a.size());
    shape.assign(a.shape(), a.shape() + a.ndim());
    if (out.is_none()) {
      for (size_t i = 0; i < outputs; ++i) arrays.push_back(NewArray<double>(shape));
    } else {
      TakeOutputs(outputs, out);
    }
    if (wantStatus) status = NewArray<int>(shape);
  }

  double* output(size_t i) { return static_cast<double*>(arrays[i].mutable_data()); }
  int* statusData() { return hasStatus ? status.mutable_data() : nullptr; }
  py::object statusObject() const {
    return hasStatus ? py::object(status) : py::object(py::none());
  }
  py::tuple result() const {
    py::tuple t(arrays.size() + 1);
    for (size_t i = 0; i < arrays.size(); ++i) t[i] = arrays[i];
    t[arrays.size()] = statusObject();
    return t;
  }

  // Runs convert(count, a, b, out0, out1, out2, status) over the batch
  // without the GIL: in one piece, or in `threads` contiguous pieces at
  // once (the caller's thread takes the first).
  template <typename Convert>
  void run(Convert convert) {
    double* outs[3] = {output(0), output(1), arrays.size() > 2 ? output(2) : nullptr};
    int* codes = statusData();
    const double* inA = a.data();
    const double* inB = b.data();
    py::gil_scoped_release release;
    auto piece = [&](size_t lo, size_t hi) {
      if (hi > lo) {
        convert(hi - lo, inA + lo, inB + lo, outs[0] + lo, outs[1] + lo,
                outs[2] != nullptr ? outs[2] + lo : nullptr,
                codes != nullptr ? codes + lo : nullptr);
      }
    };
    // Bounds on whole cache lines of every array, so that two threads
    // never write into one line.
    zonvert::platform::RunInPieces(n, Parts(n, threads), kAlign, piece);
  }

  Array a, b;  // the inputs, or copies of them when they share memory with an output
  bool hasStatus;
  int threads;
  size_t n = 0;
  std::vector<py::ssize_t> shape;
  std::vector<py::array> arrays;
  StatusArray status;

 private:
  // Points of one thread's piece at the least, and the alignment of piece
  // bounds: 16 points fill whole 64-byte lines of doubles and of ints.
  static constexpr size_t kMinPiece = 16384;
  static constexpr size_t kAlign = 16;

  static size_t Parts(size_t n, int threads) {
    return std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(threads), n / kMinPiece));
  }

  void TakeOutputs(size_t outputs, const py::object& out) {
    if (!py::isinstance<py::tuple>(out) || py::len(out) != outputs) {
      throw py::type_error("out must be a tuple of " + std::to_string(outputs) +
                           " numpy arrays");
    }
    const py::dtype float64 = py::dtype::of<double>();
    for (size_t i = 0; i < outputs; ++i) {
      py::object item = out[py::int_(i)];
      if (!py::isinstance<py::array>(item)) {
        throw py::type_error("out[" + std::to_string(i) + "] is not a numpy array");
      }
      py::array arr = item.cast<py::array>();
      const py::dtype dt = arr.dtype();
      if (dt.num() != float64.num() || dt.byteorder() != float64.byteorder()) {
        throw py::type_error("out[" + std::to_string(i) + "] has dtype " +
                             py::str(py::object(dt)).cast<std::string>() + ", not float64");
      }
      if (arr.ndim() != static_cast<py::ssize_t>(shape.size()) ||
          !std::equal(shape.begin(), shape.end(), arr.shape())) {
        throw std::invalid_argument("out[" + std::to_string(i) + "] has shape " +
                                    py::str(py::tuple(arr.attr("shape"))).cast<std::string>() +
                                    ", the coordinates " +
                                    py::str(py::tuple(a.attr("shape"))).cast<std::string>());
      }
      if (!(arr.flags() & py::array::c_style)) {
        throw std::invalid_argument("out[" + std::to_string(i) + "] is not C-contiguous");
      }
      if (!arr.writeable()) {
        throw std::invalid_argument("out[" + std::to_string(i) + "] is read-only");
      }
      for (const py::array& other : arrays) {
        if (n > 0 && Overlap(arr, other)) {
          throw std::invalid_argument("the out arrays share memory");
        }
      }
      arrays.push_back(arr);
    }
    // An output over an input: convert from a copy of that input.
    bool overA = false, overB = false;
    for (const py::array& arr : arrays) {
      overA = overA || (n > 0 && Overlap(arr, a));
      overB = overB || (n > 0 && Overlap(arr, b));
    }
    if (overA) a = Copy(a);
    if (overB) b = Copy(b);
  }

  Array Copy(const Array& from) const {
    Array to(shape);
    std::memcpy(to.mutable_data(), from.data(), n * sizeof(double));
    return to;
  }

  static bool Overlap(const py::array& x, const py::array& y) {
    const auto* xs = static_cast<const char*>(x.data());
    const auto* ys = static_cast<const char*>(y.data());
    return xs < ys + y.nbytes() && ys < xs + x.nbytes();
  }
};

// One more value per point of a batch (heights, epochs): a float64 array
// of the batch's size, copied when it shares memory with an output so that
// no value is overwritten before it is read.
Array PerPoint(const py::object& values, const Batch& batch, const char* what) {
  Array array = Array::ensure(values);
  if (!array) throw py::error_already_set();
  if (static_cast<size_t>(array.size()) != batch.n) {
    throw std::invalid_argument(std::string(what) + " differ in size from the coordinates");
  }
  const auto* start = reinterpret_cast<const char*>(array.data());
  const auto* end = start + array.nbytes();
  for (const py::array& output : batch.arrays) {
    const auto* outStart = static_cast<const char*>(output.data());
    if (batch.n > 0 && start < outStart + output.nbytes() && outStart < end) {
      Array copy(std::vector<py::ssize_t>{static_cast<py::ssize_t>(batch.n)});
      std::memcpy(copy.mutable_data(), array.data(), batch.n * sizeof(double));
      return copy;
    }
  }
  return array;
}

py::dict Row(const zv_catalogue_row& r) {
  py::dict d;
  d["key"] = r.key;
  d["code"] = r.has_code ? py::object(py::int_(r.code)) : py::object(py::none());
  d["family"] = r.family;
  d["name"] = r.name;
  d["ellipsoid"] = r.ellipsoid;
  d["datum"] = r.datum;
  d["unit"] = r.unit;
  d["epsg"] = r.epsg;
  d["epsg_south"] = r.epsg_south;
  d["epsg_us_ft"] = r.epsg_us_ft;
  d["epsg_ft"] = r.epsg_ft;
  d["definition"] = r.definition;
  d["area"] = r.has_area ? py::object(py::make_tuple(r.south, r.west, r.north, r.east))
                         : py::object(py::none());
  d["area_south"] = r.has_area_south
                        ? py::object(py::make_tuple(r.south_s, r.west_s, r.north_s, r.east_s))
                        : py::object(py::none());
  d["superseded"] = r.superseded;
  return d;
}

using FlagArray = py::array_t<signed char, py::array::c_style>;

// Flags (1: outside) of n geographic points against a zone's area of use
// widened by `margin` degrees, the GIL released.
FlagArray CheckArea(const zv_zone* zone, const Array& lat, const Array& lon, double margin) {
  const size_t n = static_cast<size_t>(lat.size());
  std::vector<py::ssize_t> shape(lat.shape(), lat.shape() + lat.ndim());
  FlagArray flags(shape);
  signed char* out = flags.mutable_data();
  const double* a = lat.data();
  const double* b = lon.data();
  {
    py::gil_scoped_release release;
    constexpr size_t kChunk = 4096;
    int chunk[kChunk];
    for (size_t start = 0; start < n; start += kChunk) {
      const size_t m = std::min(kChunk, n - start);
      zv_check_area(zone, m, a + start, b + start, margin, chunk);
      for (size_t i = 0; i < m; ++i) out[start + i] = static_cast<signed char>(chunk[i]);
    }
  }
  return flags;
}

// What a zone is (zv_zone_describe) as a dict; grid_unit and
// metres_per_unit tell the unit its grid coordinates are in.
py::dict Describe(const zv_zone* zone) {
  zv_zone_info info;
  zv_zone_describe(zone, &info);
  py::dict d;
  d["code"] = info.code;
  d["family"] = info.family;
  d["key"] = info.key;
  d["name"] = info.name;
  d["datum"] = info.datum;
  d["unit"] = info.unit;
  d["named_unit"] = info.named_unit;
  d["grid_unit"] = info.grid_unit;
  d["metres_per_unit"] = info.metres_per_unit;
  d["south"] = info.south != 0;
  d["central_meridian"] = info.central_meridian;
  d["semi_major_axis"] = info.semi_major_axis;
  d["eccentricity_squared"] = info.eccentricity_squared;
  d["method"] = info.method == ZV_METHOD_EXACT ? "exact" : "legacy";
  return d;
}

class Zone {
 public:
  Zone(std::shared_ptr<Context> context, const std::string& name, const py::dict& options)
      : context_(std::move(context)) {
    const zv_zone_options o = OptionsFromDict(options);
    char error[kErrorSize] = "";
    handle_ = zv_zone_open(context_->get(), CText(name, "the zone name"), &o, error, sizeof error);
    if (handle_ == nullptr) throw std::invalid_argument(error);
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;
  ~Zone() { zv_zone_close(handle_); }

  const zv_zone* get() const { return handle_; }

  py::tuple toGrid(const Array& lat, const Array& lon, bool wantStatus, const py::object& out,
                   int threads) const {
    Batch batch(lat, lon, 2, out, wantStatus, threads);
    batch.run([this](size_t n, const double* a, const double* b, double* x, double* y, double*,
                     int* status) { zv_to_grid(handle_, n, a, b, x, y, status); });
    return batch.result();
  }

  // to_grid, and the flags of the points outside the zone's area of use
  // widened by `margin` degrees (see CheckArea), or None when no point is:
  // each block of points is checked and then converted while it is in the
  // cache, so that the inputs are read from memory once; only the points
  // outside are counted, and the flags are made when there are any (from
  // the inputs Batch converted, copies where an out= overwrote them).
  py::tuple toGridChecked(const Array& lat, const Array& lon, bool wantStatus,
                          const py::object& out, int threads, double margin) const {
    Batch batch(lat, lon, 2, out, wantStatus, threads);
    std::atomic<size_t> outside{0};
    batch.run([this, margin, &outside](size_t n, const double* a, const double* b, double* x,
                                       double* y, double*, int* status) {
      constexpr size_t kChunk = 4096;
      size_t count = 0;
      for (size_t start = 0; start < n; start += kChunk) {
        const size_t m = std::min(kChunk, n - start);
        count += zv_check_area(handle_, m, a + start, b + start, margin, nullptr);
        zv_to_grid(handle_, m, a + start, b + start, x + start, y + start,
                   status != nullptr ? status + start : nullptr);
      }
      outside.fetch_add(count, std::memory_order_relaxed);
    });
    py::object flags = py::none();
    if (outside.load() > 0) flags = CheckArea(handle_, batch.a, batch.b, margin);
    return py::make_tuple(batch.result(), flags);
  }

  py::tuple toGeo(const Array& x, const Array& y, bool wantStatus, const py::object& out,
                  int threads) const {
    Batch batch(x, y, 2, out, wantStatus, threads);
    batch.run([this](size_t n, const double* a, const double* b, double* lat, double* lon,
                     double*, int* status) { zv_to_geo(handle_, n, a, b, lat, lon, status); });
    return batch.result();
  }

  py::tuple factors(const Array& lat, const Array& lon, bool wantStatus, const py::object& out,
                    int threads) const {
    Batch batch(lat, lon, 3, out, wantStatus, threads);
    batch.run([this](size_t n, const double* a, const double* b, double* c, double* h, double* k,
                     int* status) { zv_factors(handle_, n, a, b, c, h, k, status); });
    return batch.result();
  }

  // (south, west, north, east) in degrees, or None.
  py::object area() const {
    double south = 0.0, west = 0.0, north = 0.0, east = 0.0;
    if (zv_zone_area(handle_, &south, &west, &north, &east) != ZV_OK) return py::none();
    return py::make_tuple(south, west, north, east);
  }

  FlagArray checkArea(const Array& lat, const Array& lon, double margin) const {
    return CheckArea(handle_, lat, lon, margin);
  }

  py::dict describe() const { return Describe(handle_); }

  // The zone as WKT2:2019 or PROJJSON text; "" when it has none.
  std::string wkt(int format) const {
    std::string text(zv_zone_wkt(handle_, format, nullptr, 0), '\0');
    if (!text.empty()) zv_zone_wkt(handle_, format, text.data(), text.size() + 1);
    return text;
  }

 private:
  std::shared_ptr<Context> context_;
  zv_zone* handle_ = nullptr;
};

// One operation of a datum step (zv_operation_info) as a dict; accuracy
// None where EPSG states none.
py::dict OperationDict(const zv_operation_info& info) {
  const auto list = [](const char* text) {
    py::list items;
    std::string item;
    for (const char* p = text;; ++p) {
      if (*p == ',' || *p == '\0') {
        const size_t start = item.find_first_not_of(' ');
        if (start != std::string::npos) items.append(item.substr(start));
        item.clear();
        if (*p == '\0') break;
      } else {
        item += *p;
      }
    }
    return items;
  };
  py::dict d;
  d["code"] = info.code;
  d["name"] = info.name;
  d["accuracy"] = std::isnan(info.accuracy) ? py::object(py::none())
                                            : py::object(py::float_(info.accuracy));
  d["area"] = py::make_tuple(info.south, info.west, info.north, info.east);
  d["area_name"] = info.area_name;
  d["grids"] = list(info.grids);
  d["grid_paths"] = list(info.grid_paths);
  d["missing"] = info.missing;
  d["available"] = info.available != 0;
  d["reversed"] = info.reversed != 0;
  d["superseded_by"] = info.superseded_by;
  d["damaged"] = info.damaged;
  return d;
}

class Transformer {
 public:
  Transformer(std::shared_ptr<Context> context, const std::string& from, const std::string& to,
              const py::dict& fromOptions, const py::dict& toOptions, int datum,
              const std::string& operation, double epoch, bool forceArea)
      : context_(std::move(context)) {
    zv_transformer_options o;
    zv_transformer_options_init(&o);
    o.from = OptionsFromDict(fromOptions);
    o.to = OptionsFromDict(toOptions);
    o.datum = datum;
    o.operation = operation.empty() ? nullptr : CText(operation, "the operation");
    o.epoch = epoch;
    o.area_fallback = forceArea ? 1 : 0;
    char error[kErrorSize] = "";
    int code = ZV_ERR_NONE;
    handle_ = zv_transformer_open_ex(context_->get(), CText(from, "the source name"),
                                     CText(to, "the target name"), &o, &code, error,
                                     sizeof error);
    if (handle_ == nullptr) throw EngineError(code, error);
  }
  // A transformer opened from a pipeline's text (zv_transformer_open_pipeline).
  Transformer(std::shared_ptr<Context> context, const std::string& pipeline)
      : context_(std::move(context)) {
    char error[kErrorSize] = "";
    handle_ = zv_transformer_open_pipeline(context_->get(), CText(pipeline, "the pipeline"),
                                           nullptr, error, sizeof error);
    if (handle_ == nullptr) throw std::invalid_argument(error);
  }
  Transformer(const Transformer&) = delete;
  Transformer& operator=(const Transformer&) = delete;
  ~Transformer() { zv_transformer_close(handle_); }

  // A pipeline transformer's input and output units (ZV_UNITS_*), or None.
  py::object pipelineUnits() const {
    int input = ZV_UNITS_OTHER;
    int output = ZV_UNITS_OTHER;
    if (zv_transformer_pipeline_units(handle_, &input, &output) == 0) return py::none();
    return py::make_tuple(input, output);
  }

  // The transformer written as a pipeline (zv_transformer_pipeline_text).
  std::string pipelineText() const {
    char error[kErrorSize] = "";
    const size_t size = zv_transformer_pipeline_text(handle_, nullptr, 0, error, sizeof error);
    if (size == 0) throw std::invalid_argument(error);
    std::string text(size, '\0');
    zv_transformer_pipeline_text(handle_, text.data(), size, nullptr, 0);
    text.resize(size - 1);
    return text;
  }

  py::tuple transform(const Array& a, const Array& b, bool wantStatus, const py::object& out,
                      int threads) const {
    Batch batch(a, b, 2, out, wantStatus, threads);
    batch.run([this](size_t n, const double* inA, const double* inB, double* outA, double* outB,
                     double*, int* status) {
      zv_transform(handle_, n, inA, inB, outA, outB, status);
    });
    return batch.result();
  }

  // transform with each point's coordinate epoch (decimal years, the
  // shape of a; 0 or NaN: the transformer's).
  py::tuple transformAtEpochs(const Array& a, const Array& b, const Array& epochs, bool wantStatus,
                              const py::object& out, int threads) const {
    Batch batch(a, b, 2, out, wantStatus, threads);
    if (static_cast<size_t>(epochs.size()) != batch.n) {
      throw std::invalid_argument("the epochs differ in size from the coordinates");
    }
    const double* base = batch.a.data();
    const double* epochBase = epochs.data();
    batch.run([this, base, epochBase](size_t n, const double* inA, const double* inB,
                                       double* outA, double* outB, double*, int* status) {
      zv_transform_extras extras{};
      extras.status = status;
      extras.epoch = epochBase + (inA - base);
      zv_transform_ex(handle_, n, inA, inB, outA, outB, &extras);
    });
    return batch.result();
  }

  // transform, and flags (1: outside either zone side's area of use widened
  // by `margin` degrees) from the source points' geographic positions.
  py::tuple transformChecked(const Array& a, const Array& b, bool wantStatus,
                             const py::object& out, int threads, double margin) const {
    Batch batch(a, b, 2, out, wantStatus, threads);
    std::vector<int> flags(batch.n);
    const double* base = batch.a.data();
    int* flagBase = flags.data();
    batch.run([this, base, flagBase, margin](size_t n, const double* inA, const double* inB,
                                              double* outA, double* outB, double*, int* status) {
      zv_transform_checked(handle_, n, inA, inB, outA, outB, status, margin,
                           flagBase + (inA - base));
    });
    py::tuple result = batch.result();
    FlagArray outside(batch.shape);
    std::copy(flags.begin(), flags.end(), outside.mutable_data());
    return py::make_tuple(result, outside);
  }

  // transformChecked, and per point the index of the candidate
  // (candidates()) that converted it, -1 where none did: from the same
  // pass (zv_transform_ex).
  py::tuple transformOperations(const Array& a, const Array& b, bool wantStatus,
                                const py::object& out, int threads, double margin) const {
    Batch batch(a, b, 2, out, wantStatus, threads);
    std::vector<int> flags(batch.n);
    StatusArray used = NewArray<int>(batch.shape);
    const double* base = batch.a.data();
    int* flagBase = flags.data();
    int* usedBase = used.mutable_data();
    batch.run([this, base, flagBase, usedBase, margin](size_t n, const double* inA, const double* inB,
                                                        double* outA, double* outB, double*, int* status) {
      zv_transform_extras extras{};
      extras.status = status;
      extras.operation = usedBase + (inA - base);
      extras.outside = flagBase + (inA - base);
      extras.margin_deg = margin;
      zv_transform_ex(handle_, n, inA, inB, outA, outB, &extras);
    });
    py::tuple result = batch.result();
    FlagArray outside(batch.shape);
    std::copy(flags.begin(), flags.end(), outside.mutable_data());
    return py::make_tuple(result, outside, used);
  }

  // The third coordinate through zv_transform3d: c (None: 0 for every
  // point) and epochs (None: the transformer's; else each point's, 0 or NaN
  // for the transformer's) of a's shape.  The outputs are the two
  // coordinates and, with wantHeight, the third (out= a tuple of as many).
  // Returns ((out_a, out_b[, out_c], status), outside, operation): outside
  // flags as transformChecked's, operation as transformOperations' (None
  // unless wantOperation), all from the one pass.
  py::tuple transform3d(const Array& a, const Array& b, const py::object& c,
                        const py::object& epochs, bool wantStatus, const py::object& out,
                        int threads, double margin, bool wantHeight, bool wantOperation) const {
    Batch batch(a, b, wantHeight ? 3 : 2, out, wantStatus, threads);
    Array heights, times;
    const bool hasHeights = !c.is_none();
    const bool hasTimes = !epochs.is_none();
    if (hasHeights) heights = PerPoint(c, batch, "the heights");
    if (hasTimes) times = PerPoint(epochs, batch, "the epochs");
    std::vector<int> flags(batch.n);
    StatusArray used;
    if (wantOperation) used = NewArray<int>(batch.shape);
    const double* base = batch.a.data();
    const double* heightBase = hasHeights ? heights.data() : nullptr;
    const double* timeBase = hasTimes ? times.data() : nullptr;
    int* flagBase = flags.data();
    int* usedBase = wantOperation ? used.mutable_data() : nullptr;
    batch.run([&](size_t n, const double* inA, const double* inB, double* outA, double* outB,
                  double* outC, int* status) {
      const size_t at = static_cast<size_t>(inA - base);
      zv_transform_extras extras{};
      extras.status = status;
      extras.outside = flagBase + at;
      extras.margin_deg = margin;
      extras.operation = usedBase != nullptr ? usedBase + at : nullptr;
      extras.epoch = timeBase != nullptr ? timeBase + at : nullptr;
      zv_transform3d(handle_, n, inA, inB, heightBase != nullptr ? heightBase + at : nullptr,
                     outA, outB, outC, &extras);
    });
    py::tuple result = batch.result();
    FlagArray outside(batch.shape);
    std::copy(flags.begin(), flags.end(), outside.mutable_data());
    return py::make_tuple(result, outside,
                          wantOperation ? py::object(used) : py::object(py::none()));
  }

  int dimension() const { return zv_transformer_dimension(handle_); }

  std::string heights() const { return zv_transformer_heights(handle_); }

  // The height step's candidate operations, most preferred first.
  py::list verticalCandidates() const {
    py::list out;
    const size_t count = zv_transformer_vertical_count(handle_);
    for (size_t i = 0; i < count; ++i) {
      zv_operation_info info;
      if (zv_transformer_vertical_describe(handle_, i, &info)) out.append(OperationDict(info));
    }
    return out;
  }

  int datumStep() const { return zv_transformer_datum_step(handle_); }

  std::string notice() const { return zv_transformer_notice(handle_); }

  const zv_transformer* get() const { return handle_; }

  // The zone of side ZV_SOURCE or ZV_TARGET as describe() gives it, or
  // None for a geographic side.
  py::object side(int side) const {
    if (side != ZV_SOURCE && side != ZV_TARGET) throw std::invalid_argument("no such side");
    const zv_zone* zone = zv_transformer_zone(handle_, side);
    return zone == nullptr ? py::object(py::none()) : py::object(Describe(zone));
  }

  // The candidate operations of the datum step, most preferred first.
  py::list candidates() const {
    py::list out;
    const size_t count = zv_transformer_operation_count(handle_);
    for (size_t i = 0; i < count; ++i) {
      zv_operation_info info;
      if (zv_transformer_describe(handle_, i, &info)) out.append(OperationDict(info));
    }
    return out;
  }

 private:
  std::shared_ptr<Context> context_;
  zv_transformer* handle_ = nullptr;
};

// FastCall: one conversion method of one opened zone or transformer (to_grid,
// to_geo, transform) as a callable that converts plain points without the
// Python half: two floats (or ints), or two float64 numpy arrays of one
// shape, C-contiguous and aligned, of at most kFastPoints points, with no
// keywords.  It returns what the Python half returns for them, floats or
// new arrays, when every point converts and lies within the area of use
// widened by ZV_AREA_MARGIN_DEG; any other call, and any call where a point
// fails or lies outside (which warn or raise), goes to `slow`, the Python
// method, with the same arguments.  The GIL is kept: the few points take
// less time than releasing it.
enum class FastKind { kToGrid = 0, kToGeo = 1, kTransform = 2 };

constexpr size_t kFastPoints = 128;

struct FastCall {
  PyObject_HEAD
  vectorcallfunc vectorcall;
  FastKind kind;
  const zv_zone* zone;                // kToGrid, kToGeo
  const zv_transformer* transformer;  // kTransform
  bool threeD;  // kTransform of a transformer of dimension 3
  bool swapIn;   // the caller's two inputs in the other order than the engine's
  bool swapOut;  // the caller's two outputs likewise
  PyObject* owner;  // the native Zone or Transformer that holds zone or transformer
  PyObject* slow;      // the Python method for every other call
  PyObject* qualname;  // "Zone.to_grid", for repr
  PyObject* name;      // "to_grid"
};

// n points in the engine's order into oa, ob; false when a point fails or
// lies outside the area of use (the slow path then reports it).
bool FastConvert(const FastCall* f, size_t n, const double* a, const double* b, double* oa,
                 double* ob) {
  int status[kFastPoints];
  int outside[kFastPoints];
  switch (f->kind) {
    case FastKind::kToGrid:
      zv_to_grid(f->zone, n, a, b, oa, ob, status);
      zv_check_area(f->zone, n, a, b, ZV_AREA_MARGIN_DEG, outside);
      break;
    case FastKind::kToGeo:
      zv_to_geo(f->zone, n, a, b, oa, ob, status);
      zv_check_area(f->zone, n, oa, ob, ZV_AREA_MARGIN_DEG, outside);
      break;
    case FastKind::kTransform:
      if (f->threeD) {
        // Heights 0 in, none out, as the slow path gives two coordinates.
        zv_transform_extras extras{};
        extras.status = status;
        extras.outside = outside;
        extras.margin_deg = ZV_AREA_MARGIN_DEG;
        zv_transform3d(f->transformer, n, a, b, nullptr, oa, ob, nullptr, &extras);
      } else {
        zv_transform_checked(f->transformer, n, a, b, oa, ob, status, ZV_AREA_MARGIN_DEG,
                             outside);
      }
      break;
  }
  for (size_t i = 0; i < n; ++i) {
    if (status[i] != ZV_OK || outside[i] != 0) return false;
  }
  return true;
}

// A Python float or int as a double; false for anything else (and for an
// int too large for a double).
bool PlainNumber(PyObject* x, double* value) {
  if (PyFloat_Check(x)) {
    *value = PyFloat_AS_DOUBLE(x);
    return true;
  }
  if (PyLong_CheckExact(x)) {
    *value = PyLong_AsDouble(x);
    if (*value == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    return true;
  }
  return false;
}

PyObject* FastScalars(const FastCall* f, double first, double second) {
  double a = f->swapIn ? second : first;
  double b = f->swapIn ? first : second;
  double oa = 0.0, ob = 0.0;
  if (!FastConvert(f, 1, &a, &b, &oa, &ob)) return nullptr;
  if (f->swapOut) std::swap(oa, ob);
  PyObject* x = PyFloat_FromDouble(oa);
  PyObject* y = x != nullptr ? PyFloat_FromDouble(ob) : nullptr;
  PyObject* pair = y != nullptr ? PyTuple_New(2) : nullptr;
  if (pair == nullptr) {
    Py_XDECREF(x);
    Py_XDECREF(y);
    return nullptr;
  }
  PyTuple_SET_ITEM(pair, 0, x);
  PyTuple_SET_ITEM(pair, 1, y);
  return pair;
}

// A numpy array the fast path takes: exactly an ndarray of native float64,
// C-contiguous and aligned, of 1 to kFastPoints points in 1 or more
// dimensions.
bool PlainArray(PyObject* x, const py::detail::npy_api& api) {
  if (Py_TYPE(x) != api.PyArray_Type_) return false;
  const auto* array = py::detail::array_proxy(x);
  const auto* descr = py::detail::array_descriptor_proxy(array->descr);
  constexpr int kFlags = py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ |
                         py::detail::npy_api::NPY_ARRAY_ALIGNED_;
  return descr->type_num == py::detail::npy_api::NPY_DOUBLE_ && descr->byteorder == '=' &&
         (array->flags & kFlags) == kFlags && array->nd >= 1;
}

PyObject* FastArrays(const FastCall* f, PyObject* first, PyObject* second) {
  // Only a call that holds numpy arrays needs numpy's interface: a name
  // check first keeps it from being loaded for anything else.
  if (std::strcmp(Py_TYPE(first)->tp_name, "numpy.ndarray") != 0) return nullptr;
  const auto& api = py::detail::npy_api::get();
  if (!PlainArray(first, api) || !PlainArray(second, api)) return nullptr;
  const auto* pa = py::detail::array_proxy(first);
  const auto* pb = py::detail::array_proxy(second);
  if (pa->nd != pb->nd || !std::equal(pa->dimensions, pa->dimensions + pa->nd, pb->dimensions)) {
    return nullptr;
  }
  size_t n = 1;
  for (int i = 0; i < pa->nd; ++i) n *= static_cast<size_t>(pa->dimensions[i]);
  if (n == 0 || n > kFastPoints) return nullptr;
  PyObject* outs[2] = {nullptr, nullptr};
  for (PyObject*& out : outs) {
    out = api.PyArray_NewFromDescr_(api.PyArray_Type_,
                                    api.PyArray_DescrFromType_(py::detail::npy_api::NPY_DOUBLE_),
                                    pa->nd, pa->dimensions, nullptr, nullptr, 0, nullptr);
    if (out == nullptr) {
      Py_XDECREF(outs[0]);
      return nullptr;
    }
  }
  const auto* a = reinterpret_cast<const double*>(pa->data);
  const auto* b = reinterpret_cast<const double*>(pb->data);
  auto* oa = reinterpret_cast<double*>(py::detail::array_proxy(outs[0])->data);
  auto* ob = reinterpret_cast<double*>(py::detail::array_proxy(outs[1])->data);
  if (!FastConvert(f, n, f->swapIn ? b : a, f->swapIn ? a : b, oa, ob)) {
    Py_DECREF(outs[0]);
    Py_DECREF(outs[1]);
    return nullptr;
  }
  if (f->swapOut) std::swap(outs[0], outs[1]);
  PyObject* pair = PyTuple_New(2);
  if (pair == nullptr) {
    Py_DECREF(outs[0]);
    Py_DECREF(outs[1]);
    return nullptr;
  }
  PyTuple_SET_ITEM(pair, 0, outs[0]);
  PyTuple_SET_ITEM(pair, 1, outs[1]);
  return pair;
}

PyObject* FastCallVector(PyObject* self, PyObject* const* args, size_t nargsf,
                         PyObject* kwnames) {
  const auto* f = reinterpret_cast<const FastCall*>(self);
  if (f->slow == nullptr) {
    PyErr_SetString(PyExc_ReferenceError, "the zone or transformer of this method is gone");
    return nullptr;
  }
  if (PyVectorcall_NARGS(nargsf) == 2 && (kwnames == nullptr || PyTuple_GET_SIZE(kwnames) == 0)) {
    double first = 0.0, second = 0.0;
    PyObject* result = nullptr;
    if (PlainNumber(args[0], &first) && PlainNumber(args[1], &second)) {
      result = FastScalars(f, first, second);
    } else {
      result = FastArrays(f, args[0], args[1]);
    }
    // NULL with an error set is an error (out of memory); NULL alone, the
    // slow path's call.
    if (result != nullptr || PyErr_Occurred() != nullptr) return result;
  }
  return PyObject_Vectorcall(f->slow, args, nargsf, kwnames);
}

int FastCallTraverse(PyObject* self, visitproc visit, void* arg) {
  auto* f = reinterpret_cast<FastCall*>(self);
  Py_VISIT(f->owner);
  Py_VISIT(f->slow);
  Py_VISIT(f->qualname);
  Py_VISIT(f->name);
  Py_VISIT(Py_TYPE(self));
  return 0;
}

int FastCallClear(PyObject* self) {
  auto* f = reinterpret_cast<FastCall*>(self);
  // The engine object goes with the owner: nothing converts after this.
  f->zone = nullptr;
  f->transformer = nullptr;
  Py_CLEAR(f->owner);
  Py_CLEAR(f->slow);
  Py_CLEAR(f->qualname);
  Py_CLEAR(f->name);
  return 0;
}

void FastCallDealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  FastCallClear(self);
  type->tp_free(self);
  Py_DECREF(type);
}

PyObject* FastCallRepr(PyObject* self) {
  const auto* f = reinterpret_cast<const FastCall*>(self);
  if (f->qualname == nullptr) return PyUnicode_FromString("<zonvert method>");
  return PyUnicode_FromFormat("<zonvert method %S>", f->qualname);
}

// __wrapped__ is the Python method, so that inspect.signature names the
// parameters as that method does; __doc__ is its text.
PyObject* FastCallWrapped(PyObject* self, void*) {
  PyObject* slow = reinterpret_cast<FastCall*>(self)->slow;
  if (slow == nullptr) Py_RETURN_NONE;
  Py_INCREF(slow);
  return slow;
}

PyObject* FastCallDoc(PyObject* self, void*) {
  PyObject* slow = reinterpret_cast<FastCall*>(self)->slow;
  if (slow == nullptr) Py_RETURN_NONE;
  return PyObject_GetAttrString(slow, "__doc__");
}

PyObject* FastCallName(PyObject* self, void*) {
  PyObject* name = reinterpret_cast<FastCall*>(self)->name;
  if (name == nullptr) Py_RETURN_NONE;
  Py_INCREF(name);
  return name;
}

PyObject* FastCallQualname(PyObject* self, void*) {
  PyObject* name = reinterpret_cast<FastCall*>(self)->qualname;
  if (name == nullptr) Py_RETURN_NONE;
  Py_INCREF(name);
  return name;
}

PyGetSetDef kFastCallGetSet[] = {
    {"__wrapped__", FastCallWrapped, nullptr, nullptr, nullptr},
    {"__doc__", FastCallDoc, nullptr, nullptr, nullptr},
    {"__name__", FastCallName, nullptr, nullptr, nullptr},
    {"__qualname__", FastCallQualname, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMemberDef kFastCallMembers[] = {
    {"__vectorcalloffset__", T_PYSSIZET, static_cast<Py_ssize_t>(offsetof(FastCall, vectorcall)),
     READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

PyType_Slot kFastCallSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(FastCallDealloc)},
    {Py_tp_traverse, reinterpret_cast<void*>(FastCallTraverse)},
    {Py_tp_clear, reinterpret_cast<void*>(FastCallClear)},
    {Py_tp_call, reinterpret_cast<void*>(PyVectorcall_Call)},
    {Py_tp_repr, reinterpret_cast<void*>(FastCallRepr)},
    {Py_tp_getset, kFastCallGetSet},
    {Py_tp_members, kFastCallMembers},
    {0, nullptr},
};

PyType_Spec kFastCallSpec = {
    "zonvert._zonvert.FastCall", sizeof(FastCall), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HAVE_VECTORCALL, kFastCallSlots};

PyTypeObject* fastCallType = nullptr;  // set once, at the module's import

// A FastCall of `kind` over owner (a native Zone, or a Transformer for
// kTransform) that hands every other call to slow.
py::object MakeFastCall(int kind, const py::object& owner, bool swapIn, bool swapOut,
                        const py::object& slow, const std::string& qualname) {
  if (kind < 0 || kind > 2) throw std::invalid_argument("no such fast call");
  const auto fastKind = static_cast<FastKind>(kind);
  const zv_zone* zone = nullptr;
  const zv_transformer* transformer = nullptr;
  if (fastKind == FastKind::kTransform) {
    transformer = owner.cast<const Transformer&>().get();
  } else {
    zone = owner.cast<const Zone&>().get();
  }
  if (!PyCallable_Check(slow.ptr())) throw py::type_error("slow must be callable");
  py::str qualText(qualname);
  py::str nameText(qualname.substr(qualname.rfind('.') + 1));
  auto* f = PyObject_GC_New(FastCall, fastCallType);
  if (f == nullptr) throw py::error_already_set();
  f->vectorcall = FastCallVector;
  f->kind = fastKind;
  f->zone = zone;
  f->transformer = transformer;
  f->threeD = transformer != nullptr && zv_transformer_dimension(transformer) == 3;
  f->swapIn = swapIn;
  f->swapOut = swapOut;
  f->owner = owner.inc_ref().ptr();
  f->slow = slow.inc_ref().ptr();
  f->qualname = qualText.inc_ref().ptr();
  f->name = nameText.inc_ref().ptr();
  PyObject_GC_Track(f);
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(f));
}

py::tuple Shift(const std::shared_ptr<Context>& context, int direction, const Array& lat,
                const Array& lon, bool wantStatus, const py::object& out, int threads) {
  Batch batch(lat, lon, 2, out, wantStatus, threads);
  const zv_context* ctx = context->get();
  batch.run([ctx, direction](size_t n, const double* a, const double* b, double* outLat,
                             double* outLon, double*, int* status) {
    zv_shift(ctx, direction, n, a, b, outLat, outLon, status);
  });
  return batch.result();
}

// Every registry operation between two sides' datums, ranked (available
// or not), as dicts; with vertical, those between their height systems.
py::list Operations(const std::shared_ptr<Context>& context, const std::string& from,
                    const std::string& to, const py::dict& fromOptions, const py::dict& toOptions,
                    const std::string& operation, bool vertical) {
  zv_transformer_options o;
  zv_transformer_options_init(&o);
  o.from = OptionsFromDict(fromOptions);
  o.to = OptionsFromDict(toOptions);
  o.operation = operation.empty() ? nullptr : CText(operation, "the operation");
  char error[kErrorSize] = "";
  int code = ZV_ERR_NONE;
  std::unique_ptr<zv_operation_list, void (*)(zv_operation_list*)> list(
      zv_operations_open(context->get(), CText(from, "the source name"),
                         CText(to, "the target name"), &o, &code, error, sizeof error),
      zv_operations_close);
  if (list == nullptr) throw std::invalid_argument(error);
  py::list out;
  const size_t count = vertical ? zv_operations_vertical_count(list.get())
                                : zv_operations_count(list.get());
  for (size_t i = 0; i < count; ++i) {
    zv_operation_info info;
    const int got = vertical ? zv_operations_vertical_get(list.get(), i, &info)
                             : zv_operations_get(list.get(), i, &info);
    if (got) out.append(OperationDict(info));
  }
  return out;
}

py::list Catalogue(const std::shared_ptr<Context>& context, const std::string& text) {
  const zv_context* ctx = context->get();
  const char* query = CText(text, "the search text");
  const size_t count = zv_catalogue_search(ctx, query, 0, nullptr, 0);
  std::vector<size_t> indices(count);
  if (count > 0) zv_catalogue_search(ctx, query, 0, indices.data(), count);
  py::list rows;
  for (size_t index : indices) {
    zv_catalogue_row row;
    if (zv_catalogue_row_at(ctx, index, &row)) rows.append(Row(row));
  }
  return rows;
}

// The zones at a point as zv_zones_at ranks them ("" text: all), or an
// empty vector for a point it refuses.
std::vector<zv_zone_at> ZonesAtPoint(const zv_context* ctx, const char* text, double lat,
                                     double lon) {
  std::vector<zv_zone_at> found(zv_zones_at(ctx, text, lat, lon, nullptr, 0));
  found.resize(zv_zones_at(ctx, text, lat, lon, found.data(), found.size()));
  return found;
}

// The rows whose area of use holds (lat, lon), ranked by the engine: each
// a catalogue row (key with the hemisphere letter and epsg of that
// hemisphere for a UTM row of the catalogue) with its zone, rank,
// centrality, whether the zone is current, its system and State Plane
// number, and `overlap`: the names of the other zones of its system whose
// areas hold the point (an empty tuple when none).
py::list ZonesAt(const std::shared_ptr<Context>& context, const std::string& text, double lat,
                 double lon) {
  const zv_context* ctx = context->get();
  const char* query = CText(text, "the search text");
  const std::vector<zv_zone_at> found = ZonesAtPoint(ctx, query, lat, lon);
  const std::vector<zv_zone_at> all = *query != '\0' ? ZonesAtPoint(ctx, "", lat, lon) : found;
  py::list rows;
  for (const zv_zone_at& at : found) {
    zv_catalogue_row row;
    if (!zv_catalogue_row_at(ctx, at.row, &row)) continue;
    py::dict d = Row(row);
    if (at.hemisphere != 0) {
      d["key"] = std::string(row.key) + static_cast<char>(at.hemisphere);
      if (at.hemisphere == 'S') d["epsg"] = row.epsg_south;
    }
    d["hemisphere"] = at.hemisphere != 0 ? py::object(py::str(std::string(1, static_cast<char>(at.hemisphere))))
                                         : py::object(py::none());
    d["rank"] = at.zone;
    d["zone"] = at.zone_name;
    d["system"] = at.system;
    d["state_plane"] = at.state_plane != 0 ? py::object(py::int_(at.state_plane)) : py::object(py::none());
    d["centrality"] = at.centrality;
    d["current"] = at.current != 0;
    py::list overlap;
    if (at.overlaps != 0) {
      std::string last;
      for (const zv_zone_at& other : all) {
        if (std::strcmp(other.system, at.system) != 0 || other.zone_name == last ||
            std::strcmp(other.zone_name, at.zone_name) == 0) {
          continue;
        }
        last = other.zone_name;
        overlap.append(other.zone_name);
      }
    }
    d["overlap"] = py::tuple(overlap);
    rows.append(d);
  }
  return rows;
}

py::object Find(const std::shared_ptr<Context>& context, const std::string& name) {
  const long index = zv_catalogue_find(context->get(), CText(name, "the name"));
  zv_catalogue_row row;
  if (index < 0 || !zv_catalogue_row_at(context->get(), static_cast<size_t>(index), &row)) {
    return py::none();
  }
  return Row(row);
}

// What a name opens as one side of a transformer (zv_crs_describe), or
// None when it does not open.
// options: a dict as Zone's (None: the engine's defaults).
py::object Crs(const std::shared_ptr<Context>& context, const std::string& name,
               const py::object& options) {
  zv_crs_info info;
  const char* text = CText(name, "the name");
  zv_zone_options o;
  zv_zone_options_init(&o);
  if (!options.is_none()) o = OptionsFromDict(options.cast<py::dict>());
  // With the package's method (exact) where the engine's default (legacy)
  // does not open the name (EPSG's rows).
  zv_zone_options exact = o;
  exact.method = ZV_METHOD_EXACT;
  if (!zv_crs_describe(context->get(), text, &o, &info, nullptr, nullptr, 0) &&
      !zv_crs_describe(context->get(), text, &exact, &info, nullptr, nullptr, 0)) {
    return py::none();
  }
  py::dict d;
  d["geographic"] = info.geographic != 0;
  d["epsg"] = info.epsg;
  d["named_by_epsg"] = info.named_by_epsg != 0;
  d["name"] = std::string(info.name);
  d["datum"] = std::string(info.datum);
  d["datum_code"] = std::string(info.datum_code);
  d["axes"] = std::string(info.axes);
  return d;
}

// What a name opens written in `format` (zv_crs_text), or None when it does
// not open or has no text in that format.
py::object CrsText(const std::shared_ptr<Context>& context, const std::string& name, int format,
                   const py::object& options) {
  const char* text = CText(name, "the name");
  zv_zone_options o;
  zv_zone_options_init(&o);
  if (!options.is_none()) o = OptionsFromDict(options.cast<py::dict>());
  const size_t length = zv_crs_text(context->get(), text, &o, format, nullptr, 0);
  if (length == 0) return py::none();
  std::string out(length, '\0');
  zv_crs_text(context->get(), text, &o, format, out.data(), out.size() + 1);
  return py::str(out);
}

}  // namespace

PYBIND11_MODULE(_zonvert, m) {
  m.doc() = "The compiled engine of the zonvert package; use the zonvert module.";
  m.attr("__version__") = ZONVERT_VERSION;

  engineErrorType = PyErr_NewException("zonvert._zonvert.EngineError", PyExc_ValueError, nullptr);
  if (engineErrorType == nullptr) throw py::error_already_set();
  m.attr("EngineError") = py::handle(engineErrorType);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const EngineError& e) {
      py::object error = py::reinterpret_steal<py::object>(
          PyObject_CallFunction(engineErrorType, "s", e.what()));
      if (!error) return;  // the call's own exception stands
      error.attr("code") = e.code;
      PyErr_SetObject(engineErrorType, error.ptr());
    }
  });
  m.attr("ERR_DATUM") = ZV_ERR_DATUM;
  m.attr("ERR_GRID_MISSING") = ZV_ERR_GRID_MISSING;
  m.attr("ERR_DEFINITION") = ZV_ERR_DEFINITION;
  m.attr("ERR_EPOCH_NEEDED") = ZV_ERR_EPOCH_NEEDED;

  m.attr("METRE") = ZV_METRE;
  m.attr("US_FOOT") = ZV_US_FOOT;
  m.attr("FOOT") = ZV_FOOT;
  m.attr("ZONE_UNIT") = ZV_ZONE_UNIT;
  m.attr("SOURCE") = ZV_SOURCE;
  m.attr("TARGET") = ZV_TARGET;
  m.attr("DEFINED_UNIT") = ZV_DEFINED_UNIT;
  m.attr("DEGREE") = ZV_DEGREE;
  m.attr("ARC_SECOND") = ZV_ARC_SECOND;
  m.attr("METHOD_LEGACY") = ZV_METHOD_LEGACY;
  m.attr("METHOD_EXACT") = ZV_METHOD_EXACT;
  m.attr("HEMISPHERE_AUTO") = ZV_HEMISPHERE_AUTO;
  m.attr("NORTH") = ZV_NORTH;
  m.attr("SOUTH") = ZV_SOUTH;
  m.attr("NAD27_TO_NAD83") = ZV_NAD27_TO_NAD83;
  m.attr("NAD83_TO_NAD27") = ZV_NAD83_TO_NAD27;
  m.attr("OK") = ZV_OK;
  m.attr("BAD_INPUT") = ZV_BAD_INPUT;
  m.attr("NO_RESULT") = ZV_NO_RESULT;
  m.attr("OUTSIDE_GRID") = ZV_OUTSIDE_GRID;
  m.attr("NO_CONVERGENCE") = ZV_NO_CONVERGENCE;
  m.attr("OUTSIDE_AREA") = ZV_OUTSIDE_AREA;
  m.attr("AREA_MARGIN") = ZV_AREA_MARGIN_DEG;
  m.attr("DATUM_AUTO") = ZV_DATUM_AUTO;
  m.attr("DATUM_NONE") = ZV_DATUM_NONE;
  m.attr("DATUM_27TO83") = ZV_DATUM_27TO83;
  m.attr("DATUM_83TO27") = ZV_DATUM_83TO27;
  m.attr("DATUM_OPERATION") = ZV_DATUM_OPERATION;
  m.attr("NO_OPERATION") = ZV_NO_OPERATION;
  m.attr("WKT2_2019") = ZV_WKT2_2019;
  m.attr("PROJJSON") = ZV_PROJJSON;
  m.attr("PROJ_STRING") = ZV_PROJ_STRING;

  py::class_<Context, std::shared_ptr<Context>>(m, "Context")
      .def(py::init<const std::string&>(), py::arg("data_dir"))
      .def_property_readonly("data_dir", &Context::dataDir)
      .def_property_readonly("report", &Context::report);

  py::class_<Zone>(m, "Zone")
      .def(py::init<std::shared_ptr<Context>, const std::string&, const py::dict&>(),
           py::arg("context"), py::arg("name"), py::arg("options"))
      .def("to_grid", &Zone::toGrid, py::arg("a"), py::arg("b"), py::arg("want_status"),
           py::arg("out"), py::arg("threads"))
      .def("to_grid_checked", &Zone::toGridChecked, py::arg("a"), py::arg("b"),
           py::arg("want_status"), py::arg("out"), py::arg("threads"), py::arg("margin"))
      .def("to_geo", &Zone::toGeo, py::arg("a"), py::arg("b"), py::arg("want_status"),
           py::arg("out"), py::arg("threads"))
      .def("factors", &Zone::factors, py::arg("a"), py::arg("b"), py::arg("want_status"),
           py::arg("out"), py::arg("threads"))
      .def("describe", &Zone::describe)
      .def("wkt", &Zone::wkt, py::arg("format"))
      .def("area", &Zone::area)
      .def("check_area", &Zone::checkArea, py::arg("lat"), py::arg("lon"), py::arg("margin"));

  py::class_<Transformer>(m, "Transformer")
      .def(py::init<std::shared_ptr<Context>, const std::string&, const std::string&,
                    const py::dict&, const py::dict&, int, const std::string&, double, bool>(),
           py::arg("context"), py::arg("source"), py::arg("target"), py::arg("source_options"),
           py::arg("target_options"), py::arg("datum"), py::arg("operation"),
           py::arg("epoch") = 0.0, py::arg("force_area") = false)
      .def("transform_at_epochs", &Transformer::transformAtEpochs, py::arg("a"), py::arg("b"),
           py::arg("epochs"), py::arg("want_status"), py::arg("out"), py::arg("threads"))
      .def("transform", &Transformer::transform, py::arg("a"), py::arg("b"),
           py::arg("want_status"), py::arg("out"), py::arg("threads"))
      .def("transform_checked", &Transformer::transformChecked, py::arg("a"), py::arg("b"),
           py::arg("want_status"), py::arg("out"), py::arg("threads"), py::arg("margin"))
      .def("transform_operations", &Transformer::transformOperations, py::arg("a"), py::arg("b"),
           py::arg("want_status"), py::arg("out"), py::arg("threads"), py::arg("margin"))
      .def_static(
          "open_pipeline",
          [](std::shared_ptr<Context> context, const std::string& text) {
            return std::make_unique<Transformer>(std::move(context), text);
          },
          py::arg("context"), py::arg("text"))
      .def("pipeline_units", &Transformer::pipelineUnits)
      .def("pipeline_text", &Transformer::pipelineText)
      .def_property_readonly("datum_step", &Transformer::datumStep)
      .def("side", &Transformer::side, py::arg("side"))
      .def("transform3d", &Transformer::transform3d, py::arg("a"), py::arg("b"), py::arg("c"),
           py::arg("epochs"), py::arg("want_status"), py::arg("out"), py::arg("threads"),
           py::arg("margin"), py::arg("want_height"), py::arg("want_operation"))
      .def_property_readonly("dimension", &Transformer::dimension)
      .def_property_readonly("heights", &Transformer::heights)
      .def("vertical_candidates", &Transformer::verticalCandidates)
      .def("candidates", &Transformer::candidates)
      .def("notice", &Transformer::notice);

  fastCallType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&kFastCallSpec));
  if (fastCallType == nullptr) throw py::error_already_set();
  m.add_object("FastCall", py::reinterpret_borrow<py::object>(
                               reinterpret_cast<PyObject*>(fastCallType)));
  m.attr("FAST_TO_GRID") = static_cast<int>(FastKind::kToGrid);
  m.attr("FAST_TO_GEO") = static_cast<int>(FastKind::kToGeo);
  m.attr("FAST_TRANSFORM") = static_cast<int>(FastKind::kTransform);
  m.attr("FAST_POINTS") = kFastPoints;
  m.def("fast_call", &MakeFastCall, py::arg("kind"), py::arg("owner"), py::arg("swap_in"),
        py::arg("swap_out"), py::arg("slow"), py::arg("qualname"));

  m.def("shift", &Shift, py::arg("context"), py::arg("direction"), py::arg("lat"), py::arg("lon"),
        py::arg("want_status"), py::arg("out"), py::arg("threads"));
  m.def("operations", &Operations, py::arg("context"), py::arg("source"), py::arg("target"),
        py::arg("source_options"), py::arg("target_options"), py::arg("operation"),
        py::arg("vertical") = false);
  m.def("catalogue", &Catalogue, py::arg("context"), py::arg("text"));
  m.def("zones_at", &ZonesAt, py::arg("context"), py::arg("text"), py::arg("lat"), py::arg("lon"));
  m.def("find", &Find, py::arg("context"), py::arg("name"));
  m.def("crs", &Crs, py::arg("context"), py::arg("name"), py::arg("options") = py::none());
  m.def("crs_text", &CrsText, py::arg("context"), py::arg("name"), py::arg("format"),
        py::arg("options") = py::none());
  m.def("set_buffer_cache", [](size_t bytes) { return BufferCache::Get().setLimit(bytes); },
        py::arg("bytes"));
  m.def("buffer_cache_held", [] { return BufferCache::Get().held(); });
  m.def("status_text", [](int status) { return std::string(zv_status_text(status)); });
}

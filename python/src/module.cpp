// _zonvert: the compiled half of the Python package, a thin layer over the
// engine (zv.h) linked in statically.  It converts C-contiguous float64
// arrays that the Python half has already shaped and broadcast, allocates
// the outputs while it holds the GIL and releases the GIL for the
// conversion itself, so any number of Python threads convert at once on
// shared contexts, zones and transformers.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "zv.h"

namespace py = pybind11;

namespace {

constexpr size_t kErrorSize = 512;

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;
using StatusArray = py::array_t<int, py::array::c_style>;

// The data of one installation, shared by every zone and transformer opened
// on it; closed when the last of them goes.
class Context {
 public:
  explicit Context(const std::string& dataDir) {
    char error[kErrorSize] = "";
    handle_ = zv_context_open(dataDir.c_str(), error, sizeof error);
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
  if (d.contains("merc_central_meridian")) {
    o.merc_central_meridian = d["merc_central_meridian"].cast<double>();
  }
  return o;
}

// Inputs of one call: two arrays of one shape, outputs of the same shape;
// the status array only when the caller wants it (its writes cost a tenth
// of a fast conversion).
struct Batch {
  Batch(const Array& a, const Array& b, bool wantStatus) : a(a), b(b), hasStatus(wantStatus) {
    if (a.ndim() != b.ndim() ||
        !std::equal(a.shape(), a.shape() + a.ndim(), b.shape())) {
      throw std::invalid_argument("the two coordinate arrays differ in shape");
    }
    n = static_cast<size_t>(a.size());
    std::vector<py::ssize_t> shape(a.shape(), a.shape() + a.ndim());
    outA = Array(shape);
    outB = Array(shape);
    if (wantStatus) status = StatusArray(shape);
  }
  int* statusData() { return hasStatus ? status.mutable_data() : nullptr; }
  py::object statusObject() const { return hasStatus ? py::object(status) : py::object(py::none()); }
  py::tuple result() const { return py::make_tuple(outA, outB, statusObject()); }

  const Array& a;
  const Array& b;
  bool hasStatus;
  size_t n = 0;
  Array outA, outB;
  StatusArray status;
};

// One batch call without the GIL: convert(n, a, b, outA, outB, status) with
// the batch's arrays, then the outputs (and the status when wanted).
template <typename Convert>
py::tuple RunBatch(const Array& a, const Array& b, bool wantStatus, Convert convert) {
  Batch batch(a, b, wantStatus);
  {
    py::gil_scoped_release release;
    convert(batch.n, a.data(), b.data(), batch.outA.mutable_data(), batch.outB.mutable_data(),
            batch.statusData());
  }
  return batch.result();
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
  return d;
}

class Zone {
 public:
  Zone(std::shared_ptr<Context> context, const std::string& name, const py::dict& options)
      : context_(std::move(context)) {
    const zv_zone_options o = OptionsFromDict(options);
    char error[kErrorSize] = "";
    handle_ = zv_zone_open(context_->get(), name.c_str(), &o, error, sizeof error);
    if (handle_ == nullptr) throw std::invalid_argument(error);
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;
  ~Zone() { zv_zone_close(handle_); }

  py::tuple toGrid(const Array& lat, const Array& lon, bool wantStatus) const {
    return RunBatch(lat, lon, wantStatus, [this](auto... args) { zv_to_grid(handle_, args...); });
  }

  py::tuple toGeo(const Array& x, const Array& y, bool wantStatus) const {
    return RunBatch(x, y, wantStatus, [this](auto... args) { zv_to_geo(handle_, args...); });
  }

  py::tuple factors(const Array& lat, const Array& lon, bool wantStatus) const {
    Batch batch(lat, lon, wantStatus);
    Array scaleK(std::vector<py::ssize_t>(lat.shape(), lat.shape() + lat.ndim()));
    {
      py::gil_scoped_release release;
      zv_factors(handle_, batch.n, lat.data(), lon.data(), batch.outA.mutable_data(),
                 batch.outB.mutable_data(), scaleK.mutable_data(), batch.statusData());
    }
    return py::make_tuple(batch.outA, batch.outB, scaleK, batch.statusObject());
  }

  py::dict describe() const {
    zv_zone_info info;
    zv_zone_describe(handle_, &info);
    py::dict d;
    d["code"] = info.code;
    d["family"] = info.family;
    d["key"] = info.key;
    d["name"] = info.name;
    d["datum"] = info.datum;
    d["unit"] = info.unit;
    d["named_unit"] = info.named_unit;
    d["south"] = info.south != 0;
    d["central_meridian"] = info.central_meridian;
    d["semi_major_axis"] = info.semi_major_axis;
    d["eccentricity_squared"] = info.eccentricity_squared;
    return d;
  }

 private:
  std::shared_ptr<Context> context_;
  zv_zone* handle_ = nullptr;
};

class Transformer {
 public:
  Transformer(std::shared_ptr<Context> context, const std::string& from, const std::string& to,
              const py::dict& fromOptions, const py::dict& toOptions, int datum)
      : context_(std::move(context)) {
    zv_transformer_options o;
    zv_transformer_options_init(&o);
    o.from = OptionsFromDict(fromOptions);
    o.to = OptionsFromDict(toOptions);
    o.datum = datum;
    char error[kErrorSize] = "";
    handle_ = zv_transformer_open(context_->get(), from.c_str(), to.c_str(), &o, error,
                                  sizeof error);
    if (handle_ == nullptr) throw std::invalid_argument(error);
  }
  Transformer(const Transformer&) = delete;
  Transformer& operator=(const Transformer&) = delete;
  ~Transformer() { zv_transformer_close(handle_); }

  py::tuple transform(const Array& a, const Array& b, bool wantStatus) const {
    return RunBatch(a, b, wantStatus, [this](auto... args) { zv_transform(handle_, args...); });
  }

  int datumStep() const { return zv_transformer_datum_step(handle_); }

 private:
  std::shared_ptr<Context> context_;
  zv_transformer* handle_ = nullptr;
};

py::tuple Shift(const std::shared_ptr<Context>& context, int direction, const Array& lat,
                const Array& lon, bool wantStatus) {
  Batch batch(lat, lon, wantStatus);
  {
    py::gil_scoped_release release;
    zv_shift(context->get(), direction, batch.n, lat.data(), lon.data(), batch.outA.mutable_data(),
             batch.outB.mutable_data(), batch.statusData());
  }
  return batch.result();
}

py::list Catalogue(const std::shared_ptr<Context>& context, const std::string& text) {
  const zv_context* ctx = context->get();
  const size_t count = zv_catalogue_search(ctx, text.c_str(), 0, nullptr, 0);
  std::vector<size_t> indices(count);
  if (count > 0) zv_catalogue_search(ctx, text.c_str(), 0, indices.data(), count);
  py::list rows;
  for (size_t index : indices) {
    zv_catalogue_row row;
    if (zv_catalogue_row_at(ctx, index, &row)) rows.append(Row(row));
  }
  return rows;
}

py::object Find(const std::shared_ptr<Context>& context, const std::string& name) {
  const long index = zv_catalogue_find(context->get(), name.c_str());
  zv_catalogue_row row;
  if (index < 0 || !zv_catalogue_row_at(context->get(), static_cast<size_t>(index), &row)) {
    return py::none();
  }
  return Row(row);
}

}  // namespace

PYBIND11_MODULE(_zonvert, m) {
  m.doc() = "The compiled engine of the zonvert package; use the zonvert module.";

  m.attr("METRE") = ZV_METRE;
  m.attr("US_FOOT") = ZV_US_FOOT;
  m.attr("FOOT") = ZV_FOOT;
  m.attr("DEGREE") = ZV_DEGREE;
  m.attr("ARC_SECOND") = ZV_ARC_SECOND;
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
  m.attr("DATUM_AUTO") = ZV_DATUM_AUTO;
  m.attr("DATUM_NONE") = ZV_DATUM_NONE;
  m.attr("DATUM_27TO83") = ZV_DATUM_27TO83;
  m.attr("DATUM_83TO27") = ZV_DATUM_83TO27;

  py::class_<Context, std::shared_ptr<Context>>(m, "Context")
      .def(py::init<const std::string&>(), py::arg("data_dir"))
      .def_property_readonly("data_dir", &Context::dataDir)
      .def_property_readonly("report", &Context::report);

  py::class_<Zone>(m, "Zone")
      .def(py::init<std::shared_ptr<Context>, const std::string&, const py::dict&>(),
           py::arg("context"), py::arg("name"), py::arg("options"))
      .def("to_grid", &Zone::toGrid)
      .def("to_geo", &Zone::toGeo)
      .def("factors", &Zone::factors)
      .def("describe", &Zone::describe);

  py::class_<Transformer>(m, "Transformer")
      .def(py::init<std::shared_ptr<Context>, const std::string&, const std::string&,
                    const py::dict&, const py::dict&, int>(),
           py::arg("context"), py::arg("source"), py::arg("target"), py::arg("source_options"),
           py::arg("target_options"), py::arg("datum"))
      .def("transform", &Transformer::transform)
      .def_property_readonly("datum_step", &Transformer::datumStep);

  m.def("shift", &Shift, py::arg("context"), py::arg("direction"), py::arg("lat"), py::arg("lon"),
        py::arg("want_status"));
  m.def("catalogue", &Catalogue, py::arg("context"), py::arg("text"));
  m.def("find", &Find, py::arg("context"), py::arg("name"));
  m.def("status_text", [](int status) { return std::string(zv_status_text(status)); });
}

// The NADCON exports over module-wide state: the header load on the first
// shift (and the first after NadconClean) with its messages, the pair of
// grid files of the area used last kept open between calls, and the status
// codes of zonvert.h.  Each shift is one of the pure steps of
// nadcon/nadcon.h, given the open pair as its grids.
#include "legacy/nadcon_exports.h"

#include <new>
#include <string>

#include "legacy/zone_params.h"
#include "nadcon/nadcon.h"
#include "platform/platform.h"
#include "zonvert.h"

namespace zonvert {

namespace {

constexpr char kMissingCaption[] = "File not Found";
constexpr char kMissingText[] = " not found.  Conversions may not be computed.";
constexpr char kDamagedCaption[] = "Damaged Grid File";
constexpr char kDamagedText[] = " is damaged.  Conversions may not be computed.";

// A grid-file message: the file's path followed by the text, with the
// exclamation icon.
void ShowFileMessage(const char* caption, const std::string& path, const char* text) {
  const std::string message = path + text;
  platform::ShowMessage(caption, message.c_str(), platform::MessageIcon::kExclamation);
}

std::string CurrentTemplateDirectory() { return TemplateDirectory(ResolveRootDirectory()); }

void LoadHeadersIfPending() {
  if (gNadconState.headersPending == 1) {
    NadconLoadHeaders();
    gNadconState.headersPending = 0;
  }
}

// The grids of the pure steps: the open pair, switched to the area asked
// for; nullptr when that area's pair cannot be opened.
struct OpenPair {
  const NadconNodes* operator()(int area) const {
    return NadconOpenArea(area) ? &gNadconState.open : nullptr;
  }
};

}  // namespace

void NadconLoadHeaders() {
  const std::string templateDir = CurrentTemplateDirectory();
  for (int area = 0; area < kNadconAreaCount; ++area) {
    // Each area stands on its own outcome; a failure never stops the load.
    // The message comes as soon as the area has been read.
    const NadconHeaderOutcome outcome = NadconReadAreaHeader(templateDir, area);
    switch (outcome.result) {
      case NadconHeaderResult::kRead:
        gNadconState.table[area] = outcome.entry;
        break;
      case NadconHeaderResult::kLasMissing:
      case NadconHeaderResult::kLosMissing:
        ShowFileMessage(kMissingCaption, outcome.path, kMissingText);
        break;
      case NadconHeaderResult::kDamaged:
        ShowFileMessage(kDamagedCaption, outcome.path, kDamagedText);
        break;
      case NadconHeaderResult::kMismatch:
        break;  // left unregistered without a message
    }
  }
}

bool NadconOpenArea(int area) {
  NadconModuleState& state = gNadconState;
  if (area == state.openArea) return true;
  state.open = NadconNodes{};
  state.openArea = -1;
  if (area < 0 || area >= kNadconAreaCount) return false;
  const std::string templateDir = CurrentTemplateDirectory();
  // Each file is taken into memory whole, as it is at this moment (a file
  // cut short later by another process cannot reach the shift), then laid
  // out as nodes by the registered entry; the bytes are let go.
  platform::MappedFile las;
  platform::MappedFile los;
  bool opened = false;
  if (platform::MapFileReadOnly(NadconGridPath(templateDir, area, kNadconLatitudeExtension),
                                &las) &&
      platform::MapFileReadOnly(NadconGridPath(templateDir, area, kNadconLongitudeExtension),
                                &los)) {
    try {
      const NadconArea& entry = state.table[area];
      NadconDecodeNodes(las.data, las.size, los.data, los.size, entry.columnCount,
                        entry.rowCount, &state.open);
      opened = true;
    } catch (const std::bad_alloc&) {  // as a file that cannot be read
      state.open = NadconNodes{};
    }
  }
  platform::UnmapFile(&las);
  platform::UnmapFile(&los);
  if (opened) state.openArea = area;
  return opened;
}

}  // namespace zonvert

extern "C" {

ZONVERT_API void ZONVERT_CALL Nadcon27To83(double lon, double lat, double* outLon, double* outLat,
                                           int32_t* status) {
  if (outLon == nullptr || outLat == nullptr || status == nullptr) return;
  *status = zonvert::kNadconShifted;
  zonvert::LoadHeadersIfPending();
  zonvert::OpenPair pairOf;
  const zonvert::NadconStep step =
      zonvert::NadconForward(zonvert::gNadconState.table, pairOf, lon, lat);
  if (step.status != zonvert::kNadconShifted) {
    *status = step.status;  // the outputs stay as they were
    return;
  }
  *outLat = step.lat;  // the latitude first, then the longitude
  *outLon = step.lon;
}

ZONVERT_API void ZONVERT_CALL Nadcon83To27(double lon, double lat, double* outLon, double* outLat,
                                           int32_t* status) {
  if (outLon == nullptr || outLat == nullptr || status == nullptr) return;
  *status = zonvert::kNadconShifted;
  zonvert::LoadHeadersIfPending();
  zonvert::OpenPair pairOf;
  const zonvert::NadconStep step =
      zonvert::NadconInverse(zonvert::gNadconState.table, pairOf, lon, lat);
  *status = step.status;
  *outLon = step.lon;  // the input on every status but 0
  *outLat = step.lat;
}

ZONVERT_API void ZONVERT_CALL NadconClean(void) { zonvert::ResetNadconModule(); }

}  // extern "C"

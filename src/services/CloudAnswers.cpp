/*
 * Translates between the server's JSON answers and the cloud types: reads keys in, collects
 * changed keys for saving, and maps HTTP statuses to errors.
 */
#include "services/CloudAnswers.h"

#include <chrono>

#include "services/CloudValues.h"
#include "values/ValueJson.h"

namespace services {

using namespace eng;  // the platform types these services implement

using nlohmann::json;

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool IsHexId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Fills out as it goes, so after a false it may already hold the keys read before the bad one;
// drop it then.
bool KeysOf(const json& keys, std::map<std::string, CloudValue>& out, std::string& bad) {
  if (!keys.is_object()) {
    bad = "keys";
    return false;
  }
  for (auto& [k, v] : keys.items()) {
    auto value = values::FromJson(v);
    if (!value) {
      bad = k;
      return false;
    }
    out[k] = FromStored(std::move(*value));
  }
  return true;
}

// A dirty key the record no longer holds is left out. The list is emptied here, before any save
// has succeeded, so the caller must keep the result: a second call returns nothing new.
std::map<std::string, values::Value> Changed(CloudRecord& r) {
  std::map<std::string, values::Value> changed;
  for (auto& k : r.dirty)
    if (auto* v = r.Get(k)) changed.insert_or_assign(k, ToStored(*v));
  r.dirty.clear();
  return changed;
}

Error CodeFor(int status, const std::string& message) {
  switch (status) {
    case 400:
      return {kCloudErrorBadRequest, message};
    case 401:
      return {kCloudErrorNotSignedIn, message};
    case 403:
      return {kCloudErrorForbidden, message};
    case 404:
      return {kCloudErrorNotFound, message};
    case 409:
      return {kCloudErrorConflict, message};
    case 429:
      return {kCloudErrorRateLimited, message};
    // Statuses not listed above, such as 500, count as server errors.
    default:
      return {kCloudErrorServer, message};
  }
}

}  // namespace services

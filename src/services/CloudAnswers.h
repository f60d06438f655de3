#pragma once
// What the cloud clients that speak to soulblast-server (the desktop's HTTP client and the
// page's fetch client) share about its requests and answers.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/cloud.h"
#include "values/StoredValue.h"

namespace services {

int64_t NowSeconds();  // the wall clock, in seconds since 1970

// An id the server hands out: 32 lower-case hex digits.
bool IsHexId(const std::string& s);

// Keys of an answer; false when one of them cannot be read (the answer is then refused whole),
// with `bad` naming it.
bool KeysOf(const nlohmann::json& keys, std::map<std::string, eng::CloudValue>& out,
            std::string& bad);

// The keys set since the last save, as stored values (the record's dirty list is cleared).
std::map<std::string, values::Value> Changed(eng::CloudRecord& r);

// The cloud error for an HTTP status the server answered with.
eng::Error CodeFor(int status, const std::string& message);

}  // namespace services

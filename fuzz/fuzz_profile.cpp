// The stored-profile reader: a fuzzed "PlayerData" object (keys, value kinds and values of
// any form) and a fuzzed pointer to it on the cloud user go through the hub's profile load.
// Whatever is stored, the load ends (loaded or failed with a reason), every profile field is
// in its valid form and range, a well-formed stored value is read as it is, and a save writes
// back only valid values; a failed load writes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/DataManager.h"
#include "platform/engine.h"
#include "support/FakeServices.h"

namespace {

const char* const kKeys[] = {"Exp",          "Money",       "AdExp",          "HighestScore",
                             "Level",        "CurRobotId",  "CurCharacterId", "HasRegistered",
                             "RegisterTime", "TalentLevel", "nickname",       "Unknown"};
constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

class Bytes {
 public:
  Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool Empty() const { return n_ == 0; }
  uint8_t U8() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  int32_t I32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | U8();
    return static_cast<int32_t>(v);
  }
  // Small values most of the time, any 32-bit value now and then.
  int32_t Int() {
    const uint8_t form = U8();
    if (form < 200) return static_cast<int32_t>(form) - 20;
    return I32();
  }
  std::string Text() {
    const uint8_t form = U8();
    size_t len = U8();
    if (form % 8 == 7) len = len * 97 + U8();  // now and then a long text
    std::string s;
    for (size_t k = 0; k < len; ++k) {
      const uint8_t c = U8();
      // Mostly digits, so the reader's checks are reached; any byte otherwise.
      s += form % 4 != 0 ? static_cast<char>('0' + c % 10) : static_cast<char>(c);
    }
    return s;
  }
  eng::CloudValue Value() {
    switch (U8() % 4) {
      case 0:
        return Text();
      case 1:
        return Int();
      case 2:
        return eng::DateTime{static_cast<int32_t>(static_cast<uint32_t>(Int()) + 2000u),
                             Int(),
                             Int(),
                             Int(),
                             Int(),
                             Int()};
      default: {
        size_t len = U8();
        if (len >= 250) len = static_cast<size_t>(1000 + Int() % 100);  // around the stored length
        std::vector<int32_t> list(len > 5000 ? 5000 : len);
        for (int32_t& v : list) v = Int();
        return list;
      }
    }
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "profile fuzz: %s\n", what.c_str());
  std::abort();
}

bool CleanDigits(const std::string& s) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool ValidDate(const eng::DateTime& d) {
  return d.year >= 1970 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= 31 && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 &&
         d.second >= 0 && d.second <= 60;
}

void CheckInRange(const char* key, int64_t v, int64_t lo, int64_t hi) {
  if (v < lo || v > hi) Fail(std::string(key) + " = " + std::to_string(v) + " out of range");
}

void CheckProfile(DataManager& dm) {
  const PlayerData& pd = *dm.PD;
  const std::pair<const char*, const MyNumber*> numbers[] = {{"Exp", &pd.Exp},
                                                             {"Money", &pd.Money},
                                                             {"AdExp", &pd.AdExp},
                                                             {"HighestScore", &pd.HighestScore}};
  for (auto [key, n] : numbers)
    if (!CleanDigits(n->Value)) Fail(std::string(key) + " = \"" + n->Value + "\"");
  CheckInRange("Level", pd.Level, 1, 1000000);
  CheckInRange("CurRobotId", pd.CurRobotId, 1, 999);
  CheckInRange("CurCharacterId", pd.CurCharacterId, 1, dm.TotalCharacter);
  CheckInRange("HasRegistered", dm.MyRegister->HasRegistered, 0, 3);
  if (!ValidDate(dm.MyRegister->RegisterTime)) Fail("RegisterTime is not a date");
  for (int i = 1; i <= dm.TotalTalent; ++i) CheckInRange("TalentLevel", pd.T[i].Level, 0, 20);
}

// A well-formed stored value is the value read.
void CheckReadAsStored(DataManager& dm, const eng::CloudObject& stored) {
  const std::pair<const char*, const MyNumber*> numbers[] = {
      {"Exp", &dm.PD->Exp},
      {"Money", &dm.PD->Money},
      {"AdExp", &dm.PD->AdExp},
      {"HighestScore", &dm.PD->HighestScore}};
  for (auto [key, n] : numbers) {
    const eng::CloudValue* v = stored.Get(key);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    if (s && CleanDigits(*s) && n->Value != *s)
      Fail(std::string(key) + " stored \"" + *s + "\" read \"" + n->Value + "\"");
  }
  const eng::CloudValue* level = stored.Get("Level");
  const auto* l = level ? std::get_if<int32_t>(level) : nullptr;
  if (l && *l >= 1 && *l <= 1000000 && *l != dm.PD->Level) Fail("Level not read as stored");
}

// What a save wrote must be valid, except a stored value the load could not read: that one is
// left exactly as it was (a default is never written over stored data).
void CheckWritten(const eng::CloudObject& o, const eng::CloudObject& stored) {
  auto untouched = [&](const char* key) {
    const eng::CloudValue* before = stored.Get(key);
    const eng::CloudValue* now = o.Get(key);
    return before && now && *before == *now;
  };
  for (const char* key : {"Exp", "Money", "AdExp", "HighestScore"}) {
    const eng::CloudValue* v = o.Get(key);
    if (!v) Fail(std::string("save lost ") + key);
    const auto* s = std::get_if<std::string>(v);
    if ((!s || !CleanDigits(*s)) && !untouched(key)) Fail(std::string("save wrote a bad ") + key);
  }
  const auto* list =
      o.Get("TalentLevel") ? std::get_if<std::vector<int32_t>>(o.Get("TalentLevel")) : nullptr;
  bool good = list && list->size() == 1000;
  for (size_t i = 0; good && i < list->size(); ++i) good = (*list)[i] >= 0 && (*list)[i] <= 20;
  if (!good && !untouched("TalentLevel")) Fail("save wrote a bad TalentLevel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  eng::RuntimeConfig cfg;
  cfg.assetsDir = "/nonexistent/soulblast-fuzz-assets";
  cfg.echoLog = false;
  eng::Runtime rt(cfg);
  fake::FakeCloud cloud;
  fake::FakePublisher publisher(rt);
  rt.Svc().cloud = &cloud;
  rt.Svc().publisher = &publisher;
  cloud.SignIn("u1");
  cloud.currentUserId = "u1";

  // The stored object and the user's pointer to it.
  eng::CloudObject stored;
  stored.className = "PlayerData";
  stored.id = "p1";
  const uint8_t pointer = in.U8();
  while (!in.Empty()) {
    const char* key = kKeys[in.U8() % kKeyCount];
    stored.keys[key] = in.Value();
  }
  cloud.PutObject(stored);
  eng::CloudUser& user = cloud.users["u1"];
  switch (pointer % 8) {
    case 0:
      user.keys["DataObjectId"] = int32_t{7};  // wrong kind
      break;
    case 1:
      user.keys["DataObjectId"] = std::string();  // empty
      break;
    case 2:
      user.keys["DataObjectId"] = std::string("missing");  // no such object
      break;
    default:
      user.keys["DataObjectId"] = std::string("p1");
      break;
  }

  DataManager& dm = rt.CreateRoot("Canvas").Add<DataManager>();
  for (int i = 0; i < 20 && !dm.DataIni && !dm.PlayerLoadFailed; ++i) rt.Step(1.0f / 60);
  if (!dm.DataIni && !dm.PlayerLoadFailed) Fail("the profile load neither ended nor failed");
  CheckProfile(dm);
  if (dm.PlayerLoadFailed) {
    if (dm.PlayerLoadError.empty()) Fail("a failed load without a reason");
    dm.PlayerDataUpload();  // must not write the defaults over the stored object
    for (int i = 0; i < 3; ++i) rt.Step(1.0f / 60);
    const eng::CloudObject* now = cloud.Object("PlayerData", "p1");
    if (!now || now->keys != stored.keys) Fail("a failed load changed the stored object");
    return 0;
  }
  CheckReadAsStored(dm, stored);

  // The game uses what it read, then saves it.
  dm.RobotSprite(dm.PD->CurRobotId);
  dm.CharacterOf(dm.PD->CurCharacterId);
  dm.AddExp("1");
  dm.TalentDataUpload();
  for (int i = 0; i < 5; ++i) rt.Step(1.0f / 60);
  CheckProfile(dm);
  const eng::CloudObject* saved = cloud.Object("PlayerData", dm.PlayerDataObjectId);
  if (!saved) Fail("the saved object is gone");
  CheckWritten(*saved, stored);
  return 0;
}

#include "services/FaultClock.h"

namespace services {

using namespace eng;  // the platform types these services implement

FaultClock::FaultClock(Runtime& rt) : rt_(rt) {
  tick_ = std::make_shared<ServiceTicker::Tick>([this](float dt) { Tick(dt); });
  GameObject& o = rt.Overlay().AddChild("FaultClock");
  o.SetSize({0, 0});
  o.Add<ServiceTicker>(tick_);
  ticker_ = o.Id();
}

FaultClock::~FaultClock() {
  tick_.reset();
  if (GameObject* o = rt_.Find(ticker_)) rt_.Destroy(*o);
}

void FaultClock::After(int frames, float seconds, std::function<void()> fn) {
  waiting_.push_back({frames, seconds, std::move(fn)});
}

void FaultClock::Tick(float dt) {
  std::vector<std::function<void()>> due;
  std::erase_if(waiting_, [&](Item& it) {
    --it.frames;
    it.seconds -= dt;
    if (it.frames > 0 || it.seconds > 0) return false;
    due.push_back(std::move(it.fn));
    return true;
  });
  for (auto& fn : due) fn();  // may add new items: they wait for the next frame
}

}  // namespace services

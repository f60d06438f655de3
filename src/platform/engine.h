#pragma once
// The runtime: objects, components, scenes, templates, resources, log.
//
// Sections:
//   1. basic types (Vec2, Vec3, Color)
//   2. ids and weak handles
//   3. Component (the four hooks)
//   4. GameObject (name, tag, active, rectangle, children, components)
//   5. resources (Sprite, Sound, Template)
//   6. Log
//   7. Runtime (the one context object: scenes, spawning, time, input, services)
//
// Coordinates: one layout unit per screen pixel. World positions are measured from the
// bottom-left corner of the screen; an anchored position is relative to the parent's centre
// (for a root object, relative to the world origin). The root UI object "Canvas" sits at the
// screen centre. Colliders are the axis-aligned rectangles (centre, size) of their objects.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eng {

// ---------------------------------------------------------------- 1. basic types
struct Vec2 {
  float x = 0, y = 0;
};
struct Vec3 {
  float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator*(Vec3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}

// Four floats in 0..1 (red, green, blue, alpha).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

class Runtime;
class GameObject;
class Component;

// ---------------------------------------------------------------- 2. ids and weak handles
// An object id carries a generation; ids are never reused, so a stale id is detected.
struct ObjectId {
  uint32_t index = 0;       // 0 = no object
  uint32_t generation = 0;  // bumped every time a slot is reused
  bool operator==(const ObjectId&) const = default;
  explicit operator bool() const { return index != 0; }
};

// A weak reference to a component: Get() returns nullptr once its object is dead.
template <class T>
class Weak {
 public:
  Weak() = default;
  explicit Weak(T* c);
  T* Get() const;
  explicit operator bool() const { return Get() != nullptr; }

 private:
  Runtime* rt_ = nullptr;
  ObjectId id_;
  T* ptr_ = nullptr;
};

// ---------------------------------------------------------------- 3. components
// Behaviour attached to an object. The runtime calls the hooks in the frame order of
// Runtime::Step; none is called once the object is dead, except the OnContact of pairs that the
// contact step found before the object died in that same step (see platform/contacts.h).
class Component {
 public:
  virtual ~Component() = default;
  virtual void OnCreate() {}                   // after the whole spawned tree is wired
  virtual void OnFirstFrame() {}               // before the first OnFrame
  virtual void OnFrame() {}                    // every frame while active
  virtual void OnContact(GameObject& other) {  // a trigger contact began
    (void)other;
  }

  GameObject& Object() const { return *object_; }
  Runtime& Rt() const;
  bool Alive() const;  // false once the object is destroyed

 private:
  friend class GameObject;
  friend class Runtime;
  GameObject* object_ = nullptr;
  const void* typeKey_ = nullptr;  // the exact class, set by GameObject::Add (see TypeKey)
  bool runsFrames_ = true;         // its class overrides OnFrame (set by GameObject::Add)
  bool startsFrames_ = true;       // it overrides OnFirstFrame or OnFrame: it waits to start
  bool created_ = false;
  bool started_ = false;
};

// ---------------------------------------------------------------- 4. objects
class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  // identity
  const std::string& Name() const { return name_; }
  void SetName(std::string n);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string t);
  ObjectId Id() const { return id_; }
  bool IsAlive() const { return alive_; }  // false from the moment Destroy is called
  bool ActiveSelf() const { return active_; }
  bool Active() const;  // active and every ancestor active
  void SetActive(bool a);

  // rectangle transform (layout units)
  Vec2 AnchoredPosition() const { return {local_.x, local_.y}; }
  void SetAnchoredPosition(Vec2 p) {
    local_.x = p.x;
    local_.y = p.y;
  }
  Vec2 Size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }
  Vec3 LocalPosition() const { return local_; }
  void SetLocalPosition(Vec3 p) { local_ = p; }
  Vec3 WorldPosition() const;                      // centre of the rectangle, from the bottom-left
  void SetWorldPosition(Vec3 p);                   // keeps the parent, changes the local position
  void Translate(Vec3 d) { local_ = local_ + d; }  // moves by d (world units)

  // hierarchy
  GameObject* Parent() const { return parent_; }
  const std::vector<GameObject*>& Children() const { return children_; }
  GameObject& AddChild(std::string name);                // a new child, last among its siblings
  GameObject* FindChild(const std::string& name) const;  // depth-first, self excluded

  // components
  template <class T, class... A>
  T& Add(A&&... args);
  template <class T>
  T* Get() const;  // on this object
  template <class T>
  T* GetInParents() const;  // nearest on this object or an ancestor
  template <class T>
  std::vector<T*> GetAllInChildren() const;  // this object first, then depth-first pre-order
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Moves on with Runtime::TreeVersion whenever the change is in this object's tree (the
  // object itself or anything under it), and only then: for readers that keep what a walk of
  // one subtree found.
  uint64_t SubtreeVersion() const { return subtreeVersion_; }

  Runtime& Rt() const { return *rt_; }

 private:
  friend class Runtime;
  GameObject(Runtime& rt, ObjectId id, std::string name, GameObject* parent);
  void Attach(std::unique_ptr<Component> c);
  bool RecomputeActive() const;
  void Changed();  // moves the runtime's tree version and the subtree versions from here up
  template <class T>
  static T* As(Component* c);  // c as a T, or nullptr

  // What the frame's walks over every object and collider read comes first, together (one
  // cache line): life, activity, the rectangle and the parent.
  Runtime* rt_;
  ObjectId id_;
  bool active_ = true;
  bool alive_ = true;
  // Active() as last computed, valid while the runtime's activity count is activeEpoch_.
  mutable bool activeCached_ = false;
  mutable uint64_t activeEpoch_ = 0;
  Vec3 local_;
  Vec2 size_{100, 100};
  GameObject* parent_;
  uint64_t subtreeVersion_ = 0;
  std::string name_;
  std::string tag_;
  std::vector<GameObject*> children_;  // owned by the runtime's object table
  std::vector<std::unique_ptr<Component>> components_;
};

// ---------------------------------------------------------------- 5. resources
// A picture in the resource store, found by path without extension ("Pic/Background/1").
struct Sprite {
  std::string path;
  std::string file;  // file on disk; empty for sprites registered in memory (tests)
  int width = 0, height = 0;
};
struct Sound {
  std::string path;  // "Sound/Hit"
  std::string file;
};

// A template: a builder registered under "Prefabs/..." that fills a fresh root object.
using TemplateBuilder = std::function<void(GameObject& root)>;
class Template {
 public:
  Template(std::string path, TemplateBuilder b) : path_(std::move(path)), build_(std::move(b)) {}
  const std::string& Path() const { return path_; }
  // Override applied to later spawns: the root's Image shows this sprite.
  void SetRootSprite(const Sprite* s) {
    rootSprite_ = s;
    hasRootSprite_ = true;
  }

 private:
  friend class Runtime;
  std::string path_;
  TemplateBuilder build_;
  const Sprite* rootSprite_ = nullptr;
  bool hasRootSprite_ = false;
};

// ---------------------------------------------------------------- 6. log
enum class LogLevel { Debug, Info, Warn, Error };
class Log {
 public:
  void Write(LogLevel level, const std::string& text);
  void Info(const std::string& t) { Write(LogLevel::Info, t); }
  void Warn(const std::string& t) { Write(LogLevel::Warn, t); }
  void Error(const std::string& t) { Write(LogLevel::Error, t); }
  // The last lines written (at most 2000, without the level prefix), for tests and the soak's
  // checks. Write may be called from any thread; read Lines() on the main thread.
  const std::deque<std::string>& Lines() const { return lines_; }
  bool Contains(const std::string& fragment) const;
  void SetEcho(bool echo) { echo_ = echo; }  // also print to stderr (default on)
  void SetSink(std::function<void(LogLevel, const std::string&)> s) { sink_ = std::move(s); }

 private:
  mutable std::mutex m_;
  std::deque<std::string> lines_;
  bool echo_ = true;
  std::function<void(LogLevel, const std::string&)> sink_;
};

// ---------------------------------------------------------------- 7. runtime
class Device;
class Publisher;
class Cloud;
class Ads;
class Preferences;
class TaskQueue;

// Services the runtime hands to components; owned by whoever composes the program.
struct Services {
  Device* device = nullptr;  // never null once the runtime exists (a silent default)
  Publisher* publisher = nullptr;
  Cloud* cloud = nullptr;
  Ads* ads = nullptr;
  Preferences* preferences = nullptr;  // null: the settings panel cannot save
};

struct RuntimeConfig {
  uint64_t seed = 1;
  int screenWidth = 1080;
  int screenHeight = 1920;
  std::string assetsDir = "assets";  // pictures under assetsDir/Pic, sounds under assetsDir/Sound
  bool echoLog = true;               // the log's initial echo to stderr (see Log::SetEcho)
};

using SceneBuilder = std::function<void(Runtime&)>;

class Runtime {
 public:
  explicit Runtime(RuntimeConfig cfg = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // One frame, in this order: (1) resume completed tasks, (2) input and button clicks,
  // (3) OnFirstFrame, (4) contacts, (5) OnFrame of the components that existed when the
  // step began, in hierarchy order, (6) delayed destructions that are due (scaled time),
  // (7) free what was destroyed; switch scene if asked. realDt is in seconds.
  void Step(float realDt);
  uint64_t FrameCount() const;
  // Changes whenever a walk over the objects could find something else: an object made,
  // destroyed or freed, renamed, re-tagged or switched on or off, or a component added.
  // Positions, sizes and the components' own fields do not count. For readers that keep what
  // a walk found.
  uint64_t TreeVersion() const { return treeVersion_; }

  // scenes
  void RegisterScene(const std::string& name, SceneBuilder b);
  void LoadScene(const std::string& name);     // switches at the end of the frame
  void LoadSceneNow(const std::string& name);  // outside a frame only (start-up, tests)
  const std::string& SceneName() const;
  GameObject& CreateRoot(std::string name);  // a root object of the current scene
  // Scene roots in drawing order (creation order), without the Overlay. A destroyed root stays
  // listed (IsAlive() false) until the end of the frame.
  const std::vector<GameObject*>& Roots() const;
  // A root drawn above every scene and kept across scene changes (service panels, toasts). It
  // sits at the screen centre and has the screen's size, like "Canvas"; it cannot be destroyed.
  GameObject& Overlay();

  // objects
  GameObject* Find(const std::string& name) const;  // live object by name, roots first
  GameObject* Find(ObjectId id) const;              // nullptr for a stale or dead id
  void Destroy(GameObject& o);                      // dead at once, freed at the end of the frame
  void Destroy(GameObject& o, float seconds);       // after that many seconds of scaled time

  // templates and resources (a missing path yields nullptr)
  void RegisterTemplate(const std::string& path, TemplateBuilder b);
  Template* LoadTemplate(const std::string& path);
  // Builds the whole tree under parent (nullptr: a scene root), then runs OnCreate of every
  // component in hierarchy order, root first, before it returns.
  GameObject* Spawn(Template& t, GameObject* parent);
  const Sprite* LoadSprite(const std::string& path);
  const Sound* LoadSound(const std::string& path);
  // Plays the store's sound at `path` through the device; a missing path stays silent.
  void PlaySound(const std::string& path);
  // The sound every delivered button click plays ("" : none).
  void SetClickSound(const std::string& path);
  void RegisterSprite(const std::string& path, int width, int height);  // in-memory (tests)
  const std::string& AssetsDir() const;

  // time and chance
  float DeltaTime() const {
    return dt_;
  }                             // this frame's scaled step (real step, max 0.1 s, × scale)
  float RealDeltaTime() const;  // this frame's real step, clamped to 0.1 s
  float TimeScale() const;
  void SetTimeScale(float s);
  int RandomInt(int a, int b);          // uniform over [a, b); a when b <= a
  float RandomFloat(float a, float b);  // uniform over [a, b]

  // input and screen (screen pixels, origin bottom-left)
  void SetPointer(bool held, Vec2 pos);  // the front end's sample for the next Step
  // A turn of the mouse wheel for the next Step, over pos: `amount` layout units, positive
  // away from the user (turns before one Step add up). Like a press, it reaches the topmost
  // object under pos: it scrolls the ScrollView holding that object (up and down, or sideways
  // in a view that scrolls only sideways), and nothing when a panel without one lies on top.
  void ScrollWheel(Vec2 pos, float amount);
  bool PointerHeld() const;
  Vec2 PointerPosition() const;
  int ScreenWidth() const;
  int ScreenHeight() const;
  // A click delivered this frame reached this object's button (for tests and the bot).
  GameObject* LastClicked() const;
  ObjectId LastClickedId() const;  // the same as an id (still set if the click destroyed it)

  // state shared by all instances of a class (lives as long as the runtime)
  template <class T>
  T& Shared();

  // services, log, tasks
  Services& Svc() { return services_; }
  Device& Dev();
  Log& Logger() { return log_; }
  TaskQueue& Tasks();

  struct Impl;
  Impl& In() { return *impl_; }

 private:
  friend class GameObject;
  std::unique_ptr<Impl> impl_;
  uint64_t activityEpoch_ =
      1;  // counts SetActive changes: a cached Active() of another count is stale
  uint64_t treeVersion_ = 1;  // see TreeVersion
  float dt_ = 0;              // see DeltaTime (asked by many components every frame: inline)
  Services services_;
  Log log_;
  // Keyed by TypeKey<T>'s address: a lookup hashes a pointer, not a type's name.
  std::unordered_map<const void*, std::shared_ptr<void>> shared_;
};

// ---------------------------------------------------------------- templates' bodies
// One address per component class: the exact class of a component is known without a
// dynamic_cast, and lookups of a final class need nothing else.
template <class T>
inline constexpr char TypeKey = 0;

template <class T>
T* GameObject::As(Component* c) {
  if (c->typeKey_ == &TypeKey<T>) return static_cast<T*>(c);
  if constexpr (std::is_final_v<T>)
    return nullptr;
  else
    return dynamic_cast<T*>(c);
}

inline void GameObject::Changed() {
  ++rt_->treeVersion_;
  for (GameObject* o = this; o; o = o->parent_) ++o->subtreeVersion_;
}
inline void GameObject::SetName(std::string n) {
  name_ = std::move(n);
  Changed();
}
inline void GameObject::SetTag(std::string t) {
  tag_ = std::move(t);
  Changed();
}

inline Runtime& Component::Rt() const {
  return object_->Rt();
}
inline bool Component::Alive() const {
  return object_ && object_->IsAlive();
}

// Called for every collider and many objects every frame: inline.
inline Vec3 GameObject::WorldPosition() const {
  Vec3 p = local_;
  for (const GameObject* o = parent_; o; o = o->parent_) p = p + o->local_;
  return p;
}

// The frame loop asks Active() of every component's object, every frame: the walk up the
// ancestors is redone only after some object's active flag changed.
inline bool GameObject::Active() const {
  return activeEpoch_ == rt_->activityEpoch_ ? activeCached_ : RecomputeActive();
}

template <class T, class... A>
T& GameObject::Add(A&&... args) {
  auto c = std::make_unique<T>(std::forward<A>(args)...);
  T& ref = *c;
  Component& base = ref;
  base.typeKey_ = &TypeKey<T>;
  // A class that keeps Component's empty OnFrame is left out of the frame loop.
  base.runsFrames_ = !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
  // One that overrides neither first-frame nor frame hook never needs starting: pictures,
  // colliders and labels, most of what a spawn makes.
  base.startsFrames_ =
      base.runsFrames_ || !std::is_same_v<decltype(&T::OnFirstFrame), void (Component::*)()>;
  Attach(std::move(c));
  return ref;
}

template <class T>
T* GameObject::Get() const {
  for (auto& c : components_)
    if (auto* t = As<T>(c.get())) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetInParents() const {
  for (const GameObject* o = this; o; o = o->parent_) {
    if (!o->alive_) return nullptr;
    if (T* t = o->Get<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetAllInChildren() const {
  std::vector<T*> out;
  std::vector<const GameObject*> stack{this};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    if (!o->alive_) continue;
    for (auto& c : o->components_)
      if (auto* t = As<T>(c.get())) out.push_back(t);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

template <class T>
T& Runtime::Shared() {
  auto& slot = shared_[&TypeKey<T>];
  if (!slot) slot = std::make_shared<T>();
  return *static_cast<T*>(slot.get());
}

template <class T>
Weak<T>::Weak(T* c) {
  if (!c) return;
  rt_ = &c->Rt();
  id_ = c->Object().Id();
  ptr_ = c;
}

template <class T>
T* Weak<T>::Get() const {
  if (!rt_ || !rt_->Find(id_)) return nullptr;
  return ptr_;
}

}  // namespace eng

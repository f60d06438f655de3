// Stand-ins for a window module that is not this build's: with SB_STUB_ENTRY its entry point
// refuses every program (a module of another build); without it, it has no entry point at all.
#ifdef SB_STUB_ENTRY
extern "C" __attribute__((visibility("default"))) void* soulblast_window_module(const char*) {
  return nullptr;
}
#else
extern "C" __attribute__((visibility("default"))) int soulblast_something_else() {
  return 0;
}
#endif

// Stand-ins for a module of the program that is not this build's: with SB_STUB_ENTRY its window
// entry point refuses every program (a window module of another build), with SB_STUB_CLOUD_ENTRY
// its cloud entry point does; without either, it has no entry point at all.
#if defined(SB_STUB_ENTRY)
extern "C" __attribute__((visibility("default"))) void* soulblast_window_module(const char*) {
  return nullptr;
}
#elif defined(SB_STUB_CLOUD_ENTRY)
extern "C" __attribute__((visibility("default"))) void* soulblast_cloud_module(const char*) {
  return nullptr;
}
#else
extern "C" __attribute__((visibility("default"))) int soulblast_something_else() {
  return 0;
}
#endif

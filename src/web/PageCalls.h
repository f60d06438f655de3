/*
 * Declares the C-linkage boundary through which the C++ side hands numbers and C strings to the
 * page and gets results back as return values or in buffers the caller supplies.
 */
#pragma once
// The page's functions the program calls (library.js); canvas pixels, origin top-left.
#include <cstdint>

extern "C" {
void sb_view_size(int* wh);
void sb_frame_begin(int r, int g, int b);
void sb_set_clip(int x, int y, int w, int h);
void sb_fill_rect(float x, float y, float w, float h, float radius, int r, int g, int b, int a);
int sb_sprite(const char* file, int* wh);
void sb_draw_sprite(int id, float sx, float sy, float sw, float sh, float dx, float dy, float dw,
                    float dh, int r, int g, int b, int a);
int sb_text_make(const char* text, int px, int wrap, int outlinePx, uint32_t outlineRgb,
                 uint32_t fillRgb, int bold, int align, int* wh);
void sb_text_draw(int id, float x, float y, int a);
void sb_text_free(int id);
// Each event fills four floats (kind, x, y, wheel amount), so `out` needs room for 4 * max; the
// return value counts events, not floats.
int sb_pointer_events(float* out, int max);
void sb_play_sound(const char* file);
void sb_play_music(const char* file);
void sb_audio_options(int sound, int music, float volume);
void sb_vibrate(int ms);
void sb_open_url(const char* url);
void sb_full_screen();
void sb_page_name(char* out, int len);  // ?name= of the page
int sb_cloud_settings(char* id, int idLen, char* token, int tokenLen);
char* sb_idb_snapshot();  // malloc'd; nullptr: none
void sb_idb_put(const char* snapshot);
// `token` comes back through sb_fetch_done, which deletes it, so each fetch must be answered
// exactly once.
void sb_fetch(void* token, const char* method, const char* path, const char* headers,
              const char* body, int timeoutMs);
}

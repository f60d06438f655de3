// Functions the program calls in the page (--js-library): the 2D canvas, texts, pictures,
// pointer, sound, vibration, fetch. State is in Module.sb (page.js). Coordinates are canvas
// pixels (device pixels), origin top-left.
mergeInto(LibraryManager.library, {
  // The canvas follows its box in the page at the screen's pixel density; writes the size.
  sb_view_size: function (out) {
    var sb = Module.sb, c = sb.canvas;
    var dpr = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(c.clientWidth * dpr));
    var h = Math.max(1, Math.round(c.clientHeight * dpr));
    if (c.width !== w || c.height !== h) {
      c.width = w;
      c.height = h;
    }
    HEAP32[out >> 2] = w;
    HEAP32[(out >> 2) + 1] = h;
  },

  sb_frame_begin: function (r, g, b) {
    var ctx = Module.sb.ctx;
    ctx.restore();
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    ctx.fillRect(0, 0, Module.sb.canvas.width, Module.sb.canvas.height);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
  },

  // Drawing is clipped to this rectangle from now on (whole pixels).
  sb_set_clip: function (x, y, w, h) {
    var ctx = Module.sb.ctx;
    ctx.restore();
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
  },

  sb_fill_rect: function (x, y, w, h, rad, r, g, b, a) {
    var ctx = Module.sb.ctx;
    ctx.globalAlpha = a / 255;
    ctx.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    if (rad < 1) {
      ctx.fillRect(x, y, w, h);
      return;
    }
    ctx.beginPath();
    ctx.moveTo(x + rad, y);
    ctx.arcTo(x + w, y, x + w, y + h, rad);
    ctx.arcTo(x + w, y + h, x, y + h, rad);
    ctx.arcTo(x, y + h, x, y, rad);
    ctx.arcTo(x, y, x + w, y, rad);
    ctx.closePath();
    ctx.fill();
  },

  // The picture of a file of the program's file system: its id (-1: none), its size in `out`.
  sb_sprite: function (file, out) {
    var sb = Module.sb;
    var id = sb.spriteIds.get(UTF8ToString(file));
    if (id === undefined || !sb.sprites[id].bitmap) return -1;
    HEAP32[out >> 2] = sb.sprites[id].w;
    HEAP32[(out >> 2) + 1] = sb.sprites[id].h;
    return id;
  },

  // A part of picture `id` (source in picture pixels) into a rectangle, tinted by r, g, b
  // (multiplied, as a texture's colour) at alpha a (0..255).
  sb_draw_sprite: function (id, sx, sy, sw, sh, dx, dy, dw, dh, r, g, b, a) {
    var sb = Module.sb, ctx = sb.ctx;
    var s = sb.sprites[id];
    var src = s.bitmap;
    if ((r & g & b) !== 255) {
      var key = id * 16777216 + (r << 16) + (g << 8) + b;
      src = sb.tinted.get(key);
      if (!src) {
        if (sb.tinted.size > 256) sb.tinted.clear();
        src = document.createElement('canvas');
        src.width = s.bitmap.width;
        src.height = s.bitmap.height;
        var t = src.getContext('2d');
        t.drawImage(s.bitmap, 0, 0);
        t.globalCompositeOperation = 'multiply';
        t.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
        t.fillRect(0, 0, src.width, src.height);
        t.globalCompositeOperation = 'destination-in';
        t.drawImage(s.bitmap, 0, 0);
        sb.tinted.set(key, src);
      }
    }
    ctx.globalAlpha = a / 255;
    if (sw < 0)
      ctx.drawImage(src, dx, dy, dw, dh);
    else
      ctx.drawImage(src, sx, sy, sw, sh, dx, dy, dw, dh);
  },

  // Renders a text into a canvas of its own: lines broken at "\n" and, with wrap > 0, at that
  // width (between words, or between characters where a word is wider than a line); each line
  // aligned (0 centre, 1 left, 2 right) in the widest line's width; an outline of outlinePx
  // pixels under the fill. Writes [w, h] (the image with its rim); returns the text's id.
  sb_text_make: function (text, px, wrap, outlinePx, outlineRgb, fillRgb, bold, align, out) {
    var sb = Module.sb;
    var str = UTF8ToString(text);
    var font = (bold ? 'bold ' : '') + px +
        'px "Noto Sans CJK SC", "Source Han Sans SC", "PingFang SC", "Microsoft YaHei", sans-serif';
    var c = document.createElement('canvas');
    var ctx = c.getContext('2d');
    ctx.font = font;
    var m = ctx.measureText('国Ag');
    var ascent = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : px * 0.88;
    var descent = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : px * 0.24;
    var lineH = Math.max(1, Math.ceil(ascent + descent));
    var lines = [];
    str.split('\n').forEach(function (para) {
      if (wrap <= 0 || ctx.measureText(para).width <= wrap) {
        lines.push(para);
        return;
      }
      // Words: runs of Latin letters and digits stay whole; every other character stands alone.
      var words = para.match(/[A-Za-z0-9_.,!?:;%'"()\-+\/^]+|\s+|./gu) || [];
      var line = '';
      words.forEach(function (w) {
        var next = line + w;
        if (line === '' || ctx.measureText(next).width <= wrap) {
          line = /^\s+$/.test(w) && line === '' ? '' : next;
          return;
        }
        lines.push(line.replace(/\s+$/, ''));
        line = /^\s+$/.test(w) ? '' : w;
        // A word wider than the line is broken between its characters.
        while (ctx.measureText(line).width > wrap && line.length > 1) {
          var chars = Array.from(line), k = chars.length - 1;
          while (k > 1 && ctx.measureText(chars.slice(0, k).join('')).width > wrap) k--;
          lines.push(chars.slice(0, k).join(''));
          line = chars.slice(k).join('');
        }
      });
      lines.push(line.replace(/\s+$/, ''));
    });
    var widths = lines.map(function (l) {
      return ctx.measureText(l).width;
    });
    var fillW = Math.max(1, Math.ceil(Math.max.apply(null, widths)));
    var fillH = lineH * lines.length;
    var o = outlinePx;
    c.width = fillW + 2 * o;
    c.height = fillH + 2 * o;
    ctx = c.getContext('2d');
    ctx.font = font;
    ctx.textBaseline = 'alphabetic';
    var hex = function (v) {
      return '#' + (0x1000000 + v).toString(16).substring(1);
    };
    for (var pass = o > 0 ? 0 : 1; pass < 2; pass++) {
      lines.forEach(function (l, i) {
        var x = o + (align === 1 ? 0 : align === 2 ? fillW - widths[i] : (fillW - widths[i]) / 2);
        var y = o + i * lineH + ascent;
        if (pass === 0) {
          ctx.strokeStyle = hex(outlineRgb);
          ctx.lineWidth = 2 * o;
          ctx.lineJoin = 'round';
          ctx.strokeText(l, x, y);
        } else {
          ctx.fillStyle = hex(fillRgb);
          ctx.fillText(l, x, y);
        }
      });
    }
    var id = sb.nextText++;
    sb.texts.set(id, c);
    HEAP32[out >> 2] = c.width;
    HEAP32[(out >> 2) + 1] = c.height;
    return id;
  },

  sb_text_draw: function (id, x, y, a) {
    var sb = Module.sb, c = sb.texts.get(id);
    if (!c) return;
    sb.ctx.globalAlpha = a / 255;
    sb.ctx.drawImage(c, x, y);
  },

  sb_text_free: function (id) {
    Module.sb.texts.delete(id);
  },

  // The pointer events since the last call, at most `max`, as [kind, x, y, wheel] floats
  // (kind 1 down, 2 move, 3 up, 4 wheel notches); returns how many.
  sb_pointer_events: function (out, max) {
    var ev = Module.sb.events, n = Math.min(max, ev.length);
    for (var i = 0; i < n; i++) {
      HEAPF32[(out >> 2) + 4 * i] = ev[i][0];
      HEAPF32[(out >> 2) + 4 * i + 1] = ev[i][1];
      HEAPF32[(out >> 2) + 4 * i + 2] = ev[i][2];
      HEAPF32[(out >> 2) + 4 * i + 3] = ev[i][3] || 0;
    }
    ev.splice(0, n);
    return n;
  },

  sb_play_sound: function (file) {
    Module.sb.playSound(UTF8ToString(file));
  },
  sb_play_music: function (file) {
    Module.sb.playMusic(file ? UTF8ToString(file) : '');
  },
  sb_audio_options: function (sound, music, volume) {
    Module.sb.audioOptions = {sound: !!sound, music: !!music, volume: volume};
    Module.sb.applyAudioOptions();
  },
  sb_vibrate: function (ms) {
    if (navigator.vibrate) navigator.vibrate(ms);
  },
  sb_open_url: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },
  sb_full_screen: function () {
    var el = document.documentElement;
    if (el.requestFullscreen) el.requestFullscreen().catch(function () {});
  },

  // The display name the page's address asks for (?name=...), for the sign-in panel.
  sb_page_name: function (out, len) {
    stringToUTF8(new URLSearchParams(location.search).get('name') || '', out, len);
  },

  // The cloud the page found: 1 with the server's settings (client id and token copied into
  // the buffers), 0 to play offline.
  sb_cloud_settings: function (id, idLen, token, tokenLen) {
    var sb = Module.sb;
    if (sb.cloud !== 'http' || !sb.settings) return 0;
    stringToUTF8(sb.settings.clientId, id, idLen);
    stringToUTF8(sb.settings.clientToken, token, tokenLen);
    return 1;
  },

  // The offline store's snapshot as the page read it from IndexedDB (a copy the caller frees;
  // null when there is none).
  sb_idb_snapshot: function () {
    var text = Module.sb.idbSnapshot;
    if (typeof text !== 'string') return 0;
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
  },
  // Keeps the offline store's new snapshot (one IndexedDB write; a later one replaces it).
  sb_idb_put: function (text) {
    Module.sb.idbPut(UTF8ToString(text));
  },

  // One HTTP request to the page's own server. When it ends, sb_fetch_done(token, status,
  // body, length) is called (status 0: no answer, -1: timed out); never inside this call.
  sb_fetch: function (token, method, path, headers, body, timeoutMs) {
    var init = {method: UTF8ToString(method), headers: JSON.parse(UTF8ToString(headers))};
    if (body) init.body = UTF8ToString(body);
    var abort = new AbortController();
    init.signal = abort.signal;
    var timedOut = false;
    var timer = setTimeout(function () {
      timedOut = true;
      abort.abort();
    }, timeoutMs);
    var url = UTF8ToString(path);
    var finish = function (status, text) {
      clearTimeout(timer);
      var n = lengthBytesUTF8(text) + 1;
      var p = _malloc(n);
      stringToUTF8(text, p, n);
      _sb_fetch_done(token, status, p, n - 1);
      _free(p);
    };
    fetch(url, init)
        .then(function (r) {
          return r.text().then(function (t) {
            finish(r.status, t);
          });
        })
        .catch(function (e) {
          finish(timedOut ? -1 : 0, String(e));
        });
  },
});

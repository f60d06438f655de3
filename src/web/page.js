// The page side of the browser build, run before the program starts (--pre-js): the canvas, the
// pictures (one ImageBitmap each, decoded before the first frame), the sounds (Web Audio), the
// pointer, the settings file next to the page, and the local account's files mirrored to
// localStorage. Everything lives in Module.sb; the program reaches it through library.js.
var Module = typeof Module !== 'undefined' ? Module : {};

Module.sb = (function () {
  var sb = {
    canvas: null,
    ctx: null,
    sprites: [],          // id -> {bitmap, w, h} (bitmap null: failed)
    spriteIds: new Map(), // file in the program's file system -> id
    tinted: new Map(),    // id * 2^24 + rgb -> canvas with the tinted picture
    texts: new Map(),     // id -> canvas with the rendered text
    nextText: 1,
    sounds: new Map(),    // file -> AudioBuffer (null: failed)
    soundBytes: new Map(),
    audio: null,
    events: [],           // pointer events since the last poll: [kind, x, y]
    settings: null,       // web-settings.json, when the page has one
    cloud: 'local',       // 'http' when the server the page came from answers the API
    status: function (text) {
      var el = document.getElementById('sb-status');
      if (el) el.textContent = text;
    },
  };
  var DATA = '/data';
  var KEY = 'soulblast:';

  // ---- files of the local account, kept in localStorage between visits
  function restoreFiles() {
    FS.mkdirTree(DATA);
    try {
      for (var i = 0; i < localStorage.length; i++) {
        var k = localStorage.key(i);
        if (k.indexOf(KEY + 'file:') !== 0) continue;
        FS.writeFile(DATA + '/' + k.substring(KEY.length + 5), localStorage.getItem(k));
      }
    } catch (e) {
      console.warn('soulblast: the browser storage cannot be read: ' + e);
    }
  }
  var mirrored = new Map();
  sb.mirrorFiles = function () {
    var names;
    try {
      names = FS.readdir(DATA);
    } catch (e) {
      return;
    }
    names.forEach(function (name) {
      if (!/\.json$/.test(name)) return;  // accounts.json; not temporary or analytics files
      var text;
      try {
        text = FS.readFile(DATA + '/' + name, {encoding: 'utf8'});
      } catch (e) {
        return;
      }
      if (mirrored.get(name) === text) return;
      try {
        localStorage.setItem(KEY + 'file:' + name, text);
        mirrored.set(name, text);
      } catch (e) {
        console.warn('soulblast: cannot keep ' + name + ' in the browser storage: ' + e);
      }
    });
  };

  // ---- the offline cloud store: one snapshot in IndexedDB, written whole
  var IDB = 'soulblast', IDB_STORE = 'cloud', IDB_KEY = 'snapshot';
  function openIdb() {
    return new Promise(function (resolve, reject) {
      var req = indexedDB.open(IDB, 1);
      req.onupgradeneeded = function () {
        req.result.createObjectStore(IDB_STORE);
      };
      req.onsuccess = function () {
        resolve(req.result);
      };
      req.onerror = function () {
        reject(req.error);
      };
    });
  }
  function loadIdb() {
    if (sb.cloud === 'http' || typeof indexedDB === 'undefined') return Promise.resolve();
    return openIdb()
        .then(function (db) {
          sb.idb = db;
          return new Promise(function (resolve, reject) {
            var req = db.transaction(IDB_STORE, 'readonly').objectStore(IDB_STORE).get(IDB_KEY);
            req.onsuccess = function () {
              sb.idbSnapshot = req.result;
              resolve();
            };
            req.onerror = function () {
              reject(req.error);
            };
          });
        })
        .catch(function (e) {
          console.warn('soulblast: the browser storage (IndexedDB) cannot be opened: ' + e);
        });
  }
  var writing = false, waiting = null;
  sb.idbPut = function (text) {
    if (!sb.idb) return;
    waiting = text;
    if (writing) return;  // the newest snapshot goes next; older ones are replaced unwritten
    writing = true;
    var next = function () {
      var t = waiting;
      waiting = null;
      var tx = sb.idb.transaction(IDB_STORE, 'readwrite');
      tx.objectStore(IDB_STORE).put(t, IDB_KEY);
      tx.oncomplete = tx.onerror = tx.onabort = function () {
        if (tx.error) console.error('soulblast: the offline store was not saved: ' + tx.error);
        if (waiting !== null) next();
        else writing = false;
      };
    };
    next();
  };

  // ---- pictures and sounds, listed by the build in assets/manifest.json
  function pngHeader(w, h) {
    // Signature and IHDR chunk: all the program's asset index reads of a picture.
    var b = new Uint8Array(33);
    b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    var v = new DataView(b.buffer);
    v.setUint32(16, w);
    v.setUint32(20, h);
    b.set([8, 6, 0, 0, 0], 24);
    return b;
  }
  function loadAssets(manifest) {
    var jobs = [];
    manifest.pictures.forEach(function (p) {
      var file = '/assets/' + p[0];
      FS.mkdirTree(file.substring(0, file.lastIndexOf('/')));
      FS.writeFile(file, pngHeader(p[1], p[2]));
      var id = sb.sprites.length;
      var entry = {bitmap: null, w: p[1], h: p[2]};
      sb.sprites.push(entry);
      sb.spriteIds.set(file, id);
      jobs.push(fetch('assets/' + p[0])
                    .then(function (r) {
                      if (!r.ok) throw new Error('status ' + r.status);
                      return r.blob();
                    })
                    .then(function (blob) {
                      return createImageBitmap(blob, {premultiplyAlpha: 'premultiply'});
                    })
                    .then(function (bmp) {
                      entry.bitmap = bmp;
                    })
                    .catch(function (e) {
                      console.warn('soulblast: cannot load picture ' + p[0] + ': ' + e);
                    }));
    });
    // Sounds come in beside the first frames (a sound asked for before its file is here is
    // skipped); the start waits for the pictures only.
    manifest.sounds.forEach(function (s) {
      var file = '/assets/' + s;
      FS.mkdirTree(file.substring(0, file.lastIndexOf('/')));
      FS.writeFile(file, new Uint8Array(0));
      fetch('assets/' + s)
                    .then(function (r) {
                      if (!r.ok) throw new Error('status ' + r.status);
                      return r.arrayBuffer();
                    })
                    .then(function (bytes) {
                      sb.soundBytes.set(file, bytes);
                      // The music asked for before its file came starts now.
                      if (sb.audio && sb.audio.trackFile === file && !sb.audio.track) {
                        sb.audio.trackFile = '';
                        sb.playMusic(file);
                      }
                    })
                    .catch(function (e) {
                      console.warn('soulblast: cannot load sound ' + s + ': ' + e);
                    });
    });
    return Promise.all(jobs);
  }

  // ---- the server the page came from: its settings file, then one answer of its API
  function findCloud() {
    if (location.protocol !== 'http:' && location.protocol !== 'https:') return Promise.resolve();
    return fetch('web-settings.json', {cache: 'no-store'})
        .then(function (r) {
          return r.ok ? r.json() : null;
        })
        .then(function (s) {
          if (!s || typeof s.clientId !== 'string' || typeof s.clientToken !== 'string') return;
          sb.settings = s;
          // Any JSON answer (an unsigned caller gets 401) shows the API is there.
          return fetch('/v1/users/me', {
                   headers: {'X-Client-Id': s.clientId, 'X-Client-Token': s.clientToken},
                 })
              .then(function (r) {
                return r.json().then(function () {
                  sb.cloud = 'http';
                });
              });
        })
        .catch(function (e) {
          console.warn('soulblast: no game server answers here (' + e + '); playing offline');
        });
  }

  // ---- pointer: one primary pointer (a finger or the mouse), in canvas pixels
  function setUpPointer(canvas) {
    var primary = null;
    function at(e) {
      var r = canvas.getBoundingClientRect();
      var k = canvas.width / Math.max(1, r.width);
      return [(e.clientX - r.left) * k, (e.clientY - r.top) * k];
    }
    canvas.addEventListener('pointerdown', function (e) {
      sb.unlockAudio();
      if (!e.isPrimary || (e.pointerType === 'mouse' && e.button !== 0)) return;
      primary = e.pointerId;
      try {
        canvas.setPointerCapture(e.pointerId);
      } catch (err) {
      }
      var p = at(e);
      sb.events.push([1, p[0], p[1]]);
      e.preventDefault();
    });
    canvas.addEventListener('pointermove', function (e) {
      if (e.pointerId !== primary && !(e.isPrimary && e.pointerType === 'mouse')) return;
      var p = at(e);
      sb.events.push([2, p[0], p[1]]);
    });
    function up(e) {
      if (e.pointerId !== primary) return;
      primary = null;
      var p = at(e);
      sb.events.push([3, p[0], p[1]]);
    }
    canvas.addEventListener('pointerup', up);
    canvas.addEventListener('pointercancel', up);
    canvas.addEventListener('wheel', function (e) {
      var p = at(e);
      // One notch per 100 pixels of page scrolling, up is positive as on the desktop.
      sb.events.push([4, p[0], p[1], -e.deltaY / 100]);
      e.preventDefault();
    }, {passive: false});
    canvas.addEventListener('contextmenu', function (e) {
      e.preventDefault();
    });
  }

  // ---- sound: decoded buffers, a few voices per sound, a limiter before the speakers
  var VOICES_PER_SOUND = 3, SOUND_GAIN = 0.7, MUSIC_GAIN = 0.35;
  sb.audioOptions = {sound: true, music: true, volume: 1};
  function audio() {
    if (sb.audio) return sb.audio;
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return null;
    var ctx = new Ctx();
    var limiter = ctx.createDynamicsCompressor();
    limiter.threshold.value = -1;
    limiter.knee.value = 0;
    limiter.ratio.value = 20;
    limiter.attack.value = 0.001;
    limiter.release.value = 0.2;
    var master = ctx.createGain();
    master.connect(limiter);
    limiter.connect(ctx.destination);
    var music = ctx.createGain();
    music.connect(master);
    sb.audio = {ctx: ctx, master: master, music: music, voices: new Map(), track: null, trackFile: ''};
    sb.applyAudioOptions();
    return sb.audio;
  }
  sb.applyAudioOptions = function () {
    if (!sb.audio) return;
    var o = sb.audioOptions;
    sb.audio.master.gain.value = Math.max(0, Math.min(1, o.volume));
    sb.audio.music.gain.value = o.music ? MUSIC_GAIN : 0;
    if (!o.sound) {
      sb.audio.voices.forEach(function (list) {
        list.forEach(function (v) {
          try {
            v.stop();
          } catch (e) {
          }
        });
      });
      sb.audio.voices.clear();
    }
  };
  sb.unlockAudio = function () {
    var a = audio();
    if (a && a.ctx.state === 'suspended') a.ctx.resume();
  };
  function buffer(file, done) {
    if (sb.sounds.has(file)) return done(sb.sounds.get(file));
    var bytes = sb.soundBytes.get(file);
    var a = audio();
    if (!bytes || !a) return done(null);
    sb.soundBytes.delete(file);
    sb.sounds.set(file, null);
    a.ctx.decodeAudioData(bytes).then(function (buf) {
      sb.sounds.set(file, buf);
      done(buf);
    }, function (e) {
      console.warn('soulblast: cannot decode sound ' + file + ': ' + e);
    });
  }
  sb.playSound = function (file) {
    var a = audio();
    if (!a || !sb.audioOptions.sound || a.ctx.state !== 'running') return;
    buffer(file, function (buf) {
      if (!buf) return;
      var list = a.voices.get(file) || [];
      while (list.length >= VOICES_PER_SOUND) {
        try {
          list.shift().stop();
        } catch (e) {
        }
      }
      var src = a.ctx.createBufferSource();
      src.buffer = buf;
      var gain = a.ctx.createGain();
      gain.gain.value = SOUND_GAIN;
      src.connect(gain);
      gain.connect(a.master);
      src.onended = function () {
        var i = list.indexOf(src);
        if (i >= 0) list.splice(i, 1);
      };
      list.push(src);
      a.voices.set(file, list);
      src.start();
    });
  };
  sb.playMusic = function (file) {
    var a = audio();
    if (!a || a.trackFile === file) return;
    if (a.track) {
      try {
        a.track.stop();
      } catch (e) {
      }
      a.track = null;
    }
    a.trackFile = file;
    if (!file) return;
    buffer(file, function (buf) {
      if (!buf || a.trackFile !== file) return;
      var src = a.ctx.createBufferSource();
      src.buffer = buf;
      src.loop = true;
      src.connect(a.music);
      src.start();
      a.track = src;
    });
  };

  // ---- start-up: the program waits for the files, pictures and the cloud's answer
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('sb-start');
    sb.canvas = document.getElementById('canvas');
    sb.ctx = sb.canvas.getContext('2d', {alpha: false});
    setUpPointer(sb.canvas);
    restoreFiles();
    sb.status('正在加载…');
    Promise.all([
      fetch('assets/manifest.json').then(function (r) {
        return r.json();
      }).then(loadAssets),
      findCloud().then(loadIdb),
    ])
        .then(function () {
          sb.status('');
          removeRunDependency('sb-start');
        })
        .catch(function (e) {
          sb.status('加载失败: ' + e);
          console.error('soulblast: the game cannot start: ' + e);
        });
    setInterval(sb.mirrorFiles, 1000);
    addEventListener('pagehide', sb.mirrorFiles);
  });
  Module.print = function (text) {
    console.log(text);
  };
  Module.printErr = function (text) {
    console.log(text);
  };
  return sb;
})();

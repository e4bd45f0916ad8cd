#!/usr/bin/env bash
# Renders through a Linux VST 2 plug-in in a real DAW and compares with our own host: Ardour (headless,
# ardour7-lua with its dummy backend) plays a generated stereo file on a track with strict I/O through the
# plug-in, with a program and a parameter set through the insert's Lua API, and exports the master bus as
# 32-bit float WAV; "ember render" renders the same input with the same settings. After alignment by
# cross-correlation the two must agree to LIMIT dBFS, the delay Ardour reports must be the plug-in's latency,
# the louder left input must stay the louder left output, and the left channel's gain (export over input, RMS)
# must be GAIN dB within 0.5 dB: a change of the output that both hosts would share shows there.
#
#   ardour-render.sh PLUGIN.so EMBER PLUGIN-NAME PROGRAM PARAM-INDEX PARAM-NAME VALUE LATENCY GAIN [LIMIT]
#
# Exits with 77 (skipped) when Ardour or Debian's numpy is not installed.
#
# What headless Ardour 7.3 does on its own (seen as well with no plug-in on the track, and with a trivial
# stand-in of the plug-in's shape: 8 channels, the same latency, a plain delay):
# - One run of ardour7-lua in three or four corrupts its own heap. glibc then aborts it ("corrupted size vs.
#   prev_size", "double free or corruption (!prev)", "munmap_chunk(): invalid pointer", ...), mostly while the
#   session closes (freeing its export channels, unregistering its ports), sometimes during the export; or the
#   run dies of a segmentation fault. The export of such a run can be damaged: the right channel's first sample of every other 1024-frame
#   cycle overwritten by heap bytes (values up to 1e30). A run with such a fault proves nothing either way: it
#   is discarded and made again (a fresh process, at most ARDOUR_RUNS times), and only a run that ended
#   cleanly counts. A sanitizer report from the plug-in's own code is never Ardour's: it fails the check.
# - A new track is connected to the master bus by another thread; a session saved before that keeps the track
#   unconnected, and its export is silence. The first run waits for the connection.
set -uo pipefail
# Ardour's headless tools need no screen; test-all.sh's Xvfb (for wine) is left out of their way.
unset DISPLAY
plugin=$1 ember=$2 name=$3 program=$4 param_index=$5 param_name=$6 value=$7 latency=$8 gain=$9 limit=${10:--120}
python=/usr/bin/python3
if ! command -v ardour7-lua >/dev/null || [ ! -x /usr/lib/ardour7/ardour-vst-scanner ]; then
  echo "SKIP Ardour 7 is not installed (ardour7-lua, ardour-vst-scanner)"; exit 77
fi
if ! "$python" -c 'import numpy' 2>/dev/null; then
  echo "SKIP Debian's python3-numpy is not installed"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plug" "$work/cache" "$work/config/ardour7/export"
# Ardour ignores a scan cache that is not newer than the library: keep the time stamp.
cp -p "$plugin" "$work/plug/"
lib="$work/plug/$(basename "$plugin")"
# A plug-in built with the sanitizers loads their runtime itself; the host must not insist on it coming first.
export ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config LXVST_PATH=$work/plug

# Runs a command for at most $1 seconds, output to $2. Once the line $3 is in the output, the work is done: the
# command then has $4 tenths of a second to exit by itself (a host that corrupted its heap aborts in its exit
# handlers) before it is ended, since with the sanitizer runtime loaded a host's library can hang there. Sets
# ran_status to the command's exit status, or to "ended" when it had to be ended.
run_until() {
  local seconds=$1 log=$2 done_line=$3 grace=$4
  shift 4
  "$@" >"$log" 2>&1 &
  local pid=$! ticks=0 deadline=$((seconds * 10)) seen=""
  while [ "$ticks" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
    if [ -z "$seen" ] && grep -q "$done_line" "$log"; then
      seen=1
      [ $((ticks + grace)) -lt "$deadline" ] && deadline=$((ticks + grace))
    fi
    sleep 0.1
    ticks=$((ticks + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    ran_status=ended
  else
    { wait "$pid"; } 2>/dev/null
    ran_status=$?
  fi
}
status=0
fail() { echo "FAIL $*"; status=1; }
die() { echo "FAIL $*"; for f in "$work"/*.log; do echo "--- $(basename "$f")"; tail -n 40 "$f"; done; exit 1; }

# The plug-in's own faults in a sanitizer build: any undefined-behaviour report (only instrumented code makes
# one), or an address sanitizer report with a frame in the library or in its sources.
sources=$(cd "$(dirname "$0")/../.." && pwd)/Sources/
plugin_fault() {
  grep -q "runtime error:" "$1" && return 0
  grep -q "ERROR: AddressSanitizer" "$1" && grep -qF -e "$lib" -e "$sources" "$1"
}
# What shows that a run of Ardour (its output $1, its exit status $2) failed on its own: what glibc prints
# when it finds the heap corrupted, a sanitizer report from Ardour's code (the plug-in's runtime catches
# Ardour's crashes too), or death by a signal.
host_fault() {
  grep -o -m1 -E '(corrupted size vs\. prev_size|corrupted double-linked list|double free or corruption|free\(\): |munmap_chunk\(\): |malloc\(\): |malloc_consolidate\(\): |realloc\(\): ).*' "$1" && return
  grep -o -m1 "AddressSanitizer: [^(]*" "$1" && return
  if [ "$2" != ended ] && [ "$2" -gt 128 ]; then echo "it died of signal $(($2 - 128))"; fi
}
# Runs ardour7-lua on $work/$1.lua, output to $work/$1.log, after the command $3 has prepared its outputs, until
# a run ends without a fault of its own (at most ARDOUR_RUNS runs); the line $2 in the output means the
# work is done. The output of a discarded run is kept as $work/$1-N.log.
attempts=${ARDOUR_RUNS:-8}
ardour_run() {
  local name=$1 done_line=$2 prepare=$3 attempt fault
  for attempt in $(seq "$attempts"); do
    "$prepare"
    run_until 60 "$work/$name.log" "$done_line" 100 ardour7-lua "$work/$name.lua"
    plugin_fault "$work/$name.log" && die "the plug-in's code reported a fault in Ardour"
    fault=$(host_fault "$work/$name.log" "$ran_status")
    [ -z "$fault" ] && return 0
    echo "note Ardour's $name run $attempt of $attempts is discarded: $fault"
    mv "$work/$name.log" "$work/$name-$attempt.log"
  done
  # A release build of the plug-in that crashes every time ends here too: a sanitizer build tells them apart.
  die "all $attempts $name runs of Ardour failed"
}
run_until 30 "$work/scan.log" "Saved VST2 plugin cache" 2 \
  env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$lib"
plugin_fault "$work/scan.log" && die "the plug-in's code reported a fault in Ardour's scanner"
grep -q "Found Plugin" "$work/scan.log" || die "Ardour's scanner did not find the plug-in"

# First run: a 48 kHz session, one stereo track with strict I/O (without it the plug-in's 8 declared
# channels get an 8-channel panner) and the plug-in as its first insert.
session=$work/session
cat >"$work/create.lua" <<EOF
assert(create_session("$session", "s", 48000), "no session")
local track = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
track:set_strict_io(true)
local p = ARDOUR.LuaAPI.new_plugin(Session, "$name", ARDOUR.PluginType.LXVST, "")
assert(not p:isnil(), "no plug-in '$name'")
assert(track:add_processor_by_index(p, 0, nil, true) == 0, "insert failed")
-- Ardour connects a new track to the master bus from another thread; saved before that, it stays unconnected.
local function connected()
  local out, master = track:output(), Session:master_out():input()
  for c = 0, 1 do
    if not out:audio(c):connected_to(master:audio(c):name()) then return false end
  end
  return true
end
for _ = 1, 100 do
  if connected() then break end
  sleep(0.1)
end
assert(connected(), "the track is not connected to the master bus")
Session:save_state("", false, false, false, false, false)
close_session()
print("session created")
EOF
prepare_create() { rm -rf "$session"; }
ardour_run create "session created" prepare_create
grep -q "session created" "$work/create.log" || die "ardour7-lua did not create the session"

# The input (sines and noise, the left channel 10 dB louder) goes on the track's playlist: headless Lua has
# no import, so the session file gets a source per channel and a region.
frames=$((3 * 48000))
"$python" - "$session" "$frames" <<'EOF' || die "could not put the input on the track"
import sys, os, struct, numpy as np, xml.etree.ElementTree as ET
session, frames = sys.argv[1], int(sys.argv[2])
rate = 48000
t = np.arange(frames) / rate
rng = np.random.default_rng(7)
left = 0.3 * np.sin(2 * np.pi * 220 * t) + 0.1 * np.sin(2 * np.pi * 3100 * t) + 0.03 * rng.standard_normal(frames)
right = 0.1 * np.sin(2 * np.pi * 330 * t) + 0.01 * rng.standard_normal(frames)
fade = np.minimum(1.0, np.minimum(t, t[::-1]) / 0.01)
x = np.vstack([left * fade, right * fade]).astype('<f4')
def write(path, x):
    data = x.T.tobytes()
    fmt = struct.pack('<HHIIHH', 3, x.shape[0], rate, rate * 4 * x.shape[0], 4 * x.shape[0], 32)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', len(data)) + data
    open(path, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
write(os.path.join(session, '..', 'in.wav'), x)
# The session's one folder of sources (named after the session folder).
interchange = os.path.join(session, 'interchange')
audio = os.path.join(interchange, os.listdir(interchange)[0], 'audiofiles')
os.makedirs(audio, exist_ok=True)
write(os.path.join(audio, 'in.wav'), x)
path = os.path.join(session, 's.ardour')
tree = ET.parse(path)
root = tree.getroot()
sources = root.find('Sources')
for c, sid in enumerate(('900001', '900002')):
    ET.SubElement(sources, 'Source', {'name': 'in.wav', 'type': 'audio', 'flags': '', 'id': sid, 'captured-for': '',
                                      'channel': str(c), 'origin': 'in.wav', 'gain': '1'})
playlist = next(p for p in root.find('Playlists') if p.get('name') == 'T')
length = 'a%d@a0' % (frames * 282240000 // rate)  # superclock ticks at position 0
ET.SubElement(playlist, 'Region', {
    'name': 'in', 'muted': '0', 'opaque': '1', 'locked': '0', 'automatic': '0', 'whole-file': '0', 'import': '0',
    'external': '0', 'hidden': '0', 'start': 'a0', 'length': length, 'sync-position': 'a0',
    'ancestral-start': 'a0', 'ancestral-length': 'a0@a0', 'stretch': '1', 'shift': '1', 'layering-index': '0',
    'scale-amplitude': '1', 'envelope-active': '0', 'default-fade-in': '0', 'default-fade-out': '0',
    'fade-in-active': '0', 'fade-out-active': '0', 'id': '900003', 'type': 'audio', 'channels': '2',
    'source-0': '900001', 'master-source-0': '900001', 'source-1': '900002', 'master-source-1': '900002'})
tree.write(path, encoding='UTF-8', xml_declaration=True)
EOF

# Second run: the program by name through the insert's presets, the parameter through the insert's Lua API,
# the latency the host sees, and the export of the master bus (32-bit float WAV, no normalising, no dither).
cat >"$work/config/ardour7/export/float.format" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="float" id="5d0c2f36-1a4b-4c57-9d3e-0b2f7a6c8e11" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence><Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End></Silence>
  </Processing>
</ExportFormatSpecification>
EOF
cat >"$work/config/ardour7/export/float.preset" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="8f1e6a52-7c3d-4e09-a6b1-3d5c2e9f0a74" name="float">
  <ExportFormat id="5d0c2f36-1a4b-4c57-9d3e-0b2f7a6c8e11"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF
cat >"$work/export.lua" <<EOF
assert(load_session("$session", "s"), "no session")
local track = Session:route_by_name("T")
assert(not track:isnil(), "no track")
local proc = track:nth_plugin(0)
assert(not proc:isnil(), "no plug-in on the track")
local plug = proc:to_insert():plugin(0)
-- Programs are listed as "N - NAME".
local found, want = false, " - $program"
for pr in plug:get_info():get_presets(false):iter() do
  print("program " .. pr.label)
  if pr.label:sub(-#want) == want then found = plug:load_preset(pr) end
end
assert(found, "no program '$program'")
assert(ARDOUR.LuaAPI.set_processor_param(proc, $param_index, $value), "parameter not set")
print("parameter " .. plug:parameter_label($param_index))
print("latency " .. proc:signal_latency())
local e = Session:simple_export()
e:set_folder("$work/out")
e:set_name("render")
e:set_range(0, $frames + 48000)
assert(e:set_preset("8f1e6a52-7c3d-4e09-a6b1-3d5c2e9f0a74"), "no export preset")
assert(e:run_export(), "export failed")
print("export done")
close_session()
EOF
prepare_export() { rm -rf "$work/out" && mkdir -p "$work/out"; }
ardour_run export "export done" prepare_export
grep -q "export done" "$work/export.log" || die "ardour7-lua did not export"
grep -q "^parameter $param_name\$" "$work/export.log" || fail "Ardour names parameter $param_index '$(sed -n 's/^parameter //p' "$work/export.log")', not '$param_name'"
reported=$(sed -n 's/^latency //p' "$work/export.log")
[ "$reported" = "$latency" ] && echo "ok   Ardour reports a latency of $reported samples" ||
  fail "Ardour reports a latency of '$reported' samples, expected $latency"
exported=$(find "$work/out" -name '*.wav' | head -n 1)
[ -n "$exported" ] || die "no exported file"

"$ember" render --plugin "$lib" --in "$work/in.wav" --out "$work/ember.wav" --program "$program" \
  --param "$param_name=$value" >"$work/ember.log" 2>&1 || die "ember render failed"

"$python" - "$exported" "$work/ember.wav" "$work/in.wav" "$limit" "$gain" <<'EOF' || status=1
import sys, struct, numpy as np
def read(path):
    b = open(path, 'rb').read(); i = 12; fmt = None
    while i + 8 <= len(b):
        cid, size = b[i:i + 4], struct.unpack('<I', b[i + 4:i + 8])[0]
        if cid == b'fmt ':
            fmt = struct.unpack('<HHIIHH', b[i + 8:i + 24])
        if cid == b'data':
            tag, ch, _, _, _, bits = fmt
            assert tag in (3, 0xFFFE) and bits == 32, 'not 32-bit float: %s' % (fmt,)
            return np.frombuffer(b[i + 8:i + 8 + size - size % (4 * ch)], dtype='<f4').reshape(-1, ch).T.astype(float)
        i += 8 + size + (size & 1)
    raise ValueError('no data chunk in ' + path)
daw, ours, x = read(sys.argv[1]), read(sys.argv[2]), read(sys.argv[3])
limit, want_gain = float(sys.argv[4]), float(sys.argv[5])
db = lambda v: 20 * np.log10(max(v, 1e-30))
ok = True
if daw.shape[0] != 2 or not np.isfinite(daw).all():
    print('FAIL the export has %d channel(s) or non-finite samples' % daw.shape[0]); sys.exit(1)
# Alignment by cross-correlation of the left channels (the export is latency-compensated: lag 0 expected).
n = ours.shape[1]
a = np.concatenate([daw[0], np.zeros(n)])[:2 * n]
spec = np.fft.irfft(np.fft.rfft(a, 4 * n) * np.conj(np.fft.rfft(ours[0], 4 * n)), 4 * n)
lag = int(np.argmax(np.abs(spec[:n])))
print('ok   aligned at a lag of %d samples' % lag if lag == 0 else 'FAIL the export lags our render by %d samples' % lag)
ok &= lag == 0
d = daw[:, lag:lag + n]
m = min(d.shape[1], n)
diff = np.abs(d[:, :m] - ours[:, :m]).max()
print('%s largest difference from ember render %.1f dBFS (limit %.1f), export peak %.1f dBFS'
      % ('ok  ' if db(diff) <= limit else 'FAIL', db(diff), limit, db(np.abs(d).max())))
ok &= db(diff) <= limit
rms = lambda v: np.sqrt(np.mean(v * v))
lr_in, lr_out = db(rms(x[0])) - db(rms(x[1])), db(rms(d[0])) - db(rms(d[1]))
apart = lr_out > 3 and np.abs(np.corrcoef(d[0, :m], d[1, :m])[0, 1]) < 0.9
print('%s left minus right: input %+.1f dB, export %+.1f dB' % ('ok  ' if apart else 'FAIL', lr_in, lr_out))
gain = db(rms(d[0])) - db(rms(x[0, :d.shape[1]]))
print('%s gain of the left channel, export over input: %+.2f dB (expected %+.2f dB)'
      % ('ok  ' if abs(gain - want_gain) <= 0.5 else 'FAIL', gain, want_gain))
ok &= abs(gain - want_gain) <= 0.5
ok &= bool(apart)
sys.exit(0 if ok else 1)
EOF
if [ $status -ne 0 ]; then for f in "$work"/*.log; do echo "--- $(basename "$f")"; tail -n 20 "$f"; done; fi
exit $status

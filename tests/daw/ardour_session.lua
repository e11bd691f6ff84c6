-- A headless Ardour session for Plektora's end-to-end test (ardour7-lua).
--   create DIR PROFILE SONG1 SONG2 SECONDS: a 48 kHz session at 100 bpm with
--     two MIDI tracks, each Plektora followed by ACE Reasonable Synth; each
--     instance starts with its own song (the profile's StartSong, rewritten
--     before each track is made); rolls, measures, saves.
--   play DIR SECONDS: loads the saved session (the instances get their songs
--     back from the session's chunks), rolls, measures.
-- Measuring prints one line per track:
--   PEAK <track> before=<dBFS> rolling=<dBFS> after=<dBFS>
-- the highest audio peak of the track's meter for a second before the roll,
-- while rolling, and for a second from 5 s after the stop.

local mode, dir = arg[1], arg[2]

local function tracks()
  local list = {}
  for r in Session:get_routes():iter() do
    if not r:to_track():isnil() then list[#list + 1] = r end
  end
  return list
end

local function peaks(list, seconds)
  local p = {}
  for i = 1, #list do p[i] = -200 end
  for _ = 1, math.floor(seconds / 0.05) do
    for i, r in ipairs(list) do
      -- a MIDI track meters its MIDI first; the audio channels follow
      local meter = r:peak_meter()
      local first = meter:input_streams():n_midi()
      for c = first, first + 1 do
        local level = meter:meter_level(c, ARDOUR.MeterType.MeterPeak)
        if level > p[i] then p[i] = level end
      end
    end
    ARDOUR.LuaAPI.usleep(50000)
  end
  return p
end

local function roll_and_measure(seconds)
  local list = tracks()
  Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
  local before = peaks(list, 1.0)
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  local rolling = peaks(list, seconds)
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  -- the synth's notes fade out for seconds after their note-off
  ARDOUR.LuaAPI.usleep(5000000)
  local after = peaks(list, 1.0)
  for i, r in ipairs(list) do
    print(string.format("PEAK %s before=%.1f rolling=%.1f after=%.1f", r:name(), before[i], rolling[i], after[i]))
  end
end

local function write_profile(path, song)
  local f = assert(io.open(path, "w"))
  f:write("[Undocumented]\n")
  if song then f:write("StartSong=" .. song .. "\n") end
  f:close()
end

if mode == "create" then
  local profile, songs, seconds = arg[3], {arg[4], arg[5]}, tonumber(arg[6])
  assert(create_session(dir, "e2e", 48000), "the session could not be created")
  local map = Temporal.TempoMap.write_copy()
  map:set_tempo(Temporal.Tempo(100, 100, 4), Temporal.timepos_t(0))
  Temporal.TempoMap.update(map)
  local plektora = ARDOUR.LuaAPI.new_plugin_info("Plektora", ARDOUR.PluginType.LXVST)
  assert(not plektora:isnil(), "Plektora is not among the scanned plug-ins")
  for n = 1, 2 do
    write_profile(profile, songs[n])
    local made = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
      ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, plektora, nil, nil, 1, "Guitar " .. n,
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    for t in made:iter() do
      local synth = ARDOUR.LuaAPI.new_plugin(Session, "ACE Reasonable Synth", ARDOUR.PluginType.LV2, "")
      assert(not synth:isnil(), "ACE Reasonable Synth is not installed")
      t:add_processor_by_index(synth, 1, nil, true)
      print(string.format("TRACK %s %s -> %s", t:name(), t:nth_plugin(0):name(), t:nth_plugin(1):name()))
    end
  end
  write_profile(profile, nil) -- from here on the songs come from the session
  roll_and_measure(seconds)
  Session:save_state("", false, false, false, false, false)
  close_session()
elseif mode == "play" then
  assert(load_session(dir, "e2e"), "the session could not be loaded")
  roll_and_measure(tonumber(arg[3]))
  close_session()
end

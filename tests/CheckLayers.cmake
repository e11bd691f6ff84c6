# Fails when a source folder includes what it must not:
#   - a core folder includes a Qt, JACK or X11 header (the core is
#     toolkit-free), or
#   - a folder includes a header of a layer that is not below it.
#
# The layers, bottom up. Each names the layers it uses directly; a layer may
# include its own folder and every layer reachable from these (the table is
# a DAG, checked here too). A file belongs to the longest entry its path
# starts with, so realtime/ports/ is a layer of its own above realtime/, and
# an entry may name a single file. Only quoted includes that start with a
# layer's folder are checked; tests/ and bench/ may include anything.
#
#   platform          the operating system: byte streams, files, clock, profile
#   knobs             the knob table, knob blocks, knob files and presets
#   realtime          Standard MIDI Files, tempo map, contexts, the timer
#   realtime/ports    MIDI output ports without a toolkit
#   chords            chord model, voicing, recognition (chord clips are SMF)
#   library/model     the rhythm library's words without SQLite: pattern rows,
#                     meters, browse state, pattern identifiers
#   library           the rhythm library in SQLite
#   strum             patterns, strokes, the strum generator, manual play
#   resources         the string table
#   panels            parameter panels without a toolkit
#   song              the chart, song files, the song engine and its player
#   tools/...         build-time tools (the library compiler)
#   plugin/...        the host ABI's pieces: VST 2 declarations, host link,
#                     JACK and host outputs
#   editor/model      the editor without Qt
#   cli, cli/audio    the command-line tool; its shared front-end code is the
#                     library ptx_frontend (also used by the host and
#                     plektora-draw)
#   host              the reference host
#   plugin            the plug-in shell
#   editor/qt         the Qt editor
#   plugin/PluginExports.cpp  the module's entry points, above everything
cmake_minimum_required(VERSION 3.25)

set(layers
  "platform:"
  "knobs:platform"
  "realtime:platform"
  "realtime/ports:realtime"
  "chords:knobs,realtime"
  "library/model:platform"
  "library:library/model"
  "strum:chords,library/model"
  "resources:"
  "panels:strum,resources"
  "song:strum,library"
  "tools/library-compiler:strum,library"
  "plugin/vst2:"
  "plugin/hostlink:realtime/ports"
  "plugin/outputs:plugin/hostlink"
  "plugin/jack:plugin/hostlink"
  "editor/model:song,panels,plugin/outputs"
  "cli/audio:realtime"
  "cli:song,panels,tools/library-compiler,cli/audio"
  "host:cli,plugin/vst2,plugin/hostlink"
  "plugin:song,plugin/vst2,plugin/outputs,plugin/jack"
  "editor/qt:editor/model,cli,plugin"
  "plugin/PluginExports.cpp:plugin,editor/qt")
set(core knobs chords strum song realtime library platform panels resources editor/model)

# ---- the table ------------------------------------------------------------------
set(names "")
foreach(entry ${layers})
  string(REGEX MATCH "^[^:]+" name "${entry}")
  string(REGEX REPLACE "^[^:]*:" "" uses "${entry}")
  string(REPLACE "," ";" uses "${uses}")
  list(APPEND names "${name}")
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(uses_${id} "${uses}")
endforeach()
foreach(name ${names})
  string(MAKE_C_IDENTIFIER "${name}" id)
  foreach(used ${uses_${id}})
    if(NOT used IN_LIST names)
      message(FATAL_ERROR "layer table: ${name} uses ${used}, which is no layer")
    endif()
  endforeach()
endforeach()

# Every layer's reach: the layers below it, directly or through others.
foreach(name ${names})
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(reach "")
  set(todo ${uses_${id}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST reach)
      list(APPEND reach "${next}")
      string(MAKE_C_IDENTIFIER "${next}" next_id)
      list(APPEND todo ${uses_${next_id}})
    endif()
  endwhile()
  if(name IN_LIST reach)
    message(FATAL_ERROR "layer table: ${name} reaches itself (the table must be a DAG)")
  endif()
  set(reach_${id} "${reach}")
endforeach()

# The layer of a path inside the source root: its longest matching entry.
function(layer_of path out)
  set(best "")
  set(best_length 0)
  foreach(name ${names})
    string(LENGTH "${name}" length)
    if((path STREQUAL name OR path MATCHES "^${name}/") AND length GREATER best_length)
      set(best "${name}")
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# ---- the sources ----------------------------------------------------------------
set(toolkit "")
set(upward "")
set(checked 0)
foreach(name ${names})
  if(IS_DIRECTORY ${ROOT}/${name})
    file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${name}/*.h ${ROOT}/${name}/*.cpp ${ROOT}/${name}/*.inc)
  elseif(EXISTS ${ROOT}/${name})
    set(files ${name})
  else()
    message(FATAL_ERROR "layer table: ${name} is neither a folder nor a file")
  endif()
  foreach(file ${files})
    layer_of("${file}" owner)
    if(NOT owner STREQUAL name)
      continue() # a file of a deeper layer, checked there
    endif()
    math(EXPR checked "${checked} + 1")
    string(MAKE_C_IDENTIFIER "${owner}" id)
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(owner IN_LIST core AND line MATCHES "include[ \t]*[<\"](Q[A-Za-z]+|qt|jack/|X11/|xcb/)")
        list(APPEND toolkit "${file}: ${line}")
      endif()
      if(NOT line MATCHES "include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      layer_of("${CMAKE_MATCH_1}" included)
      if(included STREQUAL "" OR included STREQUAL owner OR included IN_LIST reach_${id})
        continue()
      endif()
      list(APPEND upward "${file} (${owner}) includes ${CMAKE_MATCH_1} (${included})")
    endforeach()
  endforeach()
endforeach()

if(toolkit)
  string(REPLACE ";" "\n  " toolkit "${toolkit}")
  message(SEND_ERROR "core includes toolkit headers:\n  ${toolkit}")
endif()
if(upward)
  string(REPLACE ";" "\n  " upward "${upward}")
  message(SEND_ERROR "includes that point up or across the layers (see the table in tests/CheckLayers.cmake):\n  ${upward}")
endif()
if(toolkit OR upward)
  message(FATAL_ERROR "layering check failed")
endif()
message(STATUS "${checked} files: the core is toolkit-free and every include points down")

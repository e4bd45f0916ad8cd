# Offline, "Auto" oversampling renders exactly what the fixed setting renders that the offline level and the
# sample rate select: one step above the level below 72 kHz, the level up to 144 kHz, one step below it from
# there, held to 1x..8x. Every level at 44.1, 48, 96 and 192 kHz, through the plug-in's VST 2 entry point (the
# tool renders offline), each Auto render within 1e-6 of full scale of its fixed one. The other fixed settings
# differ far more, so a wrong choice or a shifted chain shows. Native build only (the cross build's tool writes
# no WAV files).
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
set(PYTHON_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/auto-oversampling/signals.py")
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
set(STORE "${WORK}/config/Tarnwell/Audio Plug-Ins")
file(MAKE_DIRECTORY "${STORE}")
set(settings 1x 2x 4x 8x)

# The fixed setting (index into settings) the offline rule gives for a rate and a level.
function(offline_setting rate level out)
  if(rate LESS 72000)
    math(EXPR mode "${level} + 1")
  elseif(rate LESS 144000)
    set(mode ${level})
  else()
    math(EXPR mode "${level} - 1")
  endif()
  if(mode LESS 0)
    set(mode 0)
  elseif(mode GREATER 3)
    set(mode 3)
  endif()
  list(GET settings ${mode} setting)
  set(${out} ${setting} PARENT_SCOPE)
endfunction()

foreach(rate 44100 48000 96000 192000)
  python(input ${rate} "${WORK}/in-${rate}.wav")
  foreach(level 0 1 2 3)
    # The maker-wide item the settings window writes.
    python(item ${level} "${WORK}/level")
    ember(0 "" block pack --id dstr "${WORK}/level" "${STORE}/oversampling-level")
    ember(0 "" render --no-preroll --in "${WORK}/in-${rate}.wav" --out "${WORK}/${rate}-auto-${level}.wav" --program 0
          --oversampling Auto)
    offline_setting(${rate} ${level} chosen)
    if(NOT EXISTS "${WORK}/${rate}-${chosen}.wav")
      ember(0 "" render --no-preroll --in "${WORK}/in-${rate}.wav" --out "${WORK}/${rate}-${chosen}.wav" --program 0
            --oversampling ${chosen})
    endif()
    python(diff "${WORK}/${rate}-auto-${level}.wav" "${WORK}/${rate}-${chosen}.wav" 1e-6)
  endforeach()
endforeach()

# The check sees a wrong setting: neighbouring fixed settings render apart by far more than the tolerance.
execute_process(COMMAND "${PYTHON3}" "${PYTHON_SCRIPT}" diff "${WORK}/48000-2x.wav" "${WORK}/48000-4x.wav" 1e-4
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "2x and 4x render alike at 48 kHz: the check could not tell the settings apart")
endif()

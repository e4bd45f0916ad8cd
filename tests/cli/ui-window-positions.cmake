# The windows that keep their place: each one dragged by its title bar stores its offset from the main window as
# "winpos-plugin-" and its id, the preset manager in the maker-wide store that every plug-in of the maker shares,
# the settings, release notes and global settings windows in the product's own store; opened again, each stands
# where it was left.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  return()
endif()
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

set(stores "Tarnwell/Audio Plug-Ins")
# Template, position id, where the title bar is grabbed, store ("product" or "maker").
set(windows
    "ui:win-settings settings 100 20 product"
    "ui:win-whatsnew whatsnew 100 20 product"
    "ui:win-global-settings global-settings 100 20 product"
    "ui:win-preset-manager preset-manager 354 24 maker")
foreach(window IN LISTS windows)
  separate_arguments(window)
  list(GET window 0 template)
  list(GET window 1 id)
  list(GET window 2 x)
  list(GET window 3 y)
  list(GET window 4 store)
  set(settings "${WORK}/${id}")
  set(product_item "${settings}/${stores}/Emberline/winpos-plugin-${id}")
  set(maker_item "${settings}/${stores}/winpos-plugin-${id}")
  file(WRITE "${WORK}/drag.txt" "drag ${x} ${y} 20 5\nwait 0.5\n")
  ember(0 "" ui render --settings "${settings}" --input "${WORK}/drag.txt" ${template} "${WORK}/${id}-dragged.png")
  expect("${OUT}" "^window ${template} origin=20,5\n")
  set(item "${${store}_item}")
  if(store STREQUAL "maker")
    set(other "${product_item}")
  else()
    set(other "${maker_item}")
  endif()
  if(NOT EXISTS "${item}" OR EXISTS "${other}")
    file(GLOB_RECURSE stored RELATIVE "${settings}" "${settings}/*")
    message(FATAL_ERROR "${template} stored its place not in the ${store} store (${item}):\n${stored}")
  endif()
  # The offset from the main window, which stands centred on the 1920 x 1080 desktop at 663, 432: "-643 -427".
  ember(0 "" block unpack --expect dstr "${item}" "${WORK}/${id}.txt")
  file(READ "${WORK}/${id}.txt" text HEX)
  expect("${text}" "2d363433202d343237$")
  ember(0 "" ui render --settings "${settings}" ${template} "${WORK}/${id}-again.png")
  expect("${OUT}" "^window ${template} origin=20,5\n")
endforeach()

# ember ui desc-render and ember ui desc-layout over a panel with the global light, the gradient overlay, a
# texture and shadows, whose colours and opacities are bound to a style, beside a colour swatch: the listing of the swatch
# and the style, and pixels read back after the style's switches change between the two frames.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(DATA "${CMAKE_CURRENT_LIST_DIR}/../data/ui")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()

if(EMULATOR)
  # The cross build has no PNG writer and no description compiler of its own.
  return()
endif()

ember(0 "" desc compile "${DATA}/overlays.xml" "${WORK}/overlays.desc")

# The listing: the overlays laid over the panel, the swatch's entries (the later index 1 wins, a child that is
# no colour is left out) and the style's switches with the attributes they give.
ember(0 "" ui desc-layout "${WORK}/overlays.desc")
expect("${OUT}" "\nmain\\.panel\\.gradient class=ui:overlay-gradient placement=[0-9]+ total=\\(8\\.00 8\\.00; 384\\.00 x 184\\.00\\)")
expect("${OUT}" "\nmain\\.panel\\.light class=ui:overlay-global-light [^\n]* draw-opacity=0\\.3300/0\\.3300")
expect("${OUT}" "\nswatch class=ui:color-swatch colors=0:Custom1\\|1:CustomSpec1\n")
expect("${OUT}" "\nstyle class=ui:style ui-flat-panels= ui-shadows=true ui-spotlight=true ui-textures=true button-image-set=shared::is\\.button is-global-light-hidden=0 is-shadow-hidden=0 title-frame-spread=0 ")
expect("${OUT}" " panel-color=Panel panel-gradient-color=PanelGradient\n")

# The panel colour of the palette where neither light, gradient nor texture reaches.
set(PANEL 363723)

# The defaults: the gradient darkens the middle of the panel and the texture covers it.
ember(0 "" ui desc-render "${WORK}/overlays.desc" main "${WORK}/default.png")
probe("${WORK}/default.png" 400 200 388,100!=${PANEL} 388,188!=${PANEL})

# Flat panels without textures: no gradient and no texture; the light alone brightens the panel near its
# centre at (122, 42) and leaves the far corner (outside its 300-pixel radius) in the panel colour.
ember(0 "" ui desc-render "${WORK}/overlays.desc" --set style.ui-flat-panels=true --set style.ui-textures=false
      --report main "${WORK}/flat.png")
# The bound views follow the style in the second frame: all eight sectors of the panel are drawn again.
expect("${OUT}" "frame 2: 8 redrawn\n")
probe("${WORK}/flat.png" 400 200 388,188=${PANEL} 388,100=${PANEL} 122,50!=${PANEL})

# The spotlight off as well: the light is hidden.
ember(0 "" ui desc-render "${WORK}/overlays.desc" --set style.ui-flat-panels=true --set style.ui-textures=false
      --set style.ui-spotlight=false main "${WORK}/plain.png")
probe("${WORK}/plain.png" 400 200 388,188=${PANEL} 388,100=${PANEL} 122,50=${PANEL} 200,120=${PANEL})

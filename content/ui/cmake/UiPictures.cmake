# Helpers that turn the interface picture sources of content/ui into files of the asset root.
#
# A picture is one SVG document put together at configure time from
#   templates/picture.svg.in   the document shell,
#   templates/defs.svg         the shared palette, font classes and symbols (every picture
#                              uses the same, which keeps the style consistent),
#   templates/frame_*.svg      the wooden panel and its title ribbon (PANEL, TITLE),
#   parts/items/<id>.svg       the item drawings (hourglass, rush, blades, revive) as symbols
#                              in the shared defs, so every picture of an item shows the
#                              same one (the HUD's own drawing where it has one, below),
#   parts/<name>.svg           the picture's own drawing.
# Every template and part may use @VARIABLES@: W, H, W2 (W / 2), H2 (H / 2), FT (top of the
# panel), the simple values a call passes with SET and any variable set by the caller. The SVG lands in the build folder and is
# rasterised by rsvg-convert at build time; JPEG pictures go through png_to_jpeg.

set(UI_SRC ${CMAKE_CURRENT_LIST_DIR}/..)
set(UI_GEN ${CMAKE_BINARY_DIR}/content/ui/svg)
file(READ ${UI_SRC}/templates/defs.svg UI_DEFS)
# The items, one symbol per file named after its id. Where the game screen's HUD buttons
# have their own drawing of an item, every picture uses that one (scaled from its 76 px
# button to the 100 x 100 box), so the goal icon shows what the button shows.
set(UI_ITEM_HUD_itemHourglass parts/layout_game/icon_hourglass.svg)
set(UI_ITEM_HUD_itemRush parts/layout_game/icon_rush.svg)
set(UI_ITEM_HUD_itemBlade1 parts/layout_game/icon_blade_gold.svg)
set(UI_ITEM_HUD_itemBlade2 parts/layout_game/icon_blade_shield.svg)
file(GLOB UI_ITEM_PARTS ${UI_SRC}/parts/items/*.svg)
list(SORT UI_ITEM_PARTS)
foreach(part ${UI_ITEM_PARTS})
  get_filename_component(id ${part} NAME_WE)
  set(hud ${UI_ITEM_HUD_${id}})
  if(hud AND EXISTS ${UI_SRC}/${hud})
    file(READ ${UI_SRC}/${hud} item)
    string(APPEND UI_DEFS "<g id=\"${id}\"><g transform=\"scale(2.2)\">${item}</g></g>\n")
    list(APPEND UI_ITEM_PARTS ${UI_SRC}/${hud})
  else()
    file(READ ${part} item)
    string(APPEND UI_DEFS "${item}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${UI_ITEM_PARTS}
  ${UI_SRC}/templates/defs.svg ${UI_SRC}/templates/picture.svg.in
  ${UI_SRC}/templates/frame_panel.svg ${UI_SRC}/templates/frame_ribbon.svg)

# ui_picture(OUT <asset path> W <w> H <h> BODY <part file> [PANEL] [TITLE <text>] [TOP <n>]
#            [JPEG] [SET <name> <value> ...] [DEPENDS <file> ...] [INTERNAL])
# TOP leaves n empty rows above the panel and its title (a picture placed by its centre whose
# panel must reach further down than up).
# DEPENDS names files the picture refers to (images beside its SVG, see ui_frames).
# INTERNAL makes a picture for other pictures or tools only: it lands in UI_PNG/<OUT>,
# outside the asset root.
set(UI_PNG ${CMAKE_BINARY_DIR}/content/ui/png)
# The density-2 twins: pictures for other pictures, and the sources of pictures that show
# sheet frames (beside them, their frames cut from the density-2 sheets).
set(UI_PNG2 ${CMAKE_BINARY_DIR}/content/ui/png2x)
set(UI_GEN2 ${CMAKE_BINARY_DIR}/content/ui/svg2x)
function(ui_picture)
  cmake_parse_arguments(A "PANEL;JPEG;INTERNAL" "OUT;W;H;BODY;TITLE;TOP" "SET;DEPENDS" ${ARGN})
  set(W ${A_W})
  set(H ${A_H})
  math(EXPR W2 "${W} / 2")
  math(EXPR H2 "${H} / 2")
  set(TITLE "${A_TITLE}")
  list(LENGTH A_SET n)
  set(i 0)
  while(i LESS n)
    list(GET A_SET ${i} key)
    math(EXPR j "${i} + 1")
    list(GET A_SET ${j} value)
    set(${key} "${value}")
    math(EXPR i "${i} + 2")
  endwhile()

  set(FRAME "")
  set(FT 0)
  if(A_PANEL)
    if(A_TITLE)
      set(FT 30)
    else()
      set(FT 5)
    endif()
    set(RT 0)
    if(A_TOP)
      set(RT ${A_TOP})
      math(EXPR FT "${FT} + ${A_TOP}")
    endif()
    foreach(d 4 8 9 17)
      math(EXPR FT${d} "${FT} + ${d}")
    endforeach()
    foreach(d 10 14 26 44)
      math(EXPR W${d} "${W} - ${d}")
    endforeach()
    math(EXPR H14 "${H} - 14")
    math(EXPR FH "${H} - ${FT} - 9")
    math(EXPR PH "${FH} - 34")
    file(READ ${UI_SRC}/templates/frame_panel.svg frame)
    string(CONFIGURE "${frame}" FRAME @ONLY)
    if(A_TITLE)
      string(LENGTH "${A_TITLE}" len)
      math(EXPR RW "${len} * 20 + 70")
      math(EXPR RW2 "${RW} / 2")
      math(EXPR RWi "${RW} - 24")
      math(EXPR RW2i "${RWi} / 2")
      file(READ ${UI_SRC}/templates/frame_ribbon.svg ribbon)
      string(CONFIGURE "${ribbon}" ribbon @ONLY)
      string(APPEND FRAME "${ribbon}")
    endif()
  endif()

  set(body_file ${UI_SRC}/${A_BODY})
  file(READ ${body_file} body)
  string(CONFIGURE "${body}" BODY @ONLY)
  set(DEFS "${UI_DEFS}")
  set(BODY_FILE "content/ui/${A_BODY}")
  file(READ ${UI_SRC}/templates/picture.svg.in shell)
  string(CONFIGURE "${shell}" svg @ONLY)
  set(gen ${UI_GEN}/${A_OUT}.svg)
  # Written only when the text changes, so an unchanged picture is not rasterised again.
  file(CONFIGURE OUTPUT ${gen} CONTENT "${svg}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${body_file})
  # A picture that shows files beside it (sheet frames, ui_frames) is drawn at density 2
  # from a copy among the density-2 frames.
  set(gen2 ${gen})
  if(A_DEPENDS)
    set(gen2 ${UI_GEN2}/${A_OUT}.svg)
    file(CONFIGURE OUTPUT ${gen2} CONTENT "${svg}")
  endif()

  if(A_INTERNAL OR A_JPEG)
    if(A_INTERNAL)
      set(outs ${UI_PNG}/${A_OUT} ${UI_PNG2}/${A_OUT})
    else()
      set(outs ${FRUIT_ASSET_DIR}/${A_OUT} ${FRUIT_DENSE_DIR}/${A_OUT})
    endif()
    foreach(density 1 2)
      list(POP_FRONT outs out)
      if(density EQUAL 1)
        set(source ${gen})
        set(png ${UI_PNG}/${A_OUT}.png)
      else()
        set(source ${gen2})
        set(png ${UI_PNG2}/${A_OUT}.png)
      endif()
      fruit_rsvg_size(zoom ${density})
      get_filename_component(dir ${out} DIRECTORY)
      get_filename_component(pngdir ${png} DIRECTORY)
      if(A_INTERNAL)
        add_custom_command(OUTPUT ${out}
          COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
          COMMAND rsvg-convert ${zoom} -o ${out} ${source}
          DEPENDS ${source} ${A_DEPENDS}
          COMMENT "Rasterising ${A_OUT} at density ${density}" VERBATIM)
      else()
        add_custom_command(OUTPUT ${out}
          COMMAND ${CMAKE_COMMAND} -E make_directory ${dir} ${pngdir}
          COMMAND rsvg-convert ${zoom} -o ${png} ${source}
          COMMAND png_to_jpeg ${png} ${out} --quality 88
          DEPENDS ${source} png_to_jpeg ${A_DEPENDS}
          COMMENT "Rasterising ${A_OUT} at density ${density}" VERBATIM)
        fruit_register_output(${out})
      endif()
    endforeach()
  else()
    fruit_rasterize(SVG ${gen} SVG2 ${gen2} OUT ${A_OUT} DEPENDS ${A_DEPENDS})
  endif()
endfunction()

# The folder where the SVG of the picture <asset path> is generated; images it refers to
# must lie in it or below it (rsvg-convert reads nothing else).
function(ui_gen_dir out_var asset)
  get_filename_component(dir ${UI_GEN}/${asset} DIRECTORY)
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()

# Sprite-sheet frames as files for pictures that show them:
# ui_frames(LIST <frames.plist> DIR <folder> FRAMES <name> ... [OUTPUTS <var>]).
# The frames are cut by frame_crop from the built sheet into <folder>/<name>, and from the
# density-2 sheet into the same folder under UI_GEN2 (where ui_picture puts the density-2
# copy of a picture's source); OUTPUTS gets both.
function(ui_frames)
  cmake_parse_arguments(A "" "LIST;DIR;OUTPUTS" "FRAMES" ${ARGN})
  get_filename_component(list_name ${A_LIST} NAME)
  string(REPLACE ${UI_GEN} ${UI_GEN2} dir2 ${A_DIR})
  set(all)
  foreach(pair "${A_LIST};${A_DIR}" "${FRUIT_DENSE_DIR}/${list_name};${dir2}")
    list(GET pair 0 list)
    list(GET pair 1 dir)
    set(outs)
    foreach(f ${A_FRAMES})
      list(APPEND outs ${dir}/${f})
    endforeach()
    # The sheet image is named like its frame list ("fruits.plist" -> "fruits.png").
    string(REGEX REPLACE "\\.plist$" ".png" sheet ${list})
    add_custom_command(OUTPUT ${outs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
              $<TARGET_FILE:frame_crop> ${list} ${dir} ${A_FRAMES}
      DEPENDS ${list} ${sheet} frame_crop
      COMMENT "Cutting frames for ${dir}" VERBATIM)
    list(APPEND all ${outs})
  endforeach()
  if(A_OUTPUTS)
    set(${A_OUTPUTS} ${all} PARENT_SCOPE)
  endif()
endfunction()

# Candy button with a baked-in label: ui_button(OUT <path> LABEL <text> [COLOUR green|orange|
# red|blue|purple|grey] [W <w>] [H <h>] [SIZE <font size>] [ICON <part file>]).
# PRESSED <path> makes a darker twin for the pressed state.
function(ui_button)
  cmake_parse_arguments(A "" "OUT;LABEL;COLOUR;W;H;SIZE;ICON;PRESSED" "" ${ARGN})
  if(NOT A_COLOUR)
    set(A_COLOUR green)
  endif()
  if(NOT A_W)
    set(A_W 200)
  endif()
  if(NOT A_H)
    set(A_H 76)
  endif()
  if(NOT A_SIZE)
    set(A_SIZE 30)
  endif()
  set(dark_green "#2f7a12")
  set(dark_orange "#c25e00")
  set(dark_red "#9e1b17")
  set(dark_blue "#1a5ea3")
  set(dark_purple "#5e2396")
  set(dark_grey "#6e675e")
  string(SUBSTRING ${A_COLOUR} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${A_COLOUR} 1 -1 rest)
  set(grad "g${first}${rest}")
  math(EXPR bw "${A_W} - 8")
  math(EXPR bh "${A_H} - 14")
  math(EXPR gw "${A_W} - 32")
  math(EXPR gh "${bh} * 2 / 5")
  math(EXPR r "${bh} / 2")
  set(tx ${A_W})
  set(icon "")
  if(A_ICON)
    # The icon sits at the left end, the label moves right to make room.
    file(READ ${UI_SRC}/${A_ICON} icon_body)
    math(EXPR icx "${r} + 8")
    math(EXPR icy "${r} + 4")
    set(icon "<g transform=\"translate(${icx} ${icy})\">${icon_body}</g>")
    math(EXPR tx "${A_W} + ${bh} - 6")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${UI_SRC}/${A_ICON})
  endif()
  math(EXPR tx "${tx} / 2")
  math(EXPR ty "4 + ${bh} / 2 + ${A_SIZE} * 36 / 100")
  # ui_picture sees these variables of its caller.
  set(LABEL "${A_LABEL}")
  set(GRAD ${grad})
  set(DARK ${dark_${A_COLOUR}})
  set(BW ${bw})
  set(BH ${bh})
  set(GW ${gw})
  set(GH ${gh})
  set(R ${r})
  set(TX ${tx})
  set(TY ${ty})
  set(FS ${A_SIZE})
  set(ICON "${icon}")
  set(SHADE 0)
  ui_picture(OUT ${A_OUT} BODY parts/button.svg W ${A_W} H ${A_H})
  if(A_PRESSED)
    set(SHADE 0.25)
    ui_picture(OUT ${A_PRESSED} BODY parts/button.svg W ${A_W} H ${A_H})
  endif()
endfunction()

# Round icon button: ui_round(OUT <path> ICON <part file> [COLOUR ...] [D <diameter>]
# [PRESSED <path>]).
function(ui_round)
  cmake_parse_arguments(A "" "OUT;ICON;COLOUR;D;PRESSED" "" ${ARGN})
  if(NOT A_COLOUR)
    set(A_COLOUR orange)
  endif()
  if(NOT A_D)
    set(A_D 76)
  endif()
  set(dark_green "#2f7a12")
  set(dark_orange "#c25e00")
  set(dark_red "#9e1b17")
  set(dark_blue "#1a5ea3")
  set(dark_purple "#5e2396")
  set(dark_grey "#6e675e")
  string(SUBSTRING ${A_COLOUR} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${A_COLOUR} 1 -1 rest)
  file(READ ${UI_SRC}/${A_ICON} icon_body)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${UI_SRC}/${A_ICON})
  math(EXPR c "${A_D} / 2")
  math(EXPR rr "${A_D} / 2 - 6")
  math(EXPR gy "${c} * 58 / 100")
  math(EXPR grx "${rr} * 62 / 100")
  math(EXPR gry "${rr} * 30 / 100")
  # Icons are drawn for a 76 px button; scale them to the diameter.
  math(EXPR scale100 "${A_D} * 100 / 76")
  set(GRAD g${first}${rest})
  set(DARK ${dark_${A_COLOUR}})
  set(C ${c})
  set(RR ${rr})
  set(GY ${gy})
  set(GRX ${grx})
  set(GRY ${gry})
  set(ICON "${icon_body}")
  set(ISCALE "${scale100}e-2")
  set(SHADE 0)
  ui_picture(OUT ${A_OUT} BODY parts/round.svg W ${A_D} H ${A_D})
  if(A_PRESSED)
    set(SHADE 0.25)
    ui_picture(OUT ${A_PRESSED} BODY parts/round.svg W ${A_D} H ${A_D})
  endif()
endfunction()

# Digit atlas of "0123456789:" in one row: ui_digits(OUT <path> GW <glyph w> GH <glyph h>
# FILL <class: w (white, for tinted labels) or y (gold)>).
function(ui_digits)
  cmake_parse_arguments(A "" "OUT;GW;GH;FILL" "CHARS" ${ARGN})
  # The glyphs in atlas order; "_" leaves a cell empty (a character the label never shows).
  if(NOT A_CHARS)
    set(A_CHARS 0 1 2 3 4 5 6 7 8 9 :)
  endif()
  list(LENGTH A_CHARS cells)
  math(EXPR w "${A_GW} * ${cells}")
  math(EXPR fs "${A_GH} * 86 / 100")
  math(EXPR sw "${A_GH} / 7")
  math(EXPR ty "${A_GH} / 2 + ${fs} * 36 / 100")
  set(glyphs "")
  set(i 0)
  foreach(ch IN LISTS A_CHARS)
    math(EXPR x "${i} * ${A_GW} + ${A_GW} / 2")
    if(ch STREQUAL "_")
      math(EXPR i "${i} + 1")
      continue()
    endif()
    string(APPEND glyphs "<text class=\"t ${A_FILL}\" x=\"${x}\" y=\"${ty}\" font-size=\"${fs}\" stroke-width=\"${sw}\">${ch}</text>\n")
    math(EXPR i "${i} + 1")
  endforeach()
  set(GLYPHS "${glyphs}")
  ui_picture(OUT ${A_OUT} BODY parts/digits.svg W ${w} H ${A_GH})
endfunction()

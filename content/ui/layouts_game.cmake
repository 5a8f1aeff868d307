# Pictures that only the game screen layouts use (content/layouts/game): the HUD, the four
# in-game dialogs, the help pages, the item lessons and the bomb flash. Included by
# CMakeLists.txt of this folder, after the shared buttons.
set(G res/img/game)
set(P parts/layout_game)

# ---------------------------------------------------------------- HUD
ui_round(OUT ${G}/btn_equip1.png ICON ${P}/icon_blade_gold.svg COLOUR purple D 76 PRESSED ${G}/btn_equip1_p.png)
ui_round(OUT ${G}/btn_equip2.png ICON ${P}/icon_blade_shield.svg COLOUR blue D 76 PRESSED ${G}/btn_equip2_p.png)
ui_round(OUT ${G}/btn_item1.png ICON ${P}/icon_hourglass.svg COLOUR orange D 76 PRESSED ${G}/btn_item1_p.png)
ui_round(OUT ${G}/btn_item2.png ICON ${P}/icon_rush.svg COLOUR green D 76 PRESSED ${G}/btn_item2_p.png)

file(READ ${CMAKE_CURRENT_LIST_DIR}/${P}/icon_star_plaque.svg ICON)
ui_picture(OUT ${G}/hud_score.png BODY ${P}/plaque.svg W 196 H 54 SET PW 178 WIN 136 GLW 136)
file(READ ${CMAKE_CURRENT_LIST_DIR}/${P}/icon_clock_plaque.svg ICON)
ui_picture(OUT ${G}/hud_time.png BODY ${P}/plaque.svg W 196 H 54 SET PW 178 WIN 136 GLW 136)
unset(ICON)
ui_picture(OUT ${G}/hud_goals.png BODY ${P}/goal_board.svg W 284 H 84 SET BW 276 BH 72 IW 260 IH 58)
ui_picture(OUT ${G}/hud_glow.png BODY ${P}/glow.svg W 88 H 88)
ui_picture(OUT ${G}/have.png BODY ${P}/have.svg W 36 H 36)
# Wide enough for a two-digit count: gifts and awards can take an item past 9.
ui_picture(OUT ${G}/badge.png BODY ${P}/badge.svg W 44 H 26 SET BW 38 BH 20 R 10)
ui_picture(OUT ${G}/num_pill.png BODY ${P}/pill.svg W 40 H 26 SET BW 36 BH 22 R 11)
# The prompts: 150 wide, text in the right part (local x 76 to 140), which lies behind the
# round button when the prompt waits 150 to the left; the icon in the left part, which is
# beyond the screen's edge then.
set(_tip_set BW 132 BH 48 TY1 18 TY2 38 IX 40 TX 108 L1Y 19 L2Y 33 L3Y 46)
file(READ ${UI_SRC}/${P}/icon_blade_gold.svg TIP_ICON)
ui_picture(OUT ${G}/tip_equip1.png BODY ${P}/tip.svg W 150 H 56
  SET ${_tip_set} L1 "Golden" L2 "blade" L3 "Score x1.2" L3C "#c25e00")
file(READ ${UI_SRC}/${P}/icon_blade_shield.svg TIP_ICON)
ui_picture(OUT ${G}/tip_equip2.png BODY ${P}/tip.svg W 150 H 56
  SET ${_tip_set} L1 "Shield" L2 "blade" L3 "Safe bombs" L3C "#1a5ea3")
ui_picture(OUT ${G}/level2_tip.png BODY ${P}/banner.svg W 480 H 56
  SET BW 436 BH 42 HM 30 HB 50 WR 450 WE 476 WF 464 GW 412 TY 32 FS 20
      TEXT "Fruit lands on the middle line and jumps again!")
# At most 220 high: resting 110 below the bottom edge it must stay out of view.
ui_picture(OUT ${G}/head.png BODY ${P}/head.svg W 170 H 214)
ui_digits(OUT ${G}/digits_gold.png GW 26 GH 36 FILL y)
ui_digits(OUT ${G}/digits_big.png GW 34 GH 48 FILL y)
ui_digits(OUT ${G}/digits_small.png GW 16 GH 22 FILL w)
# The points that float up from a slice or a bomb: "+" and "-" (drawn as a minus sign) in
# their ASCII places before the digits, so the label's text is plain "+3" or "-10".
ui_digits(OUT ${G}/digits_points.png GW 20 GH 32 FILL w CHARS + _ − _ _ 0 1 2 3 4 5 6 7 8 9)

# ---------------------------------------------------------------- dialogs
ui_picture(OUT ${G}/dlg_pause.png BODY ${P}/dlg_pause.svg W 400 H 380 PANEL TITLE "Paused")
ui_picture(OUT ${G}/dlg_task.png BODY ${P}/dlg_task.svg W 540 H 420 PANEL TITLE "Goals" SET PX 37)
ui_picture(OUT ${G}/dlg_win.png BODY ${P}/dlg_win.svg W 460 H 360 PANEL TITLE "Level clear!"
  SET S1X 85 S1Y 78 S2X 180 S2Y 54 S3X 295 S3Y 78 SBX 110)
ui_picture(OUT ${G}/dlg_over.png BODY ${P}/dlg_over.svg W 440 H 360 PANEL TITLE "Time's up!" SET SBX 100)
ui_picture(OUT ${G}/star_gold.png BODY ${P}/star.svg W 88 H 88
  SET SW 80 FILL "url(#gGold)" GX1 30 GX2 58 GY 36 GY2 26 GLOSS 0.6)
ui_picture(OUT ${G}/star_gold_big.png BODY ${P}/star.svg W 108 H 108
  SET SW 100 FILL "url(#gGold)" GX1 38 GX2 72 GY 44 GY2 32 GLOSS 0.6)
ui_button(OUT ${G}/btn_menu.png LABEL "Main menu" COLOUR orange W 220 PRESSED ${G}/btn_menu_p.png)
ui_button(OUT ${G}/btn_levels.png LABEL "Levels" COLOUR blue W 220 PRESSED ${G}/btn_levels_p.png)
ui_button(OUT ${G}/btn_levels_s.png LABEL "Levels" COLOUR orange W 180 PRESSED ${G}/btn_levels_s_p.png)
ui_button(OUT ${G}/btn_revive.png LABEL "Revive" COLOUR green W 180 PRESSED ${G}/btn_revive_p.png)
ui_button(OUT ${G}/btn_start.png LABEL "Start!" COLOUR green W 200 PRESSED ${G}/btn_start_p.png)
ui_button(OUT ${G}/btn_double.png LABEL "x2 Score" COLOUR purple W 200 PRESSED ${G}/btn_double_p.png)
ui_button(OUT ${G}/btn_ok.png LABEL "OK" COLOUR green W 180 PRESSED ${G}/btn_ok_p.png)
ui_button(OUT ${G}/btn_resume.png LABEL "Resume" COLOUR green W 220 PRESSED ${G}/btn_resume_p.png)

# ---------------------------------------------------------------- help pages and lessons
file(READ ${CMAKE_CURRENT_LIST_DIR}/${P}/fruit.svg FRUIT_DEFS)
file(READ ${CMAKE_CURRENT_LIST_DIR}/${P}/icon_hourglass.svg ICON_HOURGLASS)
file(READ ${CMAKE_CURRENT_LIST_DIR}/${P}/icon_rush.svg ICON_RUSH)
file(READ ${CMAKE_CURRENT_LIST_DIR}/${P}/icon_blade_gold.svg ICON_BLADE_GOLD)
file(READ ${CMAKE_CURRENT_LIST_DIR}/${P}/icon_blade_shield.svg ICON_BLADE_SHIELD)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/${P}/fruit.svg ${CMAKE_CURRENT_LIST_DIR}/${P}/icon_star_plaque.svg
  ${CMAKE_CURRENT_LIST_DIR}/${P}/icon_clock_plaque.svg)
# The combo page shows the banner the game shows (cut from the built sheet) above the swipe;
# without the art part, a plain label stands in. Places are in the 600 x 400 page.
set(help_deps_3)
set(COMBO_BANNER "<g transform=\"translate(300 92) rotate(-6)\"><rect x=\"-86\" y=\"-22\" width=\"172\" height=\"44\" rx=\"14\" fill=\"url(#gPurple)\" class=\"o\" stroke-width=\"4\"/><text class=\"t y\" x=\"0\" y=\"11\" font-size=\"28\" stroke-width=\"6\">COMBO x5</text></g>")
if(UI_KEEPCUT_LIST)
  ui_gen_dir(help_dir ${G}/help_3.png)
  ui_frames(LIST ${UI_KEEPCUT_LIST} DIR ${help_dir}/frames OUTPUTS help_deps_3 FRAMES KeepCut_Count_5.png)
  set(COMBO_BANNER "<image x=\"205\" y=\"42\" width=\"190\" height=\"99\" xlink:href=\"frames/KeepCut_Count_5.png\"/>")
endif()
set(help_titles "Slice!" "Look out!" "Combos" "Power-ups" "Goals")
foreach(i 1 2 3 4 5)
  math(EXPR k "${i} - 1")
  list(GET help_titles ${k} title)
  ui_picture(OUT ${G}/help_${i}.png BODY ${P}/help_${i}.svg W 600 H 400 PANEL TITLE "${title}"
             DEPENDS ${help_deps_${i}})
endforeach()
ui_button(OUT ${G}/btn_next.png LABEL "Next" COLOUR green W 200 PRESSED ${G}/btn_next_p.png)
ui_round(OUT ${G}/btn_arrow.png ICON parts/icons/play.svg COLOUR green D 64 PRESSED ${G}/btn_arrow_p.png)
ui_button(OUT ${G}/btn_play.png LABEL "Play now!" COLOUR green W 210 PRESSED ${G}/btn_play_p.png)
ui_button(OUT ${G}/btn_more.png LABEL "More tips" COLOUR blue W 210 PRESSED ${G}/btn_more_p.png)
ui_button(OUT ${G}/btn_gotit.png LABEL "Got it!" COLOUR green W 200 PRESSED ${G}/btn_gotit_p.png)

ui_picture(OUT ${G}/teach_xgsy.png BODY ${P}/bubble.svg W 380 H 112
  SET BW 372 BH 84 TB 86 TT 108 TTi 101 TBi 84 TX1 270 TX2 312 TX3 340 TX1i 274 TX2i 308
      L1 "Tap the fruit rush!" L2 "Lots of fruit and no bombs for 5 s")
ui_picture(OUT ${G}/teach_shalou.png BODY ${P}/bubble.svg W 380 H 112
  SET BW 372 BH 84 TB 86 TT 108 TTi 101 TBi 84 TX1 270 TX2 312 TX3 340 TX1i 274 TX2i 308
      L1 "Time is nearly up!" L2 "Tap the hourglass: 10 more seconds")
ui_picture(OUT ${G}/hand.png BODY ${P}/hand.svg W 76 H 122)
ui_picture(OUT ${G}/tap_ring.png BODY ${P}/tap_ring.svg W 120 H 120 SET R1 44 R2 54)
ui_picture(OUT ${G}/flash.png BODY ${P}/flash.svg W 480 H 480)

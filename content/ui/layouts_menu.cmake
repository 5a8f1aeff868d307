# Pictures that only the menu screens' layouts use (content/layouts/menu): the loading
# screen, the main menu with its exit and first-game award dialogs, the chapter cards and
# the level tiles. Their drawings are in parts/layout_menu/.
set(LM parts/layout_menu)
set(LM_DIR ${CMAKE_CURRENT_LIST_DIR}/${LM})
# The fruit drawings every menu picture may place with <use xlink:href="#orange"/> etc.
file(READ ${LM_DIR}/fruit_defs.svg FRUITS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LM_DIR}/fruit_defs.svg)

# ---------------------------------------------------------------- loading screen
ui_picture(OUT res/img/loading/loading_bg.jpg W 800 H 480 BODY ${LM}/loading_bg.svg JPEG SET TY 404 TY1 440)
ui_picture(OUT res/img/loading/loading_cue.png W 440 H 96 BODY ${LM}/loading_cue.svg)

# ---------------------------------------------------------------- main menu
ui_picture(OUT res/img/home/menu_bg.jpg W 800 H 480 BODY ${LM}/menu_bg.svg JPEG SET TY 400 TY1 438)
ui_picture(OUT res/img/home/logo.png W 500 H 190 BODY ${LM}/logo.svg)
ui_picture(OUT res/img/home/fruit_splash.png W 560 H 180 BODY ${LM}/fruit_splash.svg)
ui_button(OUT res/img/home/btn_start.png PRESSED res/img/home/btn_start_p.png LABEL "Play" COLOUR green
          W 250 H 96 SIZE 52 ICON parts/icons/play.svg)
ui_round(OUT res/img/home/btn_exit.png PRESSED res/img/home/btn_exit_p.png ICON parts/icons/power.svg
         COLOUR red D 76)
ui_picture(OUT res/img/home/exit_panel.png W 420 H 260 BODY ${LM}/exit_panel.svg PANEL TITLE "Leave?")
ui_button(OUT res/img/home/btn_quit.png PRESSED res/img/home/btn_quit_p.png LABEL "Quit" COLOUR red W 180 H 70)
ui_picture(OUT res/img/home/gift_panel.png W 480 H 330 BODY ${LM}/gift_panel.svg PANEL TITLE "Welcome Gift")
ui_button(OUT res/img/home/btn_claim.png PRESSED res/img/home/btn_claim_p.png LABEL "Claim" COLOUR green
          W 200 H 72)

# ---------------------------------------------------------------- chapter screen
ui_picture(OUT res/img/chapters/chapter_bg.jpg W 800 H 480 BODY ${LM}/chapter_bg.svg JPEG)
set(TITLE_TEXT "Choose a Chapter")
ui_picture(OUT res/img/chapters/title.png W 440 H 76 BODY ${LM}/ribbon_title.svg
           SET RB 172 RW 344 RBi 160 RWi 320)
ui_round(OUT res/img/chapters/btn_back.png PRESSED res/img/chapters/btn_back_p.png ICON parts/icons/back.svg
         COLOUR orange D 72)
# The chapters' names and ribbon colours follow their titles (title_<c>.png).
set(card_names "Toss Up" "Bounce" "Fruit Rain")
set(card_ribbons gRibbon gGreen gBlue)
foreach(n 1 2 3)
  math(EXPR i "${n} - 1")
  list(GET card_names ${i} CARD_NAME)
  list(GET card_ribbons ${i} CARD_RIBBON)
  set(CARD_N ${n})
  file(READ ${LM_DIR}/scene_${n}.svg SCENE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LM_DIR}/scene_${n}.svg)
  ui_picture(OUT res/img/chapters/card_${n}.png W 200 H 280 BODY ${LM}/card.svg)
endforeach()
ui_picture(OUT res/img/chapters/card_lock.png W 200 H 280 BODY ${LM}/card_lock.svg)

# ---------------------------------------------------------------- level grid
ui_picture(OUT res/img/levels/board.png W 660 H 320 BODY ${LM}/board.svg)
ui_picture(OUT res/img/levels/tile.png W 120 H 130 BODY ${LM}/tile.svg)
foreach(n 1 2 3 4 5 6 7 8)
  ui_picture(OUT res/img/levels/num_${n}.png W 64 H 60 BODY ${LM}/level_num.svg SET NUM ${n})
endforeach()
ui_picture(OUT res/img/levels/lock.png W 120 H 130 BODY ${LM}/level_lock.svg)
ui_picture(OUT res/img/levels/star.png W 34 H 34 BODY ${LM}/star.svg)

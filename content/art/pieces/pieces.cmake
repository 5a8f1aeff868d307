# Bomb, big fruit and juice stains for the "fruits" sheet; glows for "effect"; combo banners
# for "keepcutTips".
foreach(i 1 2 3 4)
  art_frame(fruits ${ART_SRC}/pieces/bomb.svg bomb${i} Fruit_Bmob_Jfzd_${i}.png)
endforeach()
# The big fruit is shown at scale 2: its frames have the pixels for that (248 x 264 for its
# 124 x 132 units at density 1), so it is as sharp as the fruits around it.
foreach(i 1 2 3 4 5)
  art_frame(fruits ${ART_SRC}/pieces/lychee.svg lz${i} Fruit_Lz_Frame_${i}.png SCALE 2)
endforeach()
# Stains: colour name, light, middle and dark shade of the juice.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ART_SRC}/templates/mark.svg.in)
foreach(juice
    "Green;#d8ff8a;#7ccf2a;#3f8a12"  "Orange;#ffd27a;#ff9414;#c85a00"
    "Red;#ff8a8a;#e8203a;#9a0a1e"    "White;#ffffff;#f4f0e2;#c8c0a8"
    "Yellow;#fff8a8;#ffe01e;#c8a000")
  list(GET juice 0 COLOUR)
  list(GET juice 1 LIGHT)
  list(GET juice 2 MID)
  list(GET juice 3 DARK)
  art_configure(mark.svg.in mark_${COLOUR}.svg)
  foreach(n 1 2)
    art_frame(fruits ${ART_GEN}/mark_${COLOUR}.svg mark${n} Fruit_Mark_${COLOUR}_${n}.png)
  endforeach()
endforeach()
# Glow cycles of the HUD buttons.
foreach(i 1 2 3)
  art_frame(effect ${ART_SRC}/pieces/glows.svg knife${i} bg_knife_${i}.png)
endforeach()
foreach(i 1 2 3 4)
  art_frame(effect ${ART_SRC}/pieces/glows.svg shalou${i} bg_shalou_${i}.png)
  art_frame(effect ${ART_SRC}/pieces/glows.svg xgsy${i} bg_xgsy_${i}.png)
endforeach()
# Combo banners: count, light and dark colour of its level, size of the burst behind it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ART_SRC}/templates/combo.svg.in)
foreach(level
    "5;#a6ec5f;#3f9a12;0.80"   "10;#7ef0d8;#12a088;0.83"  "15;#86d8ff;#1a7ce0;0.86"
    "20;#b8a6ff;#5a3fd6;0.89"  "25;#ff9ae8;#c81e9a;0.92"  "30;#ff8a70;#dc2c24;0.95"
    "35;#ffc070;#f06a00;0.98"  "40;#fff07a;#e89a00;1.00"  "45;#ffe04a;#d85a00;1.02"
    "50;#ffffff;#ff2a6a;1.05")
  list(GET level 0 N)
  list(GET level 1 LIGHT)
  list(GET level 2 DARK)
  list(GET level 3 BURST)
  art_configure(combo.svg.in combo_${N}.svg)
  art_frame(keepcutTips ${ART_GEN}/combo_${N}.svg combo KeepCut_Count_${N}.png)
endforeach()

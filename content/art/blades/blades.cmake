# Blade textures of the finger's trail, in the "sword" folder of the asset root.
foreach(i 0 1 2)
  art_file(${ART_SRC}/blades/blades.svg blade${i} sword/blade_${i}.png)
endforeach()

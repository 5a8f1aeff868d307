# Builds the APK skeleton (manifest and resources, no code) as the Android Gradle plugin
# would, then reads it back with aapt: the package and version, the launchable host
# activity, landscape, and the launcher icon in every density.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
function(expect text what)
  string(FIND "${${text}}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${what}\" in:\n${${text}}")
  endif()
endfunction()

# What Gradle puts into the manifest comes from app/build.gradle and the project's version.
file(READ ${PROJECT_DIR}/app/build.gradle gradle)
foreach(key applicationId namespace)
  if(NOT gradle MATCHES "${key} '([^']+)'")
    message(FATAL_ERROR "app/build.gradle names no ${key}")
  endif()
  set(${key} ${CMAKE_MATCH_1})
endforeach()
foreach(key minSdk targetSdk)
  if(NOT gradle MATCHES "${key} ([0-9]+)")
    message(FATAL_ERROR "app/build.gradle names no ${key}")
  endif()
  set(${key} ${CMAKE_MATCH_1})
endforeach()
# versionCode as build.gradle computes it: major * 10000 + minor * 100 + patch.
string(REPLACE "." ";" parts "${VERSION}")
list(APPEND parts 0 0)
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
math(EXPR versionCode "${major} * 10000 + ${minor} * 100 + ${patch}")
set(versionName "${major}.${minor}.${patch}")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The manifest merger's part: the package and the version on <manifest>, and <uses-sdk>.
file(READ ${PROJECT_DIR}/app/src/main/AndroidManifest.xml manifest)
string(REPLACE "<manifest " "<manifest package=\"${applicationId}\" android:versionCode=\"${versionCode}\" android:versionName=\"${versionName}\" " manifest "${manifest}")
string(REGEX REPLACE "(<manifest[^>]*>)" "\\1\n    <uses-sdk android:minSdkVersion=\"${minSdk}\" android:targetSdkVersion=\"${targetSdk}\" />" manifest "${manifest}")
file(WRITE ${WORK}/AndroidManifest.xml "${manifest}")

run(${AAPT2} compile --dir ${PROJECT_DIR}/app/src/main/res -o ${WORK}/project.zip)
run(${AAPT2} compile --dir ${GENERATED_RES} -o ${WORK}/generated.zip)
run(${AAPT2} link -o ${WORK}/skeleton.apk -I ${FRAMEWORK} --manifest ${WORK}/AndroidManifest.xml
    --custom-package ${namespace} ${WORK}/project.zip ${WORK}/generated.zip)

run(${AAPT} dump badging ${WORK}/skeleton.apk)
set(badging "${out}")
expect(badging "package: name='${applicationId}' versionCode='${versionCode}' versionName='${versionName}'")
expect(badging "launchable-activity: name='${namespace}.TestJni'  label='Fruit Slice'")
expect(badging "application-label:'Fruit Slice'")
foreach(density 160 240 320 480 640)
  expect(badging "application-icon-${density}:'res/mipmap-")
endforeach()
expect(badging "uses-feature: name='android.hardware.screen.landscape'")

# The activity's own orientation: one of landscape (0), sensorLandscape (6),
# reverseLandscape (8) or userLandscape (11).
run(${AAPT} dump xmltree ${WORK}/skeleton.apk AndroidManifest.xml)
set(tree "${out}")
if(NOT tree MATCHES "android:screenOrientation\\(0x0101001e\\)=\\(type 0x10\\)0x(0|6|8|b)\n")
  message(FATAL_ERROR "the activity is not held in landscape:\n${tree}")
endif()
message(STATUS "APK skeleton ${WORK}/skeleton.apk: ${applicationId} ${versionName} (${versionCode}), launchable ${namespace}.TestJni, landscape")

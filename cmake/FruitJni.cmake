# The bridge's side of JNI: the host class's name, the JNI headers, and whether the desktop
# Java host is built.
#
# The host class name is one setting (FRUIT_HOST_CLASS). The Java sources are generated
# from it (host/java), and the library's exported callbacks take their JNI names from the
# same value, so the two sides cannot disagree.
if(NOT FRUIT_HOST_CLASS MATCHES "^([A-Za-z][A-Za-z0-9_]*/)+TestJni$")
  message(FATAL_ERROR "FRUIT_HOST_CLASS must be a package path ending in /TestJni (letters, digits, '_'), "
                      "got '${FRUIT_HOST_CLASS}'")
endif()
string(REGEX REPLACE "/TestJni$" "" FRUIT_HOST_PACKAGE_PATH "${FRUIT_HOST_CLASS}")
string(REPLACE "/" "." FRUIT_HOST_PACKAGE "${FRUIT_HOST_PACKAGE_PATH}")
# JNI name mangling of the package: '_' becomes "_1", '/' becomes '_'.
string(REPLACE "_" "_1" _mangled "${FRUIT_HOST_PACKAGE_PATH}")
string(REPLACE "/" "_" _mangled "${_mangled}")
set(FRUIT_HOST_JNI_PREFIX Java_${_mangled}_TestJni)
set(FRUIT_DESKTOP_JNI_PREFIX Java_${_mangled}_DesktopHost)

# The desktop Java host (host/java): AUTO builds it when a JDK's javac and jar are found,
# ON insists on them, OFF leaves it out (and with it the tests that run a JVM).
set(FRUIT_JAVA_HOST AUTO CACHE STRING "Build the desktop Java host: AUTO, ON or OFF")
set_property(CACHE FRUIT_JAVA_HOST PROPERTY STRINGS AUTO ON OFF)
set(FRUIT_BUILD_JAVA_HOST OFF)
set(FRUIT_JDK_HOME "")
if(NOT FRUIT_JAVA_HOST STREQUAL "OFF")
  find_program(FRUIT_JAVAC javac HINTS $ENV{JAVA_HOME}/bin)
  if(FRUIT_JAVAC)
    get_filename_component(_javac ${FRUIT_JAVAC} REALPATH)
    get_filename_component(FRUIT_JDK_HOME ${_javac} DIRECTORY)
    get_filename_component(FRUIT_JDK_HOME ${FRUIT_JDK_HOME} DIRECTORY)
    find_program(FRUIT_JAR jar HINTS ${FRUIT_JDK_HOME}/bin)
  endif()
  if(FRUIT_JAVAC AND FRUIT_JAR)
    set(FRUIT_BUILD_JAVA_HOST ON)
  elseif(FRUIT_JAVA_HOST STREQUAL "ON")
    message(FATAL_ERROR "FRUIT_JAVA_HOST=ON needs a JDK (javac and jar; Debian: openjdk-17-jdk-headless)")
  else()
    message(STATUS "No JDK found: the desktop Java host is not built (FRUIT_JAVA_HOST=AUTO)")
  endif()
endif()

# Only the JNI headers are needed: the library is loaded by a JVM, never linked against one.
# The NDK's sysroot has them on Android. On a desktop they come from a JDK (JAVA_HOME, the
# JDK of the javac above, or Debian's /usr/lib/jvm) or, without one, from Debian's
# android-libnativehelper-dev, which carries Android's own jni.h, the one the NDK ships;
# the phone configuration prefers that one, so that it compiles against the phone's header.
# FRUIT_JNI_INCLUDE names the folder of jni.h by hand.
set(JNI_INCLUDE_DIRS "")
if(NOT ANDROID)
  file(GLOB _jvm_includes /usr/lib/jvm/*/include)
  set(_jdk_hints $ENV{JAVA_HOME}/include ${FRUIT_JDK_HOME}/include ${_jvm_includes})
  set(_android_hint /usr/include/android/nativehelper)
  if(FRUIT_PHONE_BUILD)
    set(_jni_hints ${_android_hint} ${_jdk_hints})
  else()
    set(_jni_hints ${_jdk_hints} ${_android_hint})
  endif()
  find_path(FRUIT_JNI_INCLUDE jni.h HINTS ${_jni_hints} NO_DEFAULT_PATH)
  if(NOT FRUIT_JNI_INCLUDE)
    message(FATAL_ERROR "The bridge needs the JNI header jni.h: install android-libnativehelper-dev "
                        "or a JDK (openjdk-17-jdk-headless), or give -DFRUIT_JNI_INCLUDE=DIR")
  endif()
  set(JNI_INCLUDE_DIRS ${FRUIT_JNI_INCLUDE})
  # A JDK's jni.h includes jni_md.h from its platform folder; Android's has none.
  if(EXISTS ${FRUIT_JNI_INCLUDE}/linux/jni_md.h)
    list(APPEND JNI_INCLUDE_DIRS ${FRUIT_JNI_INCLUDE}/linux)
  endif()
  message(STATUS "JNI header: ${FRUIT_JNI_INCLUDE}/jni.h")
endif()

# The Java VM and compiler that the Android layer's tests run against:
# Debian's JDK 17 when present, else the one whose javac is on PATH. Sets
# KX_JVM_FOUND, KX_JAVA_HOME, KX_JNI_INCLUDE_DIRS, KX_JVM_LIBRARY, KX_JAVAC
# and KX_JAR.
set(KX_JVM_FOUND OFF)
if(ANDROID)
  # The NDK's sysroot has jni.h and the phone has the VM: the layer is built,
  # its VM tests are not.
  set(KX_JVM_FOUND ON)
  set(KX_JNI_INCLUDE_DIRS "")
  return()
endif()
set(_kx_java_homes /usr/lib/jvm/java-17-openjdk-amd64 /usr/lib/jvm/java-17-openjdk-arm64)
find_program(_kx_javac_on_path javac)
if(_kx_javac_on_path)
  get_filename_component(_kx_javac_real ${_kx_javac_on_path} REALPATH)
  get_filename_component(_kx_home_from_path ${_kx_javac_real} DIRECTORY)
  get_filename_component(_kx_home_from_path ${_kx_home_from_path} DIRECTORY)
  list(APPEND _kx_java_homes ${_kx_home_from_path})
endif()
foreach(home ${_kx_java_homes})
  if(EXISTS ${home}/include/jni.h AND EXISTS ${home}/lib/server/libjvm.so AND EXISTS ${home}/bin/javac)
    set(KX_JVM_FOUND ON)
    set(KX_JAVA_HOME ${home})
    set(KX_JNI_INCLUDE_DIRS ${home}/include ${home}/include/linux)
    set(KX_JVM_LIBRARY ${home}/lib/server/libjvm.so)
    set(KX_JAVAC ${home}/bin/javac)
    set(KX_JAR ${home}/bin/jar)
    break()
  endif()
endforeach()
if(NOT KX_JVM_FOUND)
  message(STATUS "No JDK found: the Android layer and its Java VM tests are not built")
endif()

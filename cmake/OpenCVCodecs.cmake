# OpenCV's core and image codecs from Debian's libopencv-core-dev and
# libopencv-imgcodecs-dev, which ship no CMake or pkg-config files: the
# imported target OpenCV::imgcodecs links only those two libraries.
find_path(OPENCV_INCLUDE_DIR opencv2/imgcodecs.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(OPENCV_IMGCODECS_LIBRARY opencv_imgcodecs REQUIRED)
add_library(OpenCV::imgcodecs INTERFACE IMPORTED)
target_include_directories(OpenCV::imgcodecs SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(OpenCV::imgcodecs INTERFACE ${OPENCV_IMGCODECS_LIBRARY}
  ${OPENCV_CORE_LIBRARY})

# Cross-builds for 64-bit ARM Linux in a Debian tree with the arm64 architecture added
# (multiarch): Debian's cross compilers, the arm64 Qt development packages beside the
# build machine's, and the build machine's moc, rcc and uic.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")

# Qt's host tools and their CMake packages come from the build machine's Qt.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# The arm64 programs that the build runs (the icon painter, help2man's --help) run through
# qemu-user, registered with binfmt_misc.

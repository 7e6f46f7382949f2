# Picture kernels are the library's hot loops: -O3 lets the compiler vectorise the portable
# kernels and unroll the diffusion chains.
set_source_files_properties(
  ${PROJECT_SOURCE_DIR}/src/image/dither.cpp
  ${PROJECT_SOURCE_DIR}/src/image/kernels/dither_avx2.cpp
  ${PROJECT_SOURCE_DIR}/src/image/kernels/dither_portable.cpp
  ${PROJECT_SOURCE_DIR}/src/image/kernels/dither_sse2.cpp
  ${PROJECT_SOURCE_DIR}/src/image/packing.cpp
  PROPERTIES COMPILE_OPTIONS -O3)

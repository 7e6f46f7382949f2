# Picture stages: at -O3 the compiler vectorises the packing loop (about 3.5 times faster than at
# -O2); the other stages are written on vector types already.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/image/raster.cpp PROPERTIES COMPILE_OPTIONS -O3)

# The built-in pictures: each drawing in src/screen/art/ becomes a generated
# source with its stored table, compiled into kvr_screen, whose art_images
# draws them. A drawing that breaks its picture's rules stops the build
# with the generator's message.
add_executable(kvr_art_table_generator
  ${CMAKE_SOURCE_DIR}/codegen/art_table_generator.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/cp437.cpp)
target_include_directories(kvr_art_table_generator PRIVATE ${CMAKE_SOURCE_DIR}/src)

set(KVR_ART_DIR ${CMAKE_SOURCE_DIR}/src/screen/art)
set(KVR_ART_OUTPUT_DIR ${CMAKE_BINARY_DIR}/generated/art)
file(MAKE_DIRECTORY ${KVR_ART_OUTPUT_DIR})

foreach(picture main header signoff)
  set(drawing ${KVR_ART_DIR}/${picture}.art)
  set(table ${KVR_ART_OUTPUT_DIR}/${picture}_image.cpp)
  add_custom_command(
    OUTPUT ${table}
    COMMAND kvr_art_table_generator ${picture} ${drawing} ${table}
    DEPENDS kvr_art_table_generator ${drawing}
    COMMENT "Generating the ${picture} picture table"
    VERBATIM)
  target_sources(kvr_screen PRIVATE ${table})
endforeach()

# The browser front's generated sources: the glyph table from Debian's
# console-data font, and the page (src/web/page/) with that table built into
# the program as PageAssets().
find_package(ZLIB REQUIRED)
set(KVR_CONSOLE_FONT /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH
    "The 8x16 console font in code page 437 order (Debian console-data)")
if(NOT EXISTS ${KVR_CONSOLE_FONT})
  message(FATAL_ERROR "${KVR_CONSOLE_FONT} is missing: install Debian's console-data (make setup does)")
endif()

set(KVR_WEB_OUTPUT_DIR ${CMAKE_BINARY_DIR}/generated/web)
file(MAKE_DIRECTORY ${KVR_WEB_OUTPUT_DIR})

add_executable(kvr_glyph_table_generator
  ${CMAKE_SOURCE_DIR}/codegen/glyph_table_generator.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/cp437.cpp)
target_include_directories(kvr_glyph_table_generator PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kvr_glyph_table_generator PRIVATE ZLIB::ZLIB)

set(KVR_GLYPH_TABLE ${KVR_WEB_OUTPUT_DIR}/vga_font.cpp)
add_custom_command(
  OUTPUT ${KVR_GLYPH_TABLE}
  COMMAND kvr_glyph_table_generator ${KVR_CONSOLE_FONT} ${KVR_GLYPH_TABLE}
  DEPENDS kvr_glyph_table_generator ${KVR_CONSOLE_FONT}
  COMMENT "Generating the VGA glyph table"
  VERBATIM)

# The page's generator compresses the glyph table as well, so it is built
# with the table.
add_executable(kvr_page_asset_generator
  ${CMAKE_SOURCE_DIR}/codegen/page_asset_generator.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/cp437.cpp
  ${KVR_GLYPH_TABLE})
target_include_directories(kvr_page_asset_generator PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kvr_page_asset_generator PRIVATE ZLIB::ZLIB)

set(KVR_PAGE_DIR ${CMAKE_SOURCE_DIR}/src/web/page)
set(KVR_PAGE_ASSETS ${KVR_WEB_OUTPUT_DIR}/page_assets.cpp)
add_custom_command(
  OUTPUT ${KVR_PAGE_ASSETS}
  COMMAND kvr_page_asset_generator ${KVR_PAGE_ASSETS} /vga8x16.bin
          / "text/html; charset=utf-8" ${KVR_PAGE_DIR}/index.html
          /kvr.js "text/javascript; charset=utf-8" ${KVR_PAGE_DIR}/kvr.js
          /busy.html "text/html; charset=utf-8" ${KVR_PAGE_DIR}/busy.html
          /review/ansi.js "text/javascript; charset=utf-8" ${KVR_PAGE_DIR}/ansi.js
          /review/board.js "text/javascript; charset=utf-8" ${KVR_PAGE_DIR}/review/board.js
          /review/board.css "text/css; charset=utf-8" ${KVR_PAGE_DIR}/review/board.css
          /samples "text/html; charset=utf-8" ${KVR_PAGE_DIR}/samples.html
          /samples.js "text/javascript; charset=utf-8" ${KVR_PAGE_DIR}/samples.js
  DEPENDS kvr_page_asset_generator ${KVR_PAGE_DIR}/index.html ${KVR_PAGE_DIR}/kvr.js ${KVR_PAGE_DIR}/busy.html
          ${KVR_PAGE_DIR}/ansi.js ${KVR_PAGE_DIR}/review/board.js ${KVR_PAGE_DIR}/review/board.css
          ${KVR_PAGE_DIR}/samples.html ${KVR_PAGE_DIR}/samples.js
  COMMENT "Building the page into the program"
  VERBATIM)

target_sources(kvr_web PRIVATE ${KVR_GLYPH_TABLE} ${KVR_PAGE_ASSETS})

# Beast and Asio (header-only; web_session.h shows Beast's request type to
# its users) and zlib are the browser front's alone.
find_package(Boost 1.74 REQUIRED)
target_link_libraries(kvr_web PUBLIC Boost::headers PRIVATE ZLIB::ZLIB)

# libsodium (Debian's libsodium-dev): the session tokens' randomness, hash
# and constant-time comparison.
find_path(KVR_SODIUM_INCLUDE sodium.h REQUIRED)
find_library(KVR_SODIUM_LIBRARY sodium REQUIRED)
target_include_directories(kvr_web PRIVATE ${KVR_SODIUM_INCLUDE})
target_link_libraries(kvr_web PRIVATE ${KVR_SODIUM_LIBRARY})

# velto_embed_assets(<target> DIR <folder> FUNCTION <name>)
#
# Compresses every file of <folder> with Brotli into a generated source that defines
# `const velto::app::assets::AssetTable& <name>()`, and builds it into the static library
# <target>. Keys are the files' paths below <folder> behind a leading "/" ("/index.html",
# "/assets/index-1a2b3c4d.js"). The folder is read when CMake configures the build, so a
# page build that changes file names needs a new configure (`make build` does both).

function(velto_embed_assets target)
  cmake_parse_arguments(E "" "DIR;FUNCTION" "" ${ARGN})
  if(NOT E_DIR OR NOT E_FUNCTION)
    message(FATAL_ERROR "velto_embed_assets: DIR and FUNCTION are required")
  endif()
  if(NOT EXISTS "${E_DIR}/index.html")
    message(FATAL_ERROR
      "The page build is missing: ${E_DIR}/index.html not found.\n"
      "Build the page first (`make frontend`, or `make build` for everything).")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${E_DIR}/*")
  list(SORT files)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND velto_asset_generator "${E_DIR}" "${out}" "${E_FUNCTION}"
    DEPENDS velto_asset_generator ${files}
    COMMENT "Embedding the page assets of ${E_DIR}"
    VERBATIM)
  add_library(${target} STATIC "${out}")
  target_link_libraries(${target} PUBLIC velto_shell_assets)
endfunction()
